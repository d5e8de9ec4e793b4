#pragma once

// Marks what is reachable from outside libhux.so. Everything else is hidden, so that it cannot
// collide with a name of the host's.
#define HUX_EXPORT __attribute__((visibility("default")))
