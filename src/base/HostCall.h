#pragma once

// Marks the time that the host's thread spends in a handler of the host's that we called. The host
// may call back from there, while objects of ours are still in use further up the stack.
class HostCall {
public:
    HostCall() { ++sDepth; }
    HostCall(const HostCall&) = delete;
    HostCall& operator=(const HostCall&) = delete;
    ~HostCall() { --sDepth; }

    static bool isInProgress() { return sDepth > 0; }

private:
    static inline int sDepth = 0;
};
