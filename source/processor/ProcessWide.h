#pragma once

#include <functional>
#include <memory>
#include <mutex>

// One T for the whole process while anybody holds it: the first call of get()
// makes it, later calls share it, and it goes with its last holder; a call
// after that makes a new one. Callers on several threads at once wait for the
// one that is making it, so it is made once.
template <typename T>
class ProcessWide
{
public:
    explicit ProcessWide (std::function<std::shared_ptr<T>()> makeFunction)
        : make (std::move (makeFunction))
    {
    }

    std::shared_ptr<T> get()
    {
        const std::lock_guard<std::mutex> lock (mutex);

        auto held = current.lock();

        if (held == nullptr)
        {
            held = make();
            current = held;
        }

        return held;
    }

private:
    const std::function<std::shared_ptr<T>()> make;
    std::mutex mutex;
    std::weak_ptr<T> current;
};
