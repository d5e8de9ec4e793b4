#pragma once

// Prints what one agent costs a phone that is left alone: the heap that the library holds, and its
// CPU time and timer wake-ups in a simulated hour. Throws at a wake-up too many.
//
// Call it before anything else has used the library, or the heap lacks the process-wide objects.
void reportFootprint();
