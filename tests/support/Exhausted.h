#pragma once

#include <sys/resource.h>

#include <csignal>

// Allows no more of a resource than `limit` while it lives.
class Exhausted {
public:
    explicit Exhausted(int resource, rlim_t limit = 0) : mResource(resource) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(resource, &mUsual);
        const rlimit low{limit, mUsual.rlim_max};
        setrlimit(resource, &low);
    }
    Exhausted(const Exhausted&) = delete;
    Exhausted& operator=(const Exhausted&) = delete;
    ~Exhausted() { setrlimit(mResource, &mUsual); }

private:
    int mResource;
    rlimit mUsual{};
};
