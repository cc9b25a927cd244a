#include "widgets/HeldKeys.h"

namespace QEL
{
#if JUCE_LINUX || JUCE_BSD
/** A connection of its own to the X server, through libX11 loaded at run time as JUCE loads it. */
struct HeldKeys::Connection
{
    using XDisplay = void;
    using XWindow = unsigned long;
    using OpenDisplay = XDisplay* (*) (const char*);
    using CloseDisplay = int (*) (XDisplay*);
    using DefaultRootWindow = XWindow (*) (XDisplay*);
    using QueryPointer = int (*) (XDisplay*, XWindow, XWindow*, XWindow*, int*, int*, int*, int*, unsigned int*);

    static constexpr unsigned int shiftMask = 1u << 0, controlMask = 1u << 2, mod1Mask = 1u << 3;

    /** Opens the display named by DISPLAY; `display` stays null when there is none. */
    Connection()
    {
        if (! library.open ("libX11.so.6"))
            return;
        closeDisplay = (CloseDisplay) library.getFunction ("XCloseDisplay");
        defaultRootWindow = (DefaultRootWindow) library.getFunction ("XDefaultRootWindow");
        queryPointer = (QueryPointer) library.getFunction ("XQueryPointer");
        auto openDisplay = (OpenDisplay) library.getFunction ("XOpenDisplay");
        if (openDisplay != nullptr && closeDisplay != nullptr && defaultRootWindow != nullptr &&
            queryPointer != nullptr)
            display = openDisplay (nullptr);
    }

    ~Connection()
    {
        if (display != nullptr)
            closeDisplay (display);
    }

    /** The server could be reached. */
    bool opened() const noexcept { return display != nullptr; }

    /** The keyboard's modifiers as the server has them now, whichever window has the keyboard. */
    juce::ModifierKeys keys() const
    {
        XWindow root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int mask = 0;
        queryPointer (display, defaultRootWindow (display), &root, &child, &rootX, &rootY, &x, &y, &mask);
        int flags = 0;
        if ((mask & shiftMask) != 0)
            flags |= juce::ModifierKeys::shiftModifier;
        if ((mask & controlMask) != 0)
            flags |= juce::ModifierKeys::ctrlModifier;
        if ((mask & mod1Mask) != 0)
            flags |= juce::ModifierKeys::altModifier;
        return juce::ModifierKeys (flags);
    }

    juce::DynamicLibrary library;
    CloseDisplay closeDisplay = nullptr;
    DefaultRootWindow defaultRootWindow = nullptr;
    QueryPointer queryPointer = nullptr;
    XDisplay* display = nullptr;
};
#else
struct HeldKeys::Connection
{
    bool opened() const noexcept { return true; }

    juce::ModifierKeys keys() const { return juce::ModifierKeys::getCurrentModifiersRealtime().withoutMouseButtons(); }
};
#endif

HeldKeys::HeldKeys() = default;

HeldKeys::~HeldKeys() = default;

std::optional<juce::ModifierKeys> HeldKeys::now()
{
    if (unavailable)
        return std::nullopt;
    if (connection == nullptr)
        connection = std::make_unique<Connection>();
    if (! connection->opened())
    {
        unavailable = true; // no display to ask: mouse and key events alone tell the keys
        connection.reset();
        return std::nullopt;
    }
    return connection->keys();
}
} // namespace QEL
