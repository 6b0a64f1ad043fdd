#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace survey {

/// Runs one operator action. A failure that leaves it is written to `console` as one line, the action's
/// name followed by " failed: " and the failure's description; the caller goes on. Returns that line
/// (without its line break), or nothing when the action ended normally.
std::optional<std::string> runActionReporting(const std::string& name, const std::function<void()>& action,
                                              std::ostream& console);

/// As runActionReporting; returns true when the action ended normally.
bool runAction(const std::string& name, const std::function<void()>& action, std::ostream& console);

} // namespace survey
