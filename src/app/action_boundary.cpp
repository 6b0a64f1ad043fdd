#include "action_boundary.h"

#include <exception>

namespace survey {

bool runAction(const std::string& name, const std::function<void()>& action, std::ostream& console) {
    if (!action)
        return true;
    try {
        action();
        return true;
    } catch (const std::exception& failure) {
        console << name << " failed: " << failure.what() << std::endl;
    } catch (...) {
        console << name << " failed: unknown error" << std::endl;
    }
    return false;
}

} // namespace survey
