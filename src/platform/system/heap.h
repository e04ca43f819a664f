#pragma once

namespace platform {

// Hands the heap's free pages back to the system, so the program's resident size shrinks after
// tabs close rather than staying at its peak.
void ReturnFreeHeapMemory();

}  // namespace platform
