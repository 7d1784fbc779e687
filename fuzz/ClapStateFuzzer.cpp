// Loads the fuzzer's bytes through the CLAP module's state extension, the
// way a host reaches it: clap_entry, the plug-in factory, create and init,
// then load from a stream of the host's. The first bytes of the input decide
// how many bytes each read of that stream returns (and whether it fails or
// claims more than it was asked for); the rest is the stream's content.
//
// Properties: nothing crashes or hangs, "level" stays a number within its
// range, a refused state changes nothing, a stream that fails or lies is
// refused, and the next saved state is well formed and loads back to the
// same bytes.

#include "FuzzCheck.h"

#include "ClapTestHost.h"
#include "processor/StateXmlReader.h"

#include <clap/entry.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr clap_id levelId = 102865796;

// How one read of the fuzzed stream answers, by its control byte.
constexpr uint8_t readAllAsked = 253;
constexpr uint8_t claimMore = 254;
constexpr uint8_t fail = 255;

class FuzzedStream
{
public:
    FuzzedStream (const uint8_t* controlBytes, size_t numControlBytes, const uint8_t* content, size_t contentSize)
        : control (controlBytes, controlBytes + numControlBytes), bytes (content), size (contentSize)
    {
        stream.ctx = this;
        stream.read = [] (const clap_istream_t* s, void* buffer, uint64_t asked) -> int64_t
        {
            return static_cast<FuzzedStream*> (s->ctx)->read (buffer, asked);
        };
    }

    const clap_istream_t* get() const noexcept { return &stream; }
    bool misbehaved = false;

private:
    int64_t read (void* buffer, uint64_t asked)
    {
        if (position == size)
            return 0;

        const auto c = control.empty() ? readAllAsked : control[calls++ % control.size()];
        auto n = std::min<uint64_t> (asked, size - position);

        if (c == fail)
        {
            misbehaved = true;
            return -1;
        }

        if (c < readAllAsked)
            n = std::min<uint64_t> (n, (uint64_t) c + 1);

        std::memcpy (buffer, bytes + position, (size_t) n);
        position += (size_t) n;

        if (c == claimMore)
        {
            misbehaved = true;
            return (int64_t) asked + 1;
        }

        return (int64_t) n;
    }

    std::vector<uint8_t> control;
    const uint8_t* bytes;
    size_t size;
    size_t position = 0;
    size_t calls = 0;
    clap_istream_t stream {};
};

struct Harness
{
    Harness()
    {
        FUZZ_CHECK (clap_entry.init ("/fuzz/Verdicto.clap"));
        const auto* factory = static_cast<const clap_plugin_factory_t*> (clap_entry.get_factory (CLAP_PLUGIN_FACTORY_ID));
        FUZZ_CHECK (factory != nullptr);
        plugin = host.createPlugin (*factory, "com.zembo.verdicto");
        FUZZ_CHECK (plugin != nullptr);
        params = host.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
        state = host.extension<clap_plugin_state_t> (CLAP_EXT_STATE);
        FUZZ_CHECK (params != nullptr && state != nullptr);

        // Every input starts from the same instance state: level at 0.25.
        InputEvents in;
        OutputEvents out;
        in.addParamValue (levelId, 0.25);
        params->flush (plugin, in.get(), out.get());
        baseline = save();
    }

    std::string save() const
    {
        MemoryOutStream out;
        FUZZ_CHECK (state->save (plugin, out.get()));
        return out.bytes;
    }

    bool load (const std::string& bytes) const
    {
        MemoryInStream in (bytes);
        return state->load (plugin, in.get());
    }

    double level() const
    {
        auto value = -1.0;
        FUZZ_CHECK (params->get_value (plugin, levelId, &value));
        return value;
    }

    ClapTestHost host;
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_state_t* state = nullptr;
    std::string baseline;
};

Harness& harness()
{
    static Harness h;
    return h;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& h = harness();

    FUZZ_CHECK (h.load (h.baseline));
    FUZZ_CHECK (h.save() == h.baseline);

    // Control bytes: the first byte says how many follow (up to 15).
    const auto numControl = size > 0 ? std::min<size_t> (data[0] & 0x0f, size - 1) : 0;
    const auto* content = data + (size > 0 ? 1 + numControl : 0);
    const auto contentSize = size - (size > 0 ? 1 + numControl : 0);

    FuzzedStream stream (data + (size > 0 ? 1 : 0), numControl, content, contentSize);
    const auto loaded = h.state->load (h.plugin, stream.get());

    // Answer the plug-in's requests for a main-thread callback, as a host
    // would. Its timers are left alone: what they find to do depends on
    // the clock, and the same inputs must take the same course every run.
    if (h.host.callbackRequests.exchange (0) > 0)
        h.plugin->on_main_thread (h.plugin);

    const auto value = h.level();
    FUZZ_CHECK (std::isfinite (value) && value >= 0.0 && value <= 1.0);

    char text[256] {};
    FUZZ_CHECK (h.params->value_to_text (h.plugin, levelId, value, text, sizeof (text)));
    FUZZ_CHECK (std::isfinite (std::strtod (text, nullptr)));

    const auto after = h.save();

    if (stream.misbehaved)
        FUZZ_CHECK (! loaded);

    if (! loaded)
    {
        FUZZ_CHECK (after == h.baseline);
        FUZZ_CHECK (value == 0.25);
    }

    // What the plug-in saves, it reads back as it was.
    FUZZ_CHECK (StateXmlReader::fromBinary (after.data(), (int) after.size()) != nullptr);
    FUZZ_CHECK (h.load (after));
    FUZZ_CHECK (h.save() == after);
    FUZZ_CHECK (h.level() == value);
    return 0;
}
