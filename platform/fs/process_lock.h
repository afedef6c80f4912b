#pragma once
// A lock on a file that the system itself releases when its process ends, however it ends: a
// crash, kill -9 or a power cut in the middle of taking it never leaves a lock behind that
// keeps everyone out.

#include <filesystem>

namespace platform::fs {

class ProcessLock {
public:
    explicit ProcessLock(std::filesystem::path path);
    ~ProcessLock();  // releases the lock and removes the file
    ProcessLock(const ProcessLock&) = delete;
    ProcessLock& operator=(const ProcessLock&) = delete;

    enum class Result {
        Taken,          // this process holds it now
        HeldByAnother,  // a running process holds it
        CannotOpen,     // the file cannot be made or opened here
    };
    Result TryLock();
    bool Held() const { return fd_ >= 0; }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

}  // namespace platform::fs
