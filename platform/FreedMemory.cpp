#include "platform/FreedMemory.h"

#include <malloc.h>

namespace platform {

void ReturnFreedMemory()
{
    // 0: keep no free pad at the main heap's top; every arena's whole free pages go back.
    malloc_trim(0);
}

} // namespace platform
