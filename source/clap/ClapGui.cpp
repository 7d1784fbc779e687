#include "ClapGui.h"

#include "editor/EditorScale.h"

#include <cstring>

ClapGui::ClapGui (juce::AudioProcessor& p, const ClapHost& h, const ClapMessageLoop& loop)
    : processor (p), host (h), messageLoop (loop)
{
}

ClapGui::~ClapGui()
{
    destroy();
}

// Answered for the plug-in type, whatever this instance's host offers: hosts
// ask once, through a probing host that may offer no extension at all, and
// remember the answer for every instance they make later.
bool ClapGui::isApiSupported (const char* api, bool isFloating) const
{
    return api != nullptr && std::strcmp (api, CLAP_WINDOW_API_X11) == 0 && ! isFloating && processor.hasEditor();
}

bool ClapGui::create (const char* api, bool isFloating)
{
    // The editor lives on the host's main thread, which must run JUCE's loop.
    if (window != nullptr || ! isApiSupported (api, isFloating) || ! messageLoop.isDrivenByHost())
        return false;

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());

    if (editor == nullptr)
        return false;

    window = std::make_unique<ClapEditorWindow> (std::move (editor));
    window->onEditorResized = [this] (int width, int height)
    {
        return host.requestResize ((uint32_t) width, (uint32_t) height);
    };

    if (! juce::approximatelyEqual (scale, 1.0))
        window->setScale (scale);

    return true;
}

void ClapGui::destroy()
{
    window.reset();
}

bool ClapGui::setScale (double newScale)
{
    // A scale the editor cannot draw at is refused; the host then scales
    // (or not) on its own, as CLAP lets it.
    if (! EditorScale::isUsable (newScale))
        return false;

    scale = newScale;

    if (window != nullptr)
        window->setScale (scale);

    return true;
}

bool ClapGui::getSize (uint32_t& width, uint32_t& height) const
{
    if (window == nullptr)
        return false;

    width = (uint32_t) window->getWidth();
    height = (uint32_t) window->getHeight();
    return true;
}

bool ClapGui::canResize() const
{
    return window != nullptr && window->isResizable();
}

bool ClapGui::getResizeHints (clap_gui_resize_hints_t& hints) const
{
    if (! canResize())
        return false;

    hints = {};
    hints.can_resize_horizontally = true;
    hints.can_resize_vertically = true;

    if (const auto ratio = window->getAspectRatio())
    {
        hints.preserve_aspect_ratio = true;
        std::tie (hints.aspect_ratio_width, hints.aspect_ratio_height) = *ratio;
    }

    return true;
}

bool ClapGui::adjustSize (uint32_t& width, uint32_t& height) const
{
    if (! canResize())
        return false;

    const auto allowed = window->constrain ((int) juce::jmin (width, (uint32_t) 1 << 20),
                                            (int) juce::jmin (height, (uint32_t) 1 << 20));
    width = (uint32_t) allowed.getWidth();
    height = (uint32_t) allowed.getHeight();
    return true;
}

bool ClapGui::setSize (uint32_t width, uint32_t height)
{
    if (! canResize())
        return false;

    window->setSizeFromHost ((int) juce::jmin (width, (uint32_t) 1 << 20), (int) juce::jmin (height, (uint32_t) 1 << 20));
    return true;
}

bool ClapGui::setParent (const clap_window_t& parent)
{
    if (window == nullptr || parent.api == nullptr || std::strcmp (parent.api, CLAP_WINDOW_API_X11) != 0 || parent.x11 == 0)
        return false;

    window->addToDesktop (0, (void*) parent.x11);
    return window->isOnDesktop();
}

bool ClapGui::show()
{
    if (window == nullptr)
        return false;

    window->setVisible (true);
    return true;
}

bool ClapGui::hide()
{
    if (window == nullptr)
        return false;

    window->setVisible (false);
    return true;
}
