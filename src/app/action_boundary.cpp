#include "action_boundary.h"

#include <exception>

#include "core/errors.h"

namespace survey {

namespace {

std::string failureLine(const std::string& name, const char* description) {
    return name + " failed: " + description;
}

} // namespace

std::optional<std::string> runActionReporting(const std::string& name, const std::function<void()>& action,
                                              std::ostream& console) {
    std::optional<std::string> failure;
    // Each kind is caught by itself: the entries or files the operator gave, the surroundings, a fault of
    // the program, and what the standard library and Qt throw. The console line reads the same for all.
    try {
        if (action)
            action();
        return std::nullopt;
    } catch (const InputError& error) {
        failure = failureLine(name, error.what());
    } catch (const EnvironmentError& error) {
        failure = failureLine(name, error.what());
    } catch (const ProgramError& error) {
        failure = failureLine(name, error.what());
    } catch (const std::exception& error) {
        failure = failureLine(name, error.what());
    } catch (...) {
        failure = failureLine(name, "unknown error");
    }
    console << *failure << std::endl;
    return failure;
}

bool runAction(const std::string& name, const std::function<void()>& action, std::ostream& console) {
    return !runActionReporting(name, action, console);
}

} // namespace survey
