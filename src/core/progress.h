#pragma once

#include <string>

namespace survey {

/// Where a running action tells the operator what it is doing, in the operator's words.
/// A front end without a place for it (the command line) passes none.
class Progress {
public:
    virtual ~Progress() = default;
    /// The action has begun the step that `words` name; a wait that follows counts down under that name.
    virtual void step(const std::string& words) = 0;
    /// The action waits for the operator (the map windows): shows them and returns when the operator has
    /// closed the last one; every window takes input meanwhile.
    virtual void operatorTurn(const std::string& words) = 0;
    /// A problem that does not end the action; it stays in view beside the action's outcome.
    virtual void warn(const std::string& words) = 0;
};

} // namespace survey
