// The face's popup menus in a real window, read back from the X server. Without a compositing window
// manager (as under Xvfb) a menu window cannot be translucent: it must still look as it does over the
// face, so every item's text stands out from the background behind it. The face is shown at its design
// size (100 %), where the menu text has its full 21.96 units.
//
//   +--------------------------+   each item row: background = its commonest colour,
//   | [ item text          ]   |   text = the pixel that differs most from it;
//   | [ item text          ]   |   contrast ratio (L1 + 0.05) / (L2 + 0.05) >= 2.5
//   +--------------------------+

#include "core/PluginProcessor.h"
#include "editor/PluginEditor.h"
#include "looks/DefaultLookAndFeel.h"
#include "plugin/Vst3TestSupport.h"
#include "plugin/window/ScreenCapture.h"

#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <map>

namespace
{
using tessaro::test::ScopedHome;
using tessaro::test::ScreenCapture;
using test_support::waitFor;
using test_support::waitUntil;

/** Relative luminance of an sRGB colour. */
double luminance (juce::Colour c)
{
    const auto linear = [] (juce::uint8 v)
    {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
}

/** The contrast ratio of two colours, 1 (the same) to 21 (black on white). */
double contrast (juce::Colour a, juce::Colour b)
{
    const double la = luminance (a), lb = luminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

/** The colour most pixels of an area have. */
juce::Colour commonest (const juce::Image& picture, juce::Rectangle<int> area)
{
    std::map<juce::uint32, int> counts;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ++counts[picture.getPixelAt (x, y).getARGB()];
    const auto most = std::max_element (counts.begin(), counts.end(),
                                        [] (const auto& a, const auto& b) { return a.second < b.second; });
    return most == counts.end() ? juce::Colour() : juce::Colour (most->first);
}

/** The highest contrast any pixel of an area has against a colour: the text's, in an item row. */
double strongestContrast (const juce::Image& picture, juce::Rectangle<int> area, juce::Colour background)
{
    double strongest = 1.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            strongest = std::max (strongest, contrast (picture.getPixelAt (x, y), background));
    return strongest;
}

/** True when the screen shows the picture the window paints of itself (nearly every pixel alike). */
bool showsItsOwnPicture (const juce::Image& screen, const juce::Image& painted)
{
    if (! screen.isValid() || ! painted.isValid())
        return false;
    const auto area = screen.getBounds().getIntersection (painted.getBounds());
    int alike = 0;
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto a = screen.getPixelAt (x, y), b = painted.getPixelAt (x, y);
            alike += std::abs (a.getRed() - b.getRed()) <= 12 && std::abs (a.getGreen() - b.getGreen()) <= 12 &&
                             std::abs (a.getBlue() - b.getBlue()) <= 12
                         ? 1
                         : 0;
        }
    return area.getWidth() > 20 && area.getHeight() > 20 && alike >= area.getWidth() * area.getHeight() * 9 / 10;
}

struct MenuLegibilityTest : ::testing::Test
{
    ScopedHome home;
    std::unique_ptr<OrvaneTessaroAudioProcessor> processor;
    std::unique_ptr<OrvaneTessaroAudioProcessorEditor> editor;

    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            GTEST_SKIP() << "no display: run under xvfb-run";
        // The face at its design size (100 %), where the menu text is drawn at its full size.
        const auto settingsFile = home.userFolder().getChildFile ("plugin.settings");
        settingsFile.getParentDirectory().createDirectory();
        settingsFile.replaceWithText ("<settings><gui size=\"5\"/></settings>");

        processor = std::make_unique<OrvaneTessaroAudioProcessor>();
        editor = std::make_unique<OrvaneTessaroAudioProcessorEditor> (*processor);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        ASSERT_TRUE (waitUntil ([this] { return editor->isShowing() && editor->getPeer() != nullptr; }));
    }

    void TearDown() override
    {
        if (editor == nullptr)
            return;
        juce::PopupMenu::dismissAllActiveMenus();
        waitUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; });
        processor->editorBeingDeleted (editor.get());
        editor->removeFromDesktop();
        editor.reset();
        processor.reset();
    }

    /** Opens a menu, waits until the screen shows it, and checks the contrast of every item; then closes it
        and waits until its owner (a combo box, when given) has heard so. The check runs as a message posted
        after the opening, so it also runs inside the modal loop of a menu shown synchronously. */
    void expectLegible (const char* name, const std::function<void()>& open, juce::ComboBox* owner = nullptr)
    {
        SCOPED_TRACE (name);
        // The pointer away from the menus, so that none of their items lights up under it; and the focus on
        // the editor, as a menu closes itself when no window of the process has it.
        juce::Desktop::setMousePosition (
            juce::Desktop::getInstance().getDisplays().getTotalBounds (true).getBottomRight() -
            juce::Point<int> (5, 5));
        editor->toFront (true);
        ASSERT_TRUE (waitUntil ([this] { return editor->getPeer()->isFocused(); })) << "the editor has the focus";

        bool checked = false;
        open();
        juce::MessageManager::callAsync (
            [name, &checked]
            {
                checkOpenMenu (name);
                juce::PopupMenu::dismissAllActiveMenus();
                checked = true;
            });
        ASSERT_TRUE (waitUntil (
            [&checked, owner]
            {
                return checked && juce::Component::getCurrentlyModalComponent() == nullptr &&
                       (owner == nullptr || ! owner->isPopupActive());
            }));
    }

    static void checkOpenMenu (const char* name)
    {
        const auto shown = waitUntilShown();
        ASSERT_TRUE (shown.screen.isValid()) << "the screen shows the menu";
        expectReadableRows (name, shown);
    }

    /** The open menu's window and what the screen shows of it, at its pixels per unit. */
    struct ShownMenu
    {
        juce::Component* menu = nullptr;
        juce::Image screen;
        float scale = 1.0f;
    };

    /** The open menu once the screen shows the picture it paints of itself; an invalid screen when it never
        does. */
    static ShownMenu waitUntilShown()
    {
        ShownMenu shown;
        const bool ok = waitFor (
            [&shown]
            {
                shown.menu = juce::Component::getCurrentlyModalComponent();
                if (shown.menu == nullptr || shown.menu->getPeer() == nullptr || shown.menu->getWidth() <= 0)
                    return false;
                shown.screen = ScreenCapture::of (*shown.menu->getPeer());
                if (! shown.screen.isValid())
                    return false;
                shown.scale = (float) shown.screen.getWidth() / (float) shown.menu->getWidth();
                shown.menu->repaint();
                return showsItsOwnPicture (shown.screen, shown.menu->createComponentSnapshot (
                                                             shown.menu->getLocalBounds(), true, shown.scale));
            });
        if (! ok)
            shown.screen = {};
        return shown;
    }

    /** The menu's ground is the translucent look over the face, and each row's text stands out from it. */
    static void expectReadableRows (const char* name, const ShownMenu& shown)
    {
        const auto& screen = shown.screen;
        const auto expected = DefaultLookAndFeel::faceColour().overlaidWith (juce::Colour (0xa6000000));
        const auto ground = commonest (screen, screen.getBounds());
        EXPECT_LE (std::abs (ground.getRed() - expected.getRed()) + std::abs (ground.getGreen() - expected.getGreen()) +
                       std::abs (ground.getBlue() - expected.getBlue()),
                   6)
            << ground.toString() << " instead of " << expected.toString();

        // Rows span the window's width: keep to the inside of the menu's outline, 4 units in.
        const auto inside = screen.getBounds().reduced (juce::roundToInt (6.0f * shown.scale));
        int rows = 0;
        for (auto* item : shown.menu->getChildren())
        {
            const auto row =
                (item->getBounds().toFloat() * shown.scale).toNearestInt().reduced (1).getIntersection (inside);
            if (! item->isVisible() || row.getHeight() < 10)
                continue;
            const auto background = commonest (screen, row);
            const double ratio = strongestContrast (screen, row, background);
            EXPECT_GE (ratio, 2.5) << "row " << rows << " at " << row.toString() << " on " << background.toString();
            std::cout << name << " row " << rows << ": contrast " << ratio << ":1\n";
            ++rows;
        }
        EXPECT_GT (rows, 1);
    }
};
} // namespace

TEST_F (MenuLegibilityTest, EveryMenuOfTheFaceIsReadableWithoutTranslucentWindows)
{
    if (juce::Desktop::canUseSemiTransparentWindows())
        GTEST_SKIP() << "this desktop composites translucent windows";

    auto& face = editor->mainPanel;
    expectLegible ("animation", [&] { face.animationButton.triggerClick(); });
    expectLegible (
        "size", [&] { face.resizeRequest(); }, &editor->sizeCombo);
    for (auto [name, selector] : { std::pair { "reverb type", face.spacePanel.reverbSelector.get() },
                                   std::pair { "delay type", face.spacePanel.delaySelector.get() },
                                   std::pair { "gain type", face.gainPanel.typeSelector.get() } })
        expectLegible (
            name, [box = &selector->comboBox] { box->showPopup(); }, &selector->comboBox);
    expectLegible ("save", [&] { face.presetBar.saveButton.triggerClick(); }); // a modal loop of its own
}
