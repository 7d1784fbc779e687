/*
 * Replaces the C allocation entry points so that every call made on a thread while an
 * AllocationCounter lives is counted, and every request larger than a live Limit fails with
 * ENOMEM. Normal builds define malloc and its relatives over the __libc_ functions glibc exports.
 * Sanitizer builds keep the sanitizer's allocator and only count, through its malloc hook, so
 * there no size is refused. All state is thread-local, so each thread counts only its own
 * allocations.
 */
#include "AllocationCounter.h"

#include "SanitizedAllocator.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>

#if VERDICTO_SANITIZED_ALLOCATOR
    #include <sanitizer/allocator_interface.h>
#else
// glibc's own allocator, under the names it exports for exactly this use.
extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void* __libc_memalign (size_t, size_t);
extern "C" void* __libc_valloc (size_t);
extern "C" void* __libc_pvalloc (size_t);
#endif

namespace
{
// Initial-exec thread-locals of the program itself: reading them never allocates.
thread_local bool counting = false;
// Counts calls, including those that refused() then turns down, because note() runs before the
// size check.
thread_local int allocations = 0;
// SIZE_MAX means no limit, and ~Limit restores it. Limits do not nest: when an inner one is
// destroyed, it also lifts the outer one's limit.
thread_local size_t largestAllowed = SIZE_MAX;

inline void note()
{
    if (counting)
        ++allocations;
}

[[maybe_unused]] inline bool refused (size_t size)
{
    if (size <= largestAllowed)
        return false;

    // Set the way the C library sets it on a failed allocation, so code that checks errno sees an
    // ordinary out-of-memory.
    errno = ENOMEM;
    return true;
}
} // namespace

#if VERDICTO_SANITIZED_ALLOCATOR
namespace
{
void onAllocation (const volatile void*, size_t) { note(); }
void onFree (const volatile void*) {} // the sanitizer takes both hooks or neither

// Installed before main(), so before any test runs.
[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onAllocation, onFree);
} // namespace
#else
extern "C"
{
void* malloc (size_t size)
{
    note();
    return refused (size) ? nullptr : __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    note();
    // A product that overflows is the C library's to refuse.
    return refused (count * size) ? nullptr : __libc_calloc (count, size);
}

void* realloc (void* pointer, size_t size)
{
    note();
    return refused (size) ? nullptr : __libc_realloc (pointer, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    note();
    return refused (size) ? nullptr : __libc_memalign (alignment, size);
}

void* memalign (size_t alignment, size_t size)
{
    note();
    return refused (size) ? nullptr : __libc_memalign (alignment, size);
}

void* valloc (size_t size)
{
    note();
    return refused (size) ? nullptr : __libc_valloc (size);
}

void* pvalloc (size_t size)
{
    note();
    return refused (size) ? nullptr : __libc_pvalloc (size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    note();
    *result = refused (size) ? nullptr : __libc_memalign (alignment, size);
    // posix_memalign reports failure through its return value. errno, as refused() set it, is left
    // as it is.
    return *result != nullptr ? 0 : ENOMEM;
}
}
#endif

AllocationCounter::AllocationCounter()
{
    // Zeroed on construction, so count() covers only this scope. A nested counter also resets the
    // outer one's total, and its destructor stops counting for the outer one.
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

AllocationCounter::Limit::Limit (size_t maxBytes)
{
    largestAllowed = maxBytes;
}

AllocationCounter::Limit::~Limit()
{
    largestAllowed = SIZE_MAX;
}

bool AllocationCounter::Limit::isEnforced()
{
    // True exactly in the builds that define the replacement functions above.
    return ! VERDICTO_SANITIZED_ALLOCATOR;
}
