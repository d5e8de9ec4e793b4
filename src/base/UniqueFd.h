#pragma once

#include <unistd.h>

#include <utility>

// A descriptor that is closed exactly once.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : mFd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : mFd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ~UniqueFd() { reset(); }

    int get() const { return mFd; }
    explicit operator bool() const { return mFd >= 0; }

    [[nodiscard]] int release() { return std::exchange(mFd, -1); }

    void reset(int fd = -1) {
        const int previous = std::exchange(mFd, fd);
        if (previous >= 0 && previous != fd) close(previous);
    }

private:
    int mFd = -1;
};
