// Paints a freshly opened editor without a screen, into a context scaled by a
// host's factor, and saves it as a PNG: what a window at that scale must show.
// Usage: verdicto_render_editor <width> <height> <host scale> <output.png>

#include "editor/VerdictoAudioProcessorEditor.h"

#include <cmath>
#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 5)
    {
        std::cerr << "usage: " << argv[0] << " <width> <height> <host scale> <output.png>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto width = std::atoi (argv[1]), height = std::atoi (argv[2]);
    const auto scale = (float) std::atof (argv[3]);

    VerdictoAudioProcessor processor;
    VerdictoAudioProcessorEditor editor (processor);
    editor.setSize (width, height);

    juce::Image image (juce::Image::ARGB, (int) std::ceil ((float) width * scale), (int) std::ceil ((float) height * scale), true,
                       juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        editor.paintEntireComponent (g, true);
    }

    juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (argv[4]));
    output.deleteFile();
    juce::FileOutputStream stream (output);
    juce::PNGImageFormat png;

    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        std::cerr << "cannot write " << output.getFullPathName() << "\n";
        return 1;
    }

    return 0;
}
