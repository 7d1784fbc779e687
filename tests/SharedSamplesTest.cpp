// The samples every instance of the process shares: decoded once, resampled
// once per rate, freed with the last holder, and played exactly as an
// instance with samples of its own would play them.
#include "BinaryData.h"
#include "BitIdentical.h"
#include "TestSamples.h"
#include "processor/ProcessWide.h"
#include "processor/VerdictoAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// Runs body on count threads that all start at once.
template <typename Body>
void onThreadsTogether (int count, Body body)
{
    // The flag holds every thread in a spin until all of them exist. The bodies then start about
    // together, not one by one as each thread is spawned.
    std::atomic<bool> go { false };
    std::vector<std::thread> threads;

    for (int t = 0; t < count; ++t)
        threads.emplace_back ([&, t] {
            while (! go.load())
                std::this_thread::yield();

            body (t);
        });

    // This is set only after the last thread is made, so no body can run while threads are still
    // being created.
    go = true;

    for (auto& thread : threads)
        thread.join();
}

// The embedded sample as a private decode would give it: the buffer cleared,
// then read, a mono file doubled.
SampleSource decodePrivately (const char* name)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (name, size);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that return
    // void. A missing resource is reported under its name.
    EXPECT_NE (data, nullptr) << name;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (
        formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, (size_t) size, false)));
    EXPECT_NE (reader, nullptr) << name;

    SampleSource source;
    // At most two channels are read, so a wider file keeps only its first two.
    const auto channels = juce::jmin ((int) reader->numChannels, 2);
    const auto length = (int) reader->lengthInSamples;
    // The buffer is always stereo. Clearing it first means a mono file's second channel holds
    // zeros until the copy below fills it.
    source.buffer.setSize (2, length);
    source.buffer.clear();
    // The reader's left channel is always read. Its right channel is read only when the file has
    // more than one channel, so a mono file leaves buffer channel 1 untouched.
    reader->read (&source.buffer, 0, length, 0, true, channels > 1);

    // The length check skips the copy for an empty file.
    if (channels == 1 && length > 0)
        source.buffer.copyFrom (1, 0, source.buffer, 0, 0, length);

    source.sampleRate = reader->sampleRate;
    source.loaded = true;
    return source;
}

SharedSamples::Sources privateDecodeOfTheEmbeddedSamples()
{
    SharedSamples::Sources sources;

    // Resource names count the pads from 1 ("sample_1_mp3" and so on), while the array counts from
    // 0.
    for (int n = 1; n <= SoundpadEngine::numPads; ++n)
        sources.pads[(size_t) (n - 1)] = decodePrivately (("sample_" + juce::String (n) + "_mp3").toRawUTF8());

    sources.bell = decodePrivately ("ringbell_mp3");
    return sources;
}

// Pads come first, then the bell. The same order in the voice overload below lets index i match a
// source, its voice and its expected buffer.
std::vector<const SampleSource*> allOf (const SharedSamples::Sources& sources)
{
    std::vector<const SampleSource*> all;

    for (const auto& s : sources.pads)
        all.push_back (&s);

    all.push_back (&sources.bell);
    return all;
}

std::vector<const SampleVoice*> allOf (const SoundpadEngine& engine)
{
    std::vector<const SampleVoice*> all;

    for (const auto& v : engine.voices)
        all.push_back (&v);

    all.push_back (&engine.bellVoice);
    return all;
}

// The channel layout and rate are set before prepareToPlay so the processor prepares as a stereo
// instance at that rate and block size.
void prepare (VerdictoAudioProcessor& processor, double rate, int blockSize)
{
    processor.setPlayConfigDetails (2, 2, rate, blockSize);
    processor.prepareToPlay (rate, blockSize);
}

void setLevel (VerdictoAudioProcessor& processor, float decibels)
{
    auto* level = processor.parameters.getParameter ("level");
    // The decibel value is converted to the parameter's 0 to 1 range before it is set, as a host
    // would send it.
    level->setValueNotifyingHost (level->convertTo0to1 (decibels));
}

// Counts its own destruction in a counter the test owns, so the test sees the moment the last
// shared_ptr lets go.
struct Tracked
{
    explicit Tracked (std::atomic<int>& freedCount) : freed (freedCount) {}
    ~Tracked() { ++freed; }

    std::atomic<int>& freed;
};
} // namespace

