// The audio callback's real-time promise, checked from inside the process:
// after prepareToPlay, a block of up to the prepared size obtains no memory
// and takes no lock. This binary replaces the C allocator (through
// AllocationCounter) and the pthread lock entry points with counting
// versions, so it runs apart from the other tests.
#include "processor/VerdictoAudioProcessor.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace
{
// Only the thread that runs the test counts; JUCE's timer thread may lock as it likes.
thread_local bool countingLocks = false;
std::atomic<long> locks { 0 };

void noteLock()
{
    if (countingLocks)
        ++locks;
}

template <typename Function>
Function real (const char* name)
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}

struct Counted
{
    Counted() : locksBefore (locks.load()) { countingLocks = true; }
    ~Counted() { countingLocks = false; }

    long allocationsSince() const { return allocationsCounted.count(); }
    long locksSince() const { return locks.load() - locksBefore; }

    const AllocationCounter allocationsCounted;
    const long locksBefore;
};
} // namespace

extern "C"
{
int pthread_mutex_lock (pthread_mutex_t* m)
{
    static const auto next = real<int (*) (pthread_mutex_t*)> ("pthread_mutex_lock");
    noteLock();
    return next (m);
}

int pthread_mutex_trylock (pthread_mutex_t* m)
{
    static const auto next = real<int (*) (pthread_mutex_t*)> ("pthread_mutex_trylock");
    noteLock();
    return next (m);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* l)
{
    static const auto next = real<int (*) (pthread_rwlock_t*)> ("pthread_rwlock_rdlock");
    noteLock();
    return next (l);
}

int pthread_rwlock_wrlock (pthread_rwlock_t* l)
{
    static const auto next = real<int (*) (pthread_rwlock_t*)> ("pthread_rwlock_wrlock");
    noteLock();
    return next (l);
}
}

namespace
{
// Every pad and the bell at once: the busiest block the engine can have.
void triggerEverything (VerdictoAudioProcessor& processor)
{
    for (int pad = 0; pad < SoundpadEngine::numPads; ++pad)
        processor.soundpad.triggerPad (pad);

    processor.soundpad.triggerBell();
}

bool everythingSounds (const VerdictoAudioProcessor& processor)
{
    auto all = processor.soundpad.bellVoice.playing.load();

    for (int pad = 0; pad < SoundpadEngine::numPads; ++pad)
        all = all && processor.soundpad.isPadPlaying (pad);

    return all;
}

// What a run of blocks did inside processBlock, and how many of them left
// every pad and the bell sounding.
struct BlockTally
{
    void process (VerdictoAudioProcessor& processor, juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
    {
        {
            const Counted counted;
            processor.processBlock (block, midi);
            allocations += counted.allocationsSince();
            locks += counted.locksSince();
        }

        if (everythingSounds (processor))
            ++blocksWithEverythingSounding;
    }

    long allocations = 0, locks = 0;
    int blocksWithEverythingSounding = 0;
};
} // namespace

TEST (Realtime, TheCountersSeeAllocationsAndLocks)
{
    long seenAllocations = 0, seenLocks = 0;
    {
        const Counted counted;
        auto* numbers = new std::vector<float> (1000, 1.0f);
        juce::AudioBuffer<float> buffer (2, 4096);
        buffer.clear();
        std::mutex mutex;
        mutex.lock();
        mutex.unlock();
        juce::CriticalSection section;
        const juce::ScopedLock sl (section);
        seenAllocations = counted.allocationsSince();
        seenLocks = counted.locksSince();
        delete numbers;
    }

    EXPECT_GE (seenAllocations, 3);
    EXPECT_GE (seenLocks, 2);
}

TEST (Realtime, BlocksUpToThePreparedSizeObtainNoMemoryAndTakeNoLock)
{
    constexpr int prepared = 512;
    VerdictoAudioProcessor processor; // the embedded samples, decoded
    processor.setPlayConfigDetails (2, 2, 44100.0, prepared);
    processor.prepareToPlay (44100.0, prepared);
    processor.parameters.getParameter ("level")->setValueNotifyingHost (1.0f); // +6 dB: the clip is busy too

    juce::AudioBuffer<float> block (2, prepared);
    juce::MidiBuffer midi;
    juce::Random random (11);
    const int sizes[] = { prepared, 256, 1, prepared - 1, 0, 64, 480 };

    BlockTally tally;

    for (int n = 0; n < 6000; ++n)
    {
        // The editor's side of a pad press, outside the measured stretch.
        if (n % 200 == 0)
            triggerEverything (processor);

        const auto size = sizes[n % (int) std::size (sizes)];

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < size; ++i)
                block.setSample (ch, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));

        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, size);
        tally.process (processor, view, midi);
    }

    EXPECT_EQ (tally.allocations, 0);
    EXPECT_EQ (tally.locks, 0);
    EXPECT_GT (tally.blocksWithEverythingSounding, 1000);
}

