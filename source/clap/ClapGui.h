#pragma once

#include "ClapEditorWindow.h"
#include "ClapHost.h"
#include "ClapMessageLoop.h"

// clap.gui: the processor's editor embedded into the host's X11 window.
//
// Created only when the instance's host runs JUCE's message loop on its main
// thread (ClapMessageLoop), since JUCE components must live on the message
// thread. Floating windows are not offered. Sizes are the host's pixels; the editor's
// constrainer decides which sizes are allowed, at the host's scale, which is
// taken only within EditorScale's range.
class ClapGui
{
public:
    ClapGui (juce::AudioProcessor& processor, const ClapHost& host, const ClapMessageLoop& messageLoop);
    ~ClapGui();

    bool isApiSupported (const char* api, bool isFloating) const;
    bool create (const char* api, bool isFloating);
    void destroy();

    bool setScale (double scale);
    bool getSize (uint32_t& width, uint32_t& height) const;
    bool canResize() const;
    bool getResizeHints (clap_gui_resize_hints_t& hints) const;
    bool adjustSize (uint32_t& width, uint32_t& height) const;
    bool setSize (uint32_t width, uint32_t height);
    bool setParent (const clap_window_t& parent);
    bool show();
    bool hide();

private:
    juce::AudioProcessor& processor;
    const ClapHost& host;
    const ClapMessageLoop& messageLoop;
    std::unique_ptr<ClapEditorWindow> window;
    double scale = 1.0;

    JUCE_DECLARE_NON_COPYABLE (ClapGui)
};
