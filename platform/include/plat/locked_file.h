// A file descriptor held under a flock for a scope: unlocked and closed however the scope is
// left, so that a call that fails half way (memory running out while it reads or rebuilds the
// file) never leaves the file locked against the next caller.
#pragma once

#include <cerrno>

#include <sys/file.h>
#include <unistd.h>

namespace plat {

class LockedFile {
public:
    // Takes `fd` (may be -1) and locks it with `how` (LOCK_SH or LOCK_EX), waiting as long as
    // it takes.
    LockedFile(int fd, int how) : fd_(fd) {
        while (fd_ >= 0 && flock(fd_, how) != 0 && errno == EINTR) {
        }
    }
    ~LockedFile() {
        if (fd_ < 0) return;
        flock(fd_, LOCK_UN); // a forked child may share the descriptor: let go explicitly
        close(fd_);
    }
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    int fd() const { return fd_; }

private:
    int fd_;
};

} // namespace plat
