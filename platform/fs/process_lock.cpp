#include "platform/fs/process_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace platform::fs {

ProcessLock::ProcessLock(std::filesystem::path path) : path_(std::move(path)) {}

ProcessLock::~ProcessLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

ProcessLock::Result ProcessLock::TryLock() {
    if (fd_ >= 0) return Result::Taken;
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return Result::CannotOpen;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? Result::HeldByAnother : Result::CannotOpen;
    }
    // The owner's process number, for a person who looks; the lock itself is the kernel's.
    const std::string owner = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) (void)!::write(fd, owner.data(), owner.size());
    fd_ = fd;
    return Result::Taken;
}

}  // namespace platform::fs
