// The open editor as a host sees it: the built bundle loaded through JUCE's VST3 hosting, its
// editor in a real window on the display or under Xvfb. CPU is the whole process's (every thread:
// the message thread, JUCE's timer threads of host and plug-in), memory the process's resident
// set. Without a display every row is skipped.

#include "render/PluginHost.h"

#include <malloc.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#ifndef TESSARO_VST3_BUNDLE_PATH
#error "TESSARO_VST3_BUNDLE_PATH must name the built bundle"
#endif

namespace juce
{
// JUCE's own message loop step (the one MessageManager::runDispatchLoop repeats): on Linux it
// blocks in poll until an event, a posted message or a timer arrives.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
/** While alive, HOME points into a fresh temporary folder holding the plug-in's settings file with
    the given animation mode, so the bundle reads and writes its per-user files there. */
class BenchHome
{
public:
    explicit BenchHome (int animationMode)
    {
        base.getFile().createDirectory();
        if (const char* old = std::getenv ("HOME"))
            previous = old;
        ::setenv ("HOME", base.getFile().getFullPathName().toRawUTF8(), 1);

        juce::XmlElement settings ("settings");
        settings.createNewChildElement ("gui")->setAttribute ("enable_animations", animationMode);
        const auto folder = base.getFile().getChildFile (".config/Orvane/Orvane Tessaro");
        folder.createDirectory();
        settings.writeTo (folder.getChildFile ("plugin.settings"));
    }
    ~BenchHome()
    {
        if (previous.has_value())
            ::setenv ("HOME", previous->c_str(), 1);
        else
            ::unsetenv ("HOME");
        base.getFile().deleteRecursively();
    }

private:
    juce::TemporaryFile base;
    std::optional<std::string> previous;
};

// Without a window manager some atoms JUCE asks for do not exist; the default Xlib handler
// would end the process on the first BadAtom.
int ignoreXErrors (Display*, XErrorEvent*)
{
    return 0;
}

/** User and system CPU time of every thread of the process. */
double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + 1.0e-6 * (double) t.tv_usec; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

double residentMegabytes()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

/** One "Rss..." line of /proc/self/status in megabytes: RssAnon (memory the process holds) or
    RssFile (pages of mapped files, such as code and fonts, that the system may drop at will). */
double residentPartMegabytes (const std::string& part)
{
    std::ifstream status ("/proc/self/status");
    std::string key;
    double kilobytes = 0.0;
    while (status >> key)
    {
        if (key == part + ":")
        {
            status >> kilobytes;
            return kilobytes / 1024.0;
        }
        status.ignore (4096, '\n');
    }
    return 0.0;
}

/** Runs the message loop as a host's event loop does, blocking between events, for `seconds`. */
void runLikeAHost (double seconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + 1000.0 * seconds;
    auto timeUp = std::make_shared<bool> (false); // outlives this call if the loop ends first
    juce::Timer::callAfterDelay ((int) (1000.0 * seconds), [timeUp] { *timeUp = true; });
    while (! *timeUp && juce::Time::getMillisecondCounterHiRes() < end + 100.0)
        juce::dispatchNextMessageOnSystemQueue (false);
}

/** Like runLikeAHost, but wakes every 20 ms to read the resident set, for the peak of a short
    span; the loop's own cost is not measured. */
double peakOver (double seconds)
{
    double peak = residentMegabytes();
    const auto end = juce::Time::getMillisecondCounterHiRes() + 1000.0 * seconds;
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        peak = std::max (peak, residentMegabytes());
    }
    return peak;
}

/** Moves the pointer through `points` as a mouse would, letting the loop run 20 ms at each: the X
    server reports the moves to every window on the way (a warped pointer reaches only the window
    under it, not the plug-in's own window inside the host's). */
void movePointerThrough (const std::vector<juce::Point<int>>& points)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;
    for (const auto& at : points)
    {
        XTestFakeMotionEvent (display, -1, at.x, at.y, CurrentTime);
        XFlush (display);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    XCloseDisplay (display);
}

