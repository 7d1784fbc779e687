// The window a CLAP host embeds, around an editor constrained like the
// plug-in's own: 3:2, from 375 x 250 to 1500 x 1000, 1050 x 700 at first.

#include "clap/ClapEditorWindow.h"
#include "processor/VerdictoAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
class FixedRatioEditor : public juce::AudioProcessorEditor
{
public:
    explicit FixedRatioEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p)
    {
        // The ratio is width over height, so 1050 x 700 lies on it and inside 375 x 250 to 1500 x
        // 1000.
        limits.setFixedAspectRatio (1.5);
        limits.setSizeLimits (375, 250, 1500, 1000);
        setConstrainer (&limits);
        setResizable (true, true);
        setSize (1050, 700);
    }

private:
    juce::ComponentBoundsConstrainer limits;
};

class ClapEditorWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<ClapEditorWindow> (std::make_unique<FixedRatioEditor> (processor));
        // Records every size the window asks of the host and answers with hostAgrees, so tests can
        // check both whether the host was asked and what a refusal does.
        window->onEditorResized = [this] (int w, int h)
        {
            asked.emplace_back (w, h);
            return hostAgrees;
        };
    }

    // Destroys the window, and with it the editor, while the processor and the GUI initialiser
    // still exist.
    void TearDown() override { window.reset(); }

    juce::Point<int> size() const { return { window->getWidth(), window->getHeight() }; }

    // Declared first so the GUI runtime is up before the processor and window are built, and is
    // torn down after them.
    juce::ScopedJuceInitialiser_GUI juce;
    VerdictoAudioProcessor processor;
    std::unique_ptr<ClapEditorWindow> window;
    std::vector<std::pair<int, int>> asked;
    bool hostAgrees = true;
};
} // namespace

TEST_F (ClapEditorWindowTest, OffersTheEditorsRatioAndLimits)
{
    EXPECT_EQ (size(), juce::Point (1050, 700));
    EXPECT_TRUE (window->isResizable());
    ASSERT_TRUE (window->getAspectRatio().has_value());
    EXPECT_EQ (*window->getAspectRatio(), std::pair (3u, 2u));

    // Sizes outside the limits clamp to them, so 100 x 100 rises to 375 x 250. The off-ratio case
    // keeps width 1000 and takes its height as 1000 / 1.5 = 666.7, rounded to 667.
    const struct { int width, height; juce::Rectangle<int> allowed; } cases[] = {
        { 900, 600, { 900, 600 } },
        { 5000, 5000, { 1500, 1000 } },
        { 100, 100, { 375, 250 } },
        { 1000, 400, { 1000, 667 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (window->constrain (c.width, c.height), c.allowed) << c.width << " x " << c.height;
}

TEST_F (ClapEditorWindowTest, TheHostsScaleMultipliesTheSizes)
{
    // Scale 2 doubles what the window reports and accepts: 1050 x 700 becomes 2100 x 1400 and the
    // 1500 x 1000 maximum becomes 3000 x 2000. 600 x 600 comes back as 900 x 600, which is 450 x
    // 300 in editor units, on the 3:2 ratio.
    window->setScale (2.0);
    EXPECT_EQ (size(), juce::Point (2100, 1400));
    EXPECT_EQ (window->constrain (5000, 5000), juce::Rectangle<int> (3000, 2000));
    EXPECT_EQ (window->constrain (600, 600), juce::Rectangle<int> (900, 600));
    EXPECT_TRUE (asked.empty()) << "a scale the host set is not asked back of it";
}

TEST_F (ClapEditorWindowTest, SizesFromTheHostAreNotAskedBack)
{
    // A size set by the host reaches the editor without passing through onEditorResized.
    window->setSizeFromHost (900, 600);
    EXPECT_EQ (size(), juce::Point (900, 600));
    EXPECT_EQ (window->getEditor().getWidth(), 900);
    EXPECT_TRUE (asked.empty());
}

TEST_F (ClapEditorWindowTest, TheEditorResizingItselfAsksTheHost)
{
    // The editor resizing itself calls onEditorResized, and the window follows only if the
    // callback returns true.
    window->getEditor().setSize (750, 500);
    EXPECT_EQ (size(), juce::Point (750, 500));
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0], std::pair (750, 500));

    // A host that says no gets the editor back at the size it has.
    hostAgrees = false;
    // With the callback returning false, the window and editor both stay at 750 x 500 instead of
    // taking 1200 x 800.
    window->getEditor().setSize (1200, 800);
    EXPECT_EQ (size(), juce::Point (750, 500));
    EXPECT_EQ (window->getEditor().getWidth(), 750);
}

// The plug-in's own editor, as the CLAP module creates it: the sizes offered
// to the host and the ones it may set come from that editor's constrainer.
TEST (ClapEditorWindowWithThePluginsEditor, FollowsItsConstrainer)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VerdictoAudioProcessor processor;
    // The window takes ownership of the editor that the processor itself creates.
    ClapEditorWindow window (std::unique_ptr<juce::AudioProcessorEditor> (processor.createEditor()));

    EXPECT_EQ (window.getWidth(), 1050);
    EXPECT_EQ (window.getHeight(), 700);
    EXPECT_TRUE (window.isResizable());
    ASSERT_TRUE (window.getAspectRatio().has_value());
    EXPECT_EQ (*window.getAspectRatio(), std::pair (3u, 2u));

    const struct { int width, height; juce::Rectangle<int> allowed; } cases[] = {
        { 1500, 1000, { 1500, 1000 } },
        { 375, 250, { 375, 250 } },
        { 5000, 5000, { 1500, 1000 } },
        { 100, 100, { 375, 250 } },
        { 1000, 400, { 1000, 667 } },
    };

    // constrain only reports the allowed size. setSizeFromHost then applies it, and both the
    // window and the editor must land exactly there.
    for (const auto& c : cases)
    {
        EXPECT_EQ (window.constrain (c.width, c.height), c.allowed) << c.width << " x " << c.height;

        window.setSizeFromHost (c.width, c.height);
        EXPECT_EQ (window.getLocalBounds(), c.allowed) << c.width << " x " << c.height;
        EXPECT_EQ (window.getEditor().getLocalBounds(), c.allowed) << c.width << " x " << c.height;
    }
}

