#pragma once

// Address and thread sanitizers bring an allocator of their own, which the
// process must keep: tests that count allocations then count through the
// sanitizer's allocation hooks instead of replacing malloc.
#if defined(__has_feature)
    #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
        #define VERDICTO_SANITIZED_ALLOCATOR 1
    #endif
#endif

#if ! defined(VERDICTO_SANITIZED_ALLOCATOR) && (defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__))
    #define VERDICTO_SANITIZED_ALLOCATOR 1
#endif

#ifndef VERDICTO_SANITIZED_ALLOCATOR
    #define VERDICTO_SANITIZED_ALLOCATOR 0
#endif
