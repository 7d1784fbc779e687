#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The scales a host may draw the editor at, on top of its own size: half
// size up to four times, past the densest screens sold. Four times the
// largest window is already 6000 x 4000 pixels; far beyond that a window
// takes gigabytes and its size overflows, and near 0 it has no pixels left.
namespace EditorScale
{
inline constexpr double minimum = 0.5;
inline constexpr double maximum = 4.0;

// False for NaN too.
inline bool isUsable (double scale) { return scale >= minimum && scale <= maximum; }

// The nearest usable scale; a scale that is no positive number has none.
inline std::optional<double> nearestUsable (double scale)
{
    if (! (scale > 0.0))
        return {};

    return juce::jlimit (minimum, maximum, scale);
}
} // namespace EditorScale
