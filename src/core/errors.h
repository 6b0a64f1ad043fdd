#pragma once

#include <stdexcept>

namespace survey {

// Every failure an action reports is one of three kinds, so that the place where an action ends can tell
// who can put it right. The text of each is the description the operator reads.

/// What the operator entered or the files they gave are not usable as they stand: they can put it right.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The surroundings failed: the network, the disk, the unit, the receiver, the mail server or the settings
/// file. The operator's entries were fine.
class EnvironmentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The program broke one of its own rules; no entry or setting causes it.
class ProgramError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

} // namespace survey
