#pragma once

// Marks what is reachable from outside libhux.so. Everything else is hidden, so that it cannot
// collide with a name of the host's.
#define HUX_EXPORT __attribute__((visibility("default")))

// Marks a constexpr member of an exported class that keeps its symbol, even if the compiler folds
// every use of it.
#define HUX_KEEP __attribute__((used))
