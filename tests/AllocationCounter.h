#pragma once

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
};
