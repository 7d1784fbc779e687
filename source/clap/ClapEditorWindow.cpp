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
    // The editor goes first: it tells its processor while the window still exists.
    editor.reset();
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
