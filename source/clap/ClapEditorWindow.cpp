#include "ClapEditorWindow.h"

ClapEditorWindow::ClapEditorWindow (std::unique_ptr<juce::AudioProcessorEditor> e) : editor (std::move (e))
{
    setOpaque (true);
    addAndMakeVisible (*editor);
    editor->setTopLeftPosition (0, 0);
    setSize (editorSizeInWindow().getWidth(), editorSizeInWindow().getHeight());
}

ClapEditorWindow::~ClapEditorWindow()
{
    // The processor lets go of its editor first, so that nobody asking it for
    // the editor meanwhile finds one half deleted; then the editor goes, while
    // the window still exists.
    editor->processor.editorBeingDeleted (editor.get());
    editor.reset();
}

void ClapEditorWindow::paint (juce::Graphics& g)
{
    // Wherever the editor leaves the window uncovered or transparent.
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

juce::Rectangle<int> ClapEditorWindow::editorSizeInWindow() const
{
    return editor->getBoundsInParent().withZeroOrigin();
}

void ClapEditorWindow::setScale (double newScale)
{
    scale = newScale;
    const juce::ScopedValueSetter<bool> quietly (resizingQuietly, true);
    editor->setScaleFactor ((float) scale);
    setSize (editorSizeInWindow().getWidth(), editorSizeInWindow().getHeight());
}

bool ClapEditorWindow::isResizable() const
{
    return editor->isResizable();
}

std::optional<std::pair<uint32_t, uint32_t>> ClapEditorWindow::getAspectRatio() const
{
    const auto* constrainer = editor->getConstrainer();
    const auto ratio = constrainer != nullptr ? constrainer->getFixedAspectRatio() : 0.0;

    if (ratio <= 0.0)
        return {};

    // The smallest whole-number pair that gives the ratio.
    for (uint32_t height = 1; height <= 1000; ++height)
    {
        const auto width = std::round (ratio * height);

        if (width >= 1.0 && std::abs (width / height - ratio) < 1.0e-6)
            return std::pair { (uint32_t) width, height };
    }

    return std::pair { (uint32_t) std::round (ratio * 1000.0), 1000u };
}

juce::Rectangle<int> ClapEditorWindow::constrain (int width, int height) const
{
    auto bounds = juce::Rectangle<int> (juce::roundToInt (width / scale), juce::roundToInt (height / scale));

    if (auto* constrainer = editor->getConstrainer())
        constrainer->checkBounds (bounds, editor->getLocalBounds(), {}, false, false, true, true);

    bounds.setSize (juce::jmax (1, bounds.getWidth()), juce::jmax (1, bounds.getHeight()));
    return { juce::roundToInt (bounds.getWidth() * scale), juce::roundToInt (bounds.getHeight() * scale) };
}

void ClapEditorWindow::setSizeFromHost (int width, int height)
{
    const auto allowed = constrain (width, height);
    const juce::ScopedValueSetter<bool> quietly (resizingQuietly, true);
    editor->setSize (juce::roundToInt (allowed.getWidth() / scale), juce::roundToInt (allowed.getHeight() / scale));
    setSize (editorSizeInWindow().getWidth(), editorSizeInWindow().getHeight());

    // The repaints that the resize itself asks for are clipped to, or scaled by,
    // the window's size before its native window has taken the new one, so a
    // window that grows would keep its new area unpainted until something in
    // it moves; the editor no longer repaints when nothing changes.
    repaint();
}

void ClapEditorWindow::childBoundsChanged (juce::Component* child)
{
    if (child != editor.get() || resizingQuietly)
        return;

    const auto previous = getLocalBounds();
    const auto wanted = editorSizeInWindow();

    if (wanted == previous)
        return;

    setSize (wanted.getWidth(), wanted.getHeight());

    if (onEditorResized != nullptr && ! onEditorResized (wanted.getWidth(), wanted.getHeight()))
        setSizeFromHost (previous.getWidth(), previous.getHeight());
}
