#include "app/allocator_tuning.h"

// Any C library header defines __GLIBC__ where that is the library; without
// one it is not defined yet, and the tuning below would silently drop out.
#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace kivo {

namespace {

// The largest threshold the GNU C library accepts on 64-bit systems.
constexpr int HEAP_BLOCK_LIMIT_BYTES = 32 * 1024 * 1024;
// Free memory at the heap's top beyond this goes back to the system.
constexpr int RESIDENT_FREE_HEAP_BYTES = 64 * 1024 * 1024;

} // namespace

void keep_large_buffers_resident() {
#ifdef __GLIBC__
    // Setting either also fixes the threshold that would otherwise adapt.
    mallopt(M_MMAP_THRESHOLD, HEAP_BLOCK_LIMIT_BYTES);
    mallopt(M_TRIM_THRESHOLD, RESIDENT_FREE_HEAP_BYTES);
#endif
}

} // namespace kivo
