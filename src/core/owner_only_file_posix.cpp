/*
 * Judges a file's protection from its POSIX owner and mode bits. Each of the three checks takes
 * its own fresh status through statusOf, and returns advice text when the file fails or no value
 * when it passes.
 */
#include "owner_only_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <stdexcept>

namespace survey {

namespace {

// stat follows symbolic links, so the target's owner and mode are judged, not the link's.
struct stat statusOf(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        throw std::runtime_error(file.string() + ": cannot be read");
    return info;
}

std::string octalMode(mode_t mode) {
    // The mask leaves at most four octal digits, so the text and its terminator fit.
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

} // namespace

std::optional<std::string> accessByOthers(const std::filesystem::path& file) {
    const struct stat info = statusOf(file);
    // Mode 0640 leaves 040 under this mask and is reported; 0600 leaves 0.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return "accessible by group or others (mode " + octalMode(info.st_mode) +
               "); restrict it with chmod 600";
    return std::nullopt;
}

std::optional<std::string> notOwnedByReader(const std::filesystem::path& file) {
    const struct stat info = statusOf(file);
    if (info.st_uid != ::geteuid())
        return "owned by another user (uid " + std::to_string(info.st_uid) + "); it must be yours";
    return std::nullopt;
}

std::optional<std::string> changeableByOthers(const std::filesystem::path& file) {
    const struct stat info = statusOf(file);
    if (info.st_uid != ::geteuid() && info.st_uid != 0)
        return "owned by another user (uid " + std::to_string(info.st_uid) + "); it must be yours or root's";
    // Only write bits matter here: 0644 passes, 0664 does not.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return "writable by group or others (mode " + octalMode(info.st_mode) +
               "); restrict it with chmod go-w";
    return std::nullopt;
}

} // namespace survey
