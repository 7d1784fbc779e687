/*
 * Replaces the C allocation entry points so that each call bumps a per-thread tally and then hands
 * the request to glibc's own allocator. The tally only grows while an AllocationCounter has
 * switched counting on for that thread. Constructing a counter zeroes the tally and starts
 * counting, destroying it stops counting without clearing, and count reads the tally.
 */
#include "AllocationCounter.h"

#include <cstddef>

// glibc's own allocator, under the names it exports for exactly this use.
extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void* __libc_memalign (size_t, size_t);

namespace
{
// Initial-exec thread-locals of the program itself: reading them never allocates.
thread_local bool counting = false;
thread_local int allocations = 0;

inline void note()
{
    if (counting)
        ++allocations;
}
} // namespace

extern "C"
{
void* malloc (size_t size)
{
    note();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    note();
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, size_t size)
{
    note();
    return __libc_realloc (pointer, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    note();
    return __libc_memalign (alignment, size);
}

void* memalign (size_t alignment, size_t size)
{
    note();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    note();
    *result = __libc_memalign (alignment, size);
    return *result != nullptr ? 0 : 12; // ENOMEM
}
}

AllocationCounter::AllocationCounter()
{
    // Zeroing before enabling means only calls after construction are counted. Both flags are
    // shared per thread, so a second live counter resets the first one's tally.
    allocations = 0;
    counting = true;
}

AllocationCounter::~AllocationCounter()
{
    counting = false;
}

int AllocationCounter::count() const
{
    return allocations;
}
