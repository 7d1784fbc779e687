#pragma once

#include <cstddef>

// Counts heap allocations made on the calling thread while a scope is alive,
// whoever makes them: the test program replaces malloc and its relatives,
// and a dlopen()ed module's calls land there too.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    int count() const;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    // While one lives, each allocation on its thread larger than maxBytes
    // fails (malloc answers null, new throws), as it does in a process under
    // an address-space limit. Sanitizer builds keep the sanitizer's
    // allocator, which this cannot refuse for: there isEnforced() is false.
    class Limit
    {
    public:
        explicit Limit (size_t maxBytes);
        ~Limit();

        static bool isEnforced();

        Limit (const Limit&) = delete;
        Limit& operator= (const Limit&) = delete;
    };
};
