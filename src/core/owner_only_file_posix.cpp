#include "owner_only_file.h"

#include <sys/stat.h>

#include <stdexcept>

namespace survey {

std::optional<std::string> accessByOthers(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        throw std::runtime_error(file.string() + ": cannot be read");
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return "accessible by group or others; restrict it with chmod 600";
    return std::nullopt;
}

} // namespace survey