TEST (ProcessWide, CallersAtOnceMakeOneAndTheLastHolderFreesIt)
{
    std::atomic<int> made { 0 }, freed { 0 };
    // The factory counts every time ProcessWide has to make the object.
    ProcessWide<Tracked> shared ([&] {
        ++made;
        return std::make_shared<Tracked> (freed);
    });

    constexpr int threads = 8;
    std::vector<std::shared_ptr<Tracked>> held (threads);
    // Eight threads ask at once. made staying at 1 shows that the callers shared a single
    // construction.
    onThreadsTogether (threads, [&] (int t) { held[(size_t) t] = shared.get(); });

    EXPECT_EQ (made.load(), 1);

    for (const auto& h : held)
        EXPECT_EQ (h, held[0]);

    // Dropping all but one holder must not free the object.
    held.resize (1);
    EXPECT_EQ (freed.load(), 0);
    held.clear();
    // Dropping the last holder frees it while shared still exists, so ProcessWide keeps no owning
    // reference of its own.
    EXPECT_EQ (freed.load(), 1);

    // Once freed, the next caller makes it anew.
    const auto again = shared.get();
    // A get after the free runs the factory again.
    EXPECT_EQ (made.load(), 2);
}

TEST (SharedSamples, EnginesBuiltOnSeveralThreadsAtOnceShareOneDecodeThatGoesWithTheLast)
{
    constexpr int threads = 6;
    std::vector<std::unique_ptr<SoundpadEngine>> engines (threads);
    // Default-constructed engines take the process-wide embedded samples, built here from six
    // threads at once.
    onThreadsTogether (threads, [&] (int t) { engines[(size_t) t] = std::make_unique<SoundpadEngine>(); });

    for (const auto& engine : engines)
        EXPECT_EQ (&engine->getSamples(), &engines[0]->getSamples());

    for (const auto* source : allOf (engines[0]->getSamples().sources()))
        EXPECT_TRUE (source->loaded);

    // The shared_ptr returned by embedded() is a temporary that dies with the statement. Only the
    // engines keep the samples alive, and the weak pointer shows when the last one goes.
    const std::weak_ptr<SharedSamples> watch = SharedSamples::embedded();
    ASSERT_EQ (watch.lock().get(), &engines[0]->getSamples());

    engines.resize (1);
    EXPECT_FALSE (watch.expired());
    engines.clear();
    EXPECT_TRUE (watch.expired());
}

TEST (SharedSamples, BuffersAreMadeOncePerExactRateAndTheSourceItselfPlaysAtItsOwnRate)
{
    auto sources = SharedSamples::Sources {};

    for (auto& pad : sources.pads)
        pad = testsamples::source (testsamples::constant (2, 1000, 0.25f), 48000.0);

    // An empty SampleSource stands for a pad that failed to load; its buffer at any rate is null.
    sources.pads[3] = SampleSource {}; // did not load
    sources.bell = testsamples::source (testsamples::constant (2, 500, 0.5f), 32000.0);
    const auto samples = std::make_shared<SharedSamples> (std::move (sources));
    const auto& held = samples->sources();

    auto at44 = samples->atRate (44100.0);
    EXPECT_EQ (samples->atRate (44100.0), at44);
    EXPECT_NE (samples->atRate (44100.005), at44); // resamples to other values
    // 1000 samples at 48000 Hz become 1000 × 44100 / 48000 = 918.75, rounded up to 919.
    EXPECT_EQ (at44->pad (0)->getNumSamples(), 919);
    EXPECT_EQ (at44->pad (3), nullptr);

    const auto at48 = samples->atRate (48000.005);
    // 48000.005 is within a hundredth of a hertz of the pads' own rate, so the pads are served
    // straight from the source buffers.
    EXPECT_EQ (at48->pad (0), &held.pads[0].buffer);
    // The bell, at 32000 Hz, is still resampled for this rate.
    EXPECT_EQ (at48->bell()->getNumSamples(), 751); // 750.0000078, rounded up

    const auto at32 = samples->atRate (32000.0);
    EXPECT_EQ (at32->bell(), &held.bell.buffer);

    // Once at44 is reset the buffers at 44100 Hz are gone, so samples keeps no owning reference to
    // them.
    const std::weak_ptr<const SharedSamples::AtRate> watch = at44;
    at44.reset();
    EXPECT_TRUE (watch.expired());

    // Engines at one rate point their voices into the same buffers, each at its own position.
    SoundpadEngine first (samples), second (samples);
    first.prepare (44100.0);
    second.prepare (44100.0);
    first.triggerPad (0);
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    // Only the first engine's voice plays, advancing its position by 64 while the second engine's
    // voice, on the same buffer, stays at 0.
    first.voices[0].mixInto (block, 64, 1.0f);

    for (int i = 0; i < SoundpadEngine::numPads; ++i)
        EXPECT_EQ (first.voices[(size_t) i].buffer, second.voices[(size_t) i].buffer) << i;

    EXPECT_EQ (first.voices[0].position, 64);
    EXPECT_EQ (second.voices[0].position, 0);
    EXPECT_FALSE (second.isPadPlaying (0));
}