/** Puts the pointer in the screen's bottom-right corner, off an editor at the top-left one. */
void movePointerAway()
{
    const auto screen = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
    movePointerThrough ({ { screen.getRight() - 1, screen.getBottom() - 1 } });
}

bool haveDisplay (benchmark::State& state)
{
    XSetErrorHandler (ignoreXErrors);
    if (! juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return true;
    state.SkipWithError ("no display: run under xvfb-run");
    return false;
}

std::unique_ptr<juce::AudioPluginInstance> loadBundle (benchmark::State& state)
{
    juce::String error;
    // TESSARO_BENCH_BUNDLE names another build's bundle to compare with.
    const char* other = std::getenv ("TESSARO_BENCH_BUNDLE");
    const juce::File bundle (other != nullptr ? other : TESSARO_VST3_BUNDLE_PATH);
    const auto description = tessaro::render::PluginHost::describe (bundle, error);
    auto plugin = description.has_value() ? tessaro::render::PluginHost::instantiate (*description, 48000.0, 512, error)
                                          : nullptr;
    if (plugin == nullptr)
        state.SkipWithError (("loading the bundle failed: " + error).toRawUTF8());
    return plugin;
}

/** The hosted plug-in's editor in a window at (x, y). */
std::unique_ptr<juce::AudioProcessorEditor> openEditor (juce::AudioPluginInstance& plugin, int x, int y)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    if (editor == nullptr)
        return editor;
    editor->setTopLeftPosition (x, y);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);
    return editor;
}

/** Moves the pointer in steps from the editor's header to the middle of its EQ panel (the editor
    at the screen's top-left corner), as a hand does. */
void hoverOnePanel (const juce::Component& editor)
{
    const juce::Point<int> from { editor.getWidth() * 534 / 1300, 5 };
    const juce::Point<int> to { from.x, editor.getHeight() / 2 };
    std::vector<juce::Point<int>> path;
    for (int step = 0; step <= 10; ++step)
        path.push_back (from + (to - from) * step / 10);
    movePointerThrough (path);
}

/** Times any thread of the process went to sleep waiting (each is a wake-up later). */
double processWaits()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_nvcsw;
}

/** What the whole process did over `seconds` of the host's loop: the share of one core it used,
    and how often a thread of it woke up, per second. */
struct Activity
{
    double cpuShare = 0.0, wakesPerSecond = 0.0;
};

