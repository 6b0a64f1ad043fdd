#include "action_boundary.h"

#include <exception>

namespace survey {

std::optional<std::string> runActionReporting(const std::string& name, const std::function<void()>& action,
                                              std::ostream& console) {
    std::optional<std::string> failure;
    try {
        if (action)
            action();
        return std::nullopt;
    } catch (const std::exception& error) {
        failure = name + " failed: " + error.what();
    } catch (...) {
        failure = name + " failed: unknown error";
    }
    console << *failure << std::endl;
    return failure;
}

bool runAction(const std::string& name, const std::function<void()>& action, std::ostream& console) {
    return !runActionReporting(name, action, console);
}

} // namespace survey