TEST_F (ClapEditorWindowTest, PaintsAllOfItselfSinceItIsOpaque)
{
    ASSERT_TRUE (window->isOpaque());

    // The editor paints nothing here; at a fractional scale it may not even
    // reach the window's last row of pixels.
    for (const auto scale : { 1.0, 1.37 })
    {
        window->setScale (scale);
        // Each scale gets a fresh transparent image sized to the window, so any pixel left
        // unpainted keeps an alpha below 255 and is counted below.
        juce::Image image (juce::Image::ARGB, window->getWidth(), window->getHeight(), true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            window->paintEntireComponent (g, false);
        }

        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        int unpainted = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                unpainted += pixels.getPixelColour (x, y).getAlpha() != 255 ? 1 : 0;

        EXPECT_EQ (unpainted, 0) << "at scale " << scale;
    }
}

namespace
{
// An editor that notes, while it is being deleted, whether its processor
// still hands it out.
class WatchedEditor : public juce::AudioProcessorEditor
{
public:
    // Writes through a reference into a flag the processor owns, so the result outlives the
    // editor.
    WatchedEditor (juce::AudioProcessor& p, bool& stillActive) : juce::AudioProcessorEditor (p), stillActiveWhenDeleted (stillActive)
    {
        setSize (300, 200);
    }

    // Runs before the base editor's destructor, so it sees the processor's active editor at the
    // moment of deletion.
    ~WatchedEditor() override { stillActiveWhenDeleted = processor.getActiveEditor() != nullptr; }

private:
    bool& stillActiveWhenDeleted;
};

class WatchedProcessor : public VerdictoAudioProcessor
{
public:
    // createEditorIfNeeded in the test below goes through this, so it builds a WatchedEditor and
    // registers it as active.
    juce::AudioProcessorEditor* createEditor() override { return new WatchedEditor (*this, stillActiveWhenDeleted); }

    // Starts true, so the test fails unless the editor's destructor runs and finds no active
    // editor.
    bool stillActiveWhenDeleted = true;
};
} // namespace

TEST (ClapEditorWindowTeardown, TheProcessorLetsGoOfTheEditorBeforeItIsDeleted)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    WatchedProcessor processor;
    // The processor registers the editor as its active one before the window takes it over.
    auto window = std::make_unique<ClapEditorWindow> (std::unique_ptr<juce::AudioProcessorEditor> (processor.createEditorIfNeeded()));
    ASSERT_EQ (processor.getActiveEditor(), &window->getEditor());

    // Destroying the window must make the processor let go of its active editor before that editor
    // is deleted, which the flag records.
    window.reset();
    EXPECT_FALSE (processor.stillActiveWhenDeleted);
    EXPECT_EQ (processor.getActiveEditor(), nullptr);
}
