#pragma once

#include <juce_graphics/juce_graphics.h>

// Images whose pixels live in pages mapped for them alone, so that freeing
// one gives its memory straight back to the system.
//
// The editor's large per-window pictures come and go with its windows. From
// the heap, a few megabytes each, the allocator keeps them after the last
// window closes whenever a small block allocated later sits above them (the
// host's threads allocate all the time), and a host that opened several
// windows stays that much larger until it quits. Mapped pages have no such
// neighbours. Drawing into and from these images is JUCE's software
// rendering, as for any other image.
class MappedImageType : public juce::ImageType
{
public:
    juce::ImagePixelData::Ptr create (juce::Image::PixelFormat, int width, int height, bool shouldClearImage) const override;
    int getTypeID() const override;
};
