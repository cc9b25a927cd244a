#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

namespace QEL
{
/** The modifier keys held now, asked of the window system itself, so that a key pressed or released while
    another window has the keyboard is seen too. On X11 the server is asked (JUCE's realtime query reads
    only the mouse buttons there); elsewhere JUCE's realtime modifiers answer. Message thread only. */
class HeldKeys
{
public:
    HeldKeys();
    /** Closes the connection to the window system, when one was opened. */
    ~HeldKeys();

    /** Shift, Ctrl and Alt as held now; nothing when the window system cannot tell. */
    std::optional<juce::ModifierKeys> now();

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
    bool unavailable = false;

    JUCE_DECLARE_NON_COPYABLE (HeldKeys)
};
} // namespace QEL
