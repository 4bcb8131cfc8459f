// Handing memory freed after a burst back to the system.
#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vocarel {

// glibc keeps what a worker thread freed in that thread's arena, so a burst of large
// allocations (one huge answer parsed) would stay in the process's size for good. Other C
// libraries return large blocks by themselves.
inline void return_free_memory_to_system() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace vocarel