Activity activityOver (double seconds)
{
    const double cpuBefore = processCpuSeconds(), waitsBefore = processWaits();
    const auto wallBefore = juce::Time::getMillisecondCounterHiRes();
    runLikeAHost (seconds);
    const double wall = 1.0e-3 * (juce::Time::getMillisecondCounterHiRes() - wallBefore);
    return { (processCpuSeconds() - cpuBefore) / wall, (processWaits() - waitsBefore) / wall };
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

/** Process CPU (every thread) with the hosted editor open at its default size, 4 s after it
    opened (a strip's whole loop), less the same process with the plug-in loaded and its editor
    closed, as a share of one core: five rounds of 5 s closed then 5 s open, the median of each
    (idle_pct, open_pct) and of their differences (added_pct); likewise the wake-ups of the
    process's threads per second that opening adds (added_wakes), which a loaded machine does not
    blur as it does CPU time. Argument 0 animations Off, 1 On with
    nothing hovered (the default at rest), 2 Always On, 3 On with the pointer on one panel (one
    strip plays). No audio runs. */
void BM_EditorWindowIdleCpu (benchmark::State& state)
{
    constexpr int rounds = 5;
    constexpr double spanSeconds = 5.0;
    const int mode = (int) state.range (0);
    BenchHome home (mode == 3 ? 1 : mode);
    juce::ScopedJuceInitialiser_GUI juce;
    if (! haveDisplay (state))
        return;
    auto plugin = loadBundle (state);
    if (plugin == nullptr)
        return;

    for (auto _ : state)
    {
        std::vector<double> idle, open, added, addedWakes;
        for (int round = 0; round < rounds; ++round)
        {
            movePointerAway();
            runLikeAHost (1.0);
            const auto closed = activityOver (spanSeconds);
            idle.push_back (closed.cpuShare);

            auto editor = openEditor (*plugin, 0, 0);
            if (editor == nullptr)
            {
                state.SkipWithError ("the bundle made no editor");
                return;
            }
            if (editor->getScreenBounds().contains (juce::Desktop::getMousePosition()))
                state.SkipWithError ("the screen is too small to keep the pointer off the editor");
            runLikeAHost (1.0);
            if (mode == 3)
                hoverOnePanel (*editor);
            runLikeAHost (4.0); // the window's settling, and one whole loop of the strips that play

            const auto shown = activityOver (spanSeconds);
            open.push_back (shown.cpuShare);
            added.push_back (open.back() - idle.back());
            addedWakes.push_back (shown.wakesPerSecond - closed.wakesPerSecond);
            editor.reset();
        }
        state.SetIterationTime (2.0 * rounds * spanSeconds);
        state.counters["idle_pct"] = 100.0 * median (idle);
        state.counters["open_pct"] = 100.0 * median (open);
        state.counters["added_pct"] = 100.0 * median (added);
        state.counters["added_wakes"] = median (addedWakes);
    }
}
BENCHMARK (BM_EditorWindowIdleCpu)
    ->ArgName ("mode")
    ->Arg (0)
    ->Arg (1)
    ->Arg (2)
    ->Arg (3)
    ->Iterations (1)
    ->UseManualTime()
    ->Unit (benchmark::kSecond);

/** Resident-set growth of the process for the hosted editor, animations On: the peak over the
    first 2 s after it opened (open_peak_mb), at rest 7 s later with nothing hovered (rest_mb),
    the peak while the pointer rests 4 s on one panel, its strip playing (hover_peak_mb), then
    with a second instance's editor open too (second_mb, what the second adds), and what is still
    resident 7 s after both closed (after_close_mb), split into memory the process holds
    (after_close_anon_mb) and pages of the bundle's code and the fonts it read (after_close_file_mb,
    clean pages the system drops when it needs them). The plug-in instances exist before any count. */
void BM_EditorWindowMemory (benchmark::State& state)
{
    BenchHome home (1);
    juce::ScopedJuceInitialiser_GUI juce;
    if (! haveDisplay (state))
        return;
    auto first = loadBundle (state);
    auto second = loadBundle (state);
    if (first == nullptr || second == nullptr)
        return;

    for (auto _ : state)
    {
        constexpr double settleSeconds = 7.0;
        movePointerAway();
        runLikeAHost (1.0);
        // What loading the instances freed is given back first, so that the editor's own growth is
        // not hidden in memory the C library kept.
        malloc_trim (0);
        const double before = residentMegabytes();
        const double anonBefore = residentPartMegabytes ("RssAnon"), fileBefore = residentPartMegabytes ("RssFile");

        auto editor = openEditor (*first, 0, 0);
        if (editor == nullptr)
        {
            state.SkipWithError ("the bundle made no editor");
            return;
        }
        state.counters["open_peak_mb"] = peakOver (2.0) - before;
        runLikeAHost (settleSeconds);
        state.counters["rest_mb"] = residentMegabytes() - before;

        hoverOnePanel (*editor);
        state.counters["hover_peak_mb"] = peakOver (4.0) - before;
        movePointerAway();
        runLikeAHost (settleSeconds);

        const double oneOpen = residentMegabytes();
        auto other = openEditor (*second, 40, 40);
        movePointerAway();
        runLikeAHost (settleSeconds);
        state.counters["second_mb"] = residentMegabytes() - oneOpen;

        other.reset();
        editor.reset();
        runLikeAHost (settleSeconds);
        state.counters["after_close_mb"] = residentMegabytes() - before;
        state.counters["after_close_anon_mb"] = residentPartMegabytes ("RssAnon") - anonBefore;
        state.counters["after_close_file_mb"] = residentPartMegabytes ("RssFile") - fileBefore;
    }
}
BENCHMARK (BM_EditorWindowMemory)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace
