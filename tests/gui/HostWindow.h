#pragma once

// A host's own top-level window for a plug-in's editor, as the VST3 window
// tests and the editor's CPU measurement open it: at the screen's top-left
// corner, holding the plug-in's view and following its size.
#include "gui/XDisplay.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

class HostWindow : public juce::Component
{
public:
    explicit HostWindow (juce::AudioProcessorEditor* e) : editor (e)
    {
        setOpaque (true);
        addAndMakeVisible (*editor);
        setBounds (0, 0, editor->getWidth(), editor->getHeight());
        addToDesktop (0);
        setVisible (true);
    }

    ~HostWindow() override { editor.reset(); }

    juce::AudioProcessorEditor& getEditor() { return *editor; }

    // JUCE's host side embeds the plug-in's X window through an
    // XEmbedComponent, which answers each configure event of that window by
    // posting a call to itself. Deleted with such a call still queued, it
    // leaves the call pointing at freed memory (seen under load). Letting go
    // of the plug-in's window first stops those events; the calls already
    // posted must then run before the view is deleted (runPostedCalls).
    void releasePluginWindow()
    {
        for (auto* child : editor->getChildren())
            if (auto* embedded = dynamic_cast<juce::XEmbedComponent*> (child))
                embedded->removeClient();
    }

    // Returns once every call posted to the message queue so far has run:
    // the queue runs its calls in the order they were posted.
    static void runPostedCalls()
    {
        auto done = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([done] { *done = true; });

        while (! *done)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    // Closes the window as a careful host does.
    static void close (std::unique_ptr<HostWindow>& window)
    {
        if (window == nullptr)
            return;

        window->releasePluginWindow();
        runPostedCalls();
        window.reset();
    }

    XDisplay::Window nativeWindow() const
    {
        return getPeer() != nullptr ? (XDisplay::Window) (juce::pointer_sized_int) getPeer()->getNativeHandle() : 0;
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }

private:
    void childBoundsChanged (juce::Component*) override { setSize (editor->getWidth(), editor->getHeight()); }

    std::unique_ptr<juce::AudioProcessorEditor> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostWindow)
};
