/*
 * Gives text buttons and popup menus fixed-height fonts from their own look-and-feels. Each resize
 * of a QELTextButton updates its font height, to half the button's height unless fontSize is set.
 */
#include "QELTextButton.h"

namespace juce
{
Font QELTextButtonLookAndFeel::getTextButtonFont (TextButton&, int)
{
    return Font (fontHeight);
}

QELTextButton::QELTextButton (const String& buttonName) : TextButton (buttonName)
{
    lookAndFeel.fontHeight = 32.0f;
    setLookAndFeel (&lookAndFeel);
}

QELTextButton::~QELTextButton()
{
    // This detaches the member look-and-feel before it is destroyed along with the button.
    setLookAndFeel (nullptr);
}

void QELTextButton::resized()
{
    // A 40-pixel-high button with fontSize -1 gets a font height of 20.
    lookAndFeel.fontHeight = fontSize == -1.0f ? (float) getHeight() * 0.5f : fontSize;
    TextButton::resized();
}
} // namespace juce

namespace QEL
{
juce::Font PopupMenuLookAndFeel::getPopupMenuFont()
{
    return juce::Font (fontHeight);
}
} // namespace QEL
