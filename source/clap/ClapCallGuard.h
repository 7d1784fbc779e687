#pragma once

// A CLAP host calls through C function pointers and cannot take a C++
// exception: one that reaches it ends the host. Every call from the host runs
// its work through one of these, and a call whose work throws (memory, mostly)
// is refused with the answer the call gives for "no".
namespace ClapCallGuard
{
template <typename Result, typename Work>
Result refusingOnException (Result refusal, Work&& work) noexcept
{
    try
    {
        return work();
    }
    catch (...)
    {
        return refusal;
    }
}

// For the calls that answer nothing: what failed is simply not done.
template <typename Work>
void ignoringExceptions (Work&& work) noexcept
{
    try
    {
        work();
    }
    catch (...)
    {
    }
}
} // namespace ClapCallGuard