TEST (SharedSamples, EnginesPreparedOnSeveralThreadsAtOnceResampleOnce)
{
    auto sources = SharedSamples::Sources {};

    for (auto& pad : sources.pads)
        pad = testsamples::source (testsamples::make (2, 20000, [] (int ch, int i) { return std::sin (0.01f * (float) (i + ch)); }), 48000.0);

    const auto samples = std::make_shared<SharedSamples> (std::move (sources));

    constexpr int threads = 6;
    std::vector<std::unique_ptr<SoundpadEngine>> engines;

    for (int t = 0; t < threads; ++t)
        engines.push_back (std::make_unique<SoundpadEngine> (samples));

    // Six engines prepare at the same rate at once. Identical buffer pointers afterwards show that
    // the resample was done once and shared.
    onThreadsTogether (threads, [&] (int t) { engines[(size_t) t]->prepare (44100.0); });

    for (const auto& engine : engines)
        for (int i = 0; i < SoundpadEngine::numPads; ++i)
            EXPECT_EQ (engine->voices[(size_t) i].buffer, engines[0]->voices[(size_t) i].buffer);
}

// The decode, the buffers at every rate and the output, compared bit for bit
// with an instance that decodes and resamples everything for itself, while
// other instances share the same samples and play other pads.
TEST (SharedSamples, PlaysBitForBitWhatAnInstanceWithItsOwnSamplesPlays)
{
    const auto privateSources = privateDecodeOfTheEmbeddedSamples();

    {
        // The scope ends this engine's life before the processors below are made.
        const SoundpadEngine engine;
        const auto shared = allOf (engine.getSamples().sources());
        const auto own = allOf (privateSources);

        for (size_t i = 0; i < shared.size(); ++i)
        {
            EXPECT_EQ (shared[i]->sampleRate, own[i]->sampleRate);
            EXPECT_TRUE (bitIdentical (shared[i]->buffer, own[i]->buffer)) << "sample " << i;
        }
    }

    for (const auto rate : { 44100.0, 48000.0, 48000.005, 22050.0, 96000.0, 88200.0 })
    {
        VerdictoAudioProcessor first, second, other;
        VerdictoAudioProcessor own;
        // The Sources copy gives this instance buffers separate from the shared ones, and keeps
        // privateSources for the expected buffers below.
        own.soundpad.useSamples (std::make_shared<SharedSamples> (SharedSamples::Sources (privateSources)));

        for (auto* p : { &first, &second, &other, &own })
            prepare (*p, rate, 512);

        const auto sharedVoices = allOf (first.soundpad);
        const auto ownVoices = allOf (own.soundpad);
        const auto ownSources = allOf (privateSources);

        for (size_t i = 0; i < sharedVoices.size(); ++i)
        {
            // The expected buffer is resampled directly from the private decode. Both the shared
            // and the own voices must match it bit for bit at every rate, including 48000.005,
            // which is within a hundredth of a hertz of the samples' rate.
            const auto expected = SoundpadEngine::resample (ownSources[i]->buffer, ownSources[i]->sampleRate, rate);
            ASSERT_TRUE (bitIdentical (*sharedVoices[i]->buffer, expected)) << rate << " Hz, voice " << i;
            ASSERT_TRUE (bitIdentical (*ownVoices[i]->buffer, expected)) << rate << " Hz, voice " << i;
            EXPECT_EQ (second.soundpad.voices[0].buffer, first.soundpad.voices[0].buffer);
        }

        // A fixed seed makes the input the same on every run. Each block is copied so all three
        // processors get identical input in place.
        juce::Random random (7);
        // The sizes include a one-sample block, an empty one and an odd length.
        const int sizes[] = { 512, 1, 64, 333, 0, 256 };
        const float levels[] = { 0.0f, -100.0f, -12.5f, 6.0f };
        juce::MidiBuffer midi;

        for (int n = 0; n < 900; ++n)
        {
            // The level changes every 150 blocks through four values, from silence at -100 dB to
            // +6 dB, on both compared instances alike.
            if (n % 150 == 0)
                for (auto* p : { &first, &own })
                    setLevel (*p, levels[(n / 150) % 4]);

            // Overlapping pads, restarts, the bell; the other instance plays something else.
            if (n % 11 == 0)
                for (auto* p : { &first, &own })
                    p->soundpad.triggerPad ((n / 11) % SoundpadEngine::numPads);

            if (n % 97 == 0)
                for (auto* p : { &first, &own })
                    p->soundpad.triggerBell();

            // The other instance plays different pads from the same shared buffers. Its voices
            // must not move the first instance's positions.
            if (n % 5 == 0)
                other.soundpad.triggerPad ((n / 5) % SoundpadEngine::numPads);

            const auto size = sizes[n % (int) std::size (sizes)];
            const auto input = testsamples::make (2, size, [&] (int, int) { return 0.2f * (2.0f * random.nextFloat() - 1.0f); });
            auto fromShared = input, fromOwn = input, fromOther = input;

            first.processBlock (fromShared, midi);
            other.processBlock (fromOther, midi);
            own.processBlock (fromOwn, midi);

            ASSERT_TRUE (bitIdentical (fromShared, fromOwn)) << rate << " Hz, block " << n;
            // The RMS values are compared exactly, not within a tolerance, as the output is.
            ASSERT_EQ (first.padMixRms.load(), own.padMixRms.load());

            for (int pad = 0; pad < SoundpadEngine::numPads; ++pad)
                ASSERT_EQ (first.soundpad.isPadPlaying (pad), own.soundpad.isPadPlaying (pad)) << rate << " Hz, block " << n;
        }
    }
}

