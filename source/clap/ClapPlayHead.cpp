/*
 * Turns the host's CLAP transport event into the JUCE position the processor asks for.
 * setTransport keeps only a pointer to the event and the sample rate, and the event is read afresh
 * on each getPosition call. Each optional part of the position is filled in only when the event's
 * flags say the host sent it.
 */
#include "ClapPlayHead.h"

void ClapPlayHead::setTransport (const clap_event_transport_t* transport, double sampleRate) noexcept
{
    current = transport;
    rate = sampleRate;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> ClapPlayHead::getPosition() const
{
    if (current == nullptr)
        return {};

    const auto& t = *current;
    const auto has = [&t] (uint32_t flag) { return (t.flags & flag) != 0; };
    // Beat values are fixed point; a raw value of 3 × CLAP_BEATTIME_FACTOR reads as 3.0 quarter
    // notes.
    const auto beats = [] (clap_beattime b) { return (double) b / (double) CLAP_BEATTIME_FACTOR; };

    PositionInfo info;
    info.setIsPlaying (has (CLAP_TRANSPORT_IS_PLAYING));
    info.setIsRecording (has (CLAP_TRANSPORT_IS_RECORDING));
    info.setIsLooping (has (CLAP_TRANSPORT_IS_LOOP_ACTIVE));

    if (has (CLAP_TRANSPORT_HAS_TEMPO))
        info.setBpm (t.tempo);

    if (has (CLAP_TRANSPORT_HAS_TIME_SIGNATURE))
        info.setTimeSignature (TimeSignature { t.tsig_num, t.tsig_denom });

    if (has (CLAP_TRANSPORT_HAS_BEATS_TIMELINE))
    {
        info.setPpqPosition (beats (t.song_pos_beats));
        info.setPpqPositionOfLastBarStart (beats (t.bar_start));
        info.setBarCount (t.bar_number);

        if (has (CLAP_TRANSPORT_IS_LOOP_ACTIVE))
            info.setLoopPoints (LoopPoints { beats (t.loop_start_beats), beats (t.loop_end_beats) });
    }

    if (has (CLAP_TRANSPORT_HAS_SECONDS_TIMELINE))
    {
        const auto seconds = (double) t.song_pos_seconds / (double) CLAP_SECTIME_FACTOR;
        info.setTimeInSeconds (seconds);
        // Samples follow from seconds and the rate given with the event, so 1.5 s at 48000 Hz
        // gives 72000.
        info.setTimeInSamples ((int64_t) std::llround (seconds * rate));
    }

    return info;
}