TEST (Realtime, OnlyABlockLargerThanPreparedObtainsMemory)
{
    VerdictoAudioProcessor processor;
    processor.setPlayConfigDetails (2, 2, 48000.0, 256);
    processor.prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> large (2, 1024);
    large.clear();
    juce::MidiBuffer midi;

    long first = 0, second = 0;
    {
        const Counted counted;
        processor.processBlock (large, midi);
        first = counted.allocationsSince();
    }
    {
        const Counted counted;
        processor.processBlock (large, midi);
        second = counted.allocationsSince();
    }

    EXPECT_GT (first, 0);
    EXPECT_EQ (second, 0);
}

// A host may announce blocks of up to 2^31 - 1 samples. Preparing for them
// asks for no memory in proportion (under an address-space limit such a
// request fails), and blocks far longer than the pads are mixed in at once
// obtain no memory and take no lock.
TEST (Realtime, TheLongestBlocksAHostMayAnnounceCostNoMemoryInProportion)
{
    constexpr auto announced = std::numeric_limits<int>::max();
    VerdictoAudioProcessor processor;
    processor.setPlayConfigDetails (2, 2, 48000.0, announced);

    {
        const AllocationCounter::Limit limit (64u << 20);
        processor.prepareToPlay (48000.0, announced);
    }

    juce::AudioBuffer<float> block (2, 100000);
    juce::MidiBuffer midi;
    BlockTally tally;

    for (int n = 0; n < 20; ++n)
    {
        if (n % 10 == 0)
            triggerEverything (processor);

        block.clear();
        block.setSample (0, 0, 0.5f);
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, n % 2 == 0 ? 100000 : 8193);
        tally.process (processor, view, midi);
    }

    EXPECT_EQ (tally.allocations, 0);
    EXPECT_EQ (tally.locks, 0);
}

TEST (Realtime, InstancesSharingTheSamplesObtainNoMemoryAndTakeNoLock)
{
    constexpr int prepared = 256;
    std::vector<std::unique_ptr<VerdictoAudioProcessor>> processors;

    for (const auto rate : { 44100.0, 44100.0, 44100.0, 48000.0 })
    {
        processors.push_back (std::make_unique<VerdictoAudioProcessor>());
        processors.back()->setPlayConfigDetails (2, 2, rate, prepared);
        processors.back()->prepareToPlay (rate, prepared);
    }

    ASSERT_EQ (processors[0]->soundpad.voices[0].buffer, processors[2]->soundpad.voices[0].buffer);

    juce::AudioBuffer<float> block (2, prepared);
    juce::MidiBuffer midi;
    BlockTally tally;

    for (int n = 0; n < 2000; ++n)
    {
        auto& processor = *processors[(size_t) n % processors.size()];

        if (n % 300 < (int) processors.size())
            triggerEverything (processor);

        block.clear();
        block.setSample (0, 0, 0.5f);
        tally.process (processor, block, midi);
    }

    EXPECT_EQ (tally.allocations, 0);
    EXPECT_EQ (tally.locks, 0);
    EXPECT_GT (tally.blocksWithEverythingSounding, 500);
}