// The editor presses pads on the message thread whenever the user does, also
// while the host prepares the instance again at another rate.
TEST (SharedSamples, PressesWhilePreparingAreKept)
{
    auto sources = SharedSamples::Sources {};

    // Long samples give each prepare real resampling work while the editor thread keeps pressing.
    for (auto& pad : sources.pads)
        pad = testsamples::source (testsamples::make (2, 200000, [] (int ch, int i) { return std::sin (0.001f * (float) (i + ch)); }), 48000.0);

    // The bell reuses pad 1's source.
    sources.bell = sources.pads[0];
    SoundpadEngine engine (std::make_shared<SharedSamples> (std::move (sources)));
    engine.prepare (48000.0);

    std::atomic<bool> preparing { true };
    std::atomic<int> rounds { 0 }, ignored { 0 };

    std::thread editor ([&] {
        while (preparing.load())
        {
            for (int pad = 0; pad < SoundpadEngine::numPads; ++pad)
            {
                // Taken as the audio thread would, so that each press must set it anew.
                auto& trigger = engine.voices[(size_t) pad].trigger;
                // Clearing the trigger first means the check below sees only what this press set.
                trigger.exchange (false);
                engine.triggerPad (pad);

                // A press that leaves the trigger unset during a prepare is counted. The test
                // requires none.
                if (! trigger.load())
                    ++ignored;

                // The result is not used; the call only reads voice state while prepare runs.
                engine.isPadPlaying (pad);
            }

            engine.triggerBell();
            ++rounds;
        }
    });

    // Preparing starts only after one full round of presses, so the two threads overlap.
    while (rounds.load() == 0)
        std::this_thread::yield();

    // Each rate differs from the one before by more than a hundredth of a hertz, so every prepare
    // replaces the voices' buffers.
    for (const auto rate : { 44100.0, 96000.0, 22050.0, 48000.0 })
        engine.prepare (rate);

    preparing = false;
    editor.join();

    EXPECT_EQ (ignored.load(), 0);

    for (const auto* voice : allOf (engine))
    {
        EXPECT_TRUE (voice->loaded.load());
        // No audio runs in this test, so the last round's presses are still pending, and every
        // voice is loaded at the final rate.
        EXPECT_TRUE (voice->trigger.load());
    }
}
