#include "platform/fs/process_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace platform::fs {

ProcessLock::ProcessLock(std::filesystem::path path) : path_(std::move(path)) {}

ProcessLock::~ProcessLock() {
    if (fd_ < 0) return;
    // The file goes while it is still locked; whoever opened it meanwhile finds it gone once it
    // holds the lock, and starts again with a new file (see TryLock).
    ::unlink(path_.c_str());
    ::close(fd_);  // closing releases the lock
}

namespace {

// Whether the open file is still the one the path names.
bool SameFile(int fd, const std::filesystem::path& path) {
    struct stat opened {
    }, named{};
    return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

ProcessLock::Result ProcessLock::TryLock() {
    if (fd_ >= 0) return Result::Taken;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return Result::CannotOpen;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            return error == EWOULDBLOCK ? Result::HeldByAnother : Result::CannotOpen;
        }
        if (!SameFile(fd, path_)) {  // its owner removed it as we opened it: take the new one
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) return Result::CannotOpen;
    // The owner's process number, for a person who looks; the lock itself is the kernel's.
    const std::string owner = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) (void)!::write(fd, owner.data(), owner.size());
    fd_ = fd;
    return Result::Taken;
}

}  // namespace platform::fs
