#pragma once

#include <functional>
#include <ostream>
#include <string>

namespace survey {

/// Runs one operator action. A failure that leaves it is written to `console` with the action's name;
/// the caller goes on. Returns true when the action ended normally.
bool runAction(const std::string& name, const std::function<void()>& action, std::ostream& console);

} // namespace survey
