#include "platform/system/heap.h"

#include <malloc.h>

namespace platform {

void ReturnFreeHeapMemory() {
    ::malloc_trim(0);
}

}  // namespace platform
