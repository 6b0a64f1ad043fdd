#pragma once

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace survey::testing {

/// A small tmpfs of `size` (mount's notation, e.g. "64k") over `at` for the object's lifetime, where mounting
/// is allowed; `mounted()` says whether it is, `why()` why not.
class SmallDisk {
public:
    SmallDisk(const std::filesystem::path& at, const std::string& size) : at_(at) {
        std::filesystem::create_directories(at);
        mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, ("size=" + size).c_str()) == 0;
        error_ = mounted_ ? 0 : errno;
    }
    ~SmallDisk() {
        if (mounted_)
            ::umount2(at_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    std::string why() const { return std::strerror(error_); }

    /// Fills the disk with one file so that `room` bytes stay free.
    void leaveRoom(std::uint64_t room) const {
        struct statvfs status {};
        ASSERT_EQ(::statvfs(at_.c_str(), &status), 0);
        const std::uint64_t free = static_cast<std::uint64_t>(status.f_bavail) * status.f_frsize;
        ASSERT_GT(free, room);
        std::ofstream filler(at_ / "filler", std::ios::binary);
        const std::string block(4096, '\0');
        for (std::uint64_t left = (free - room) / 4096; left > 0; --left)
            filler.write(block.data(), block.size());
        filler.close();
        ASSERT_TRUE(filler.good());
    }

private:
    std::filesystem::path at_;
    bool mounted_ = false;
    int error_ = 0;
};

} // namespace survey::testing
