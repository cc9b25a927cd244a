// Compares a picture of the bundle's editor window with the same face painted headless in this process,
// control by control (see HostedEditorPictureShowsTheFaceWithItsControls):
//   tessaro_face_pictures <window.png>
// prints one line per control that must be on the face, "required <1 when found, else 0> <name>", then one
// line per control found, "control <pixels differing from the face painted without its controls>
// <pixels differing from the painted face> <pixels of its area> <name>", fields separated by tabs. The
// hosted window tests, which load the bundle through JUCE's hosting, run this program rather than linking
// the product beside their own JUCE.
#include "core/PluginProcessor.h"
#include "editor/PluginEditor.h"
#include "panels/FacePicture.h"

#include <cstdio>

namespace
{
/** Feeds the meter the editor's ticks until it rests, as the window's has. */
void settleMeter (OrvaneTessaroAudioProcessorEditor& editor)
{
    auto& meter = editor.mainPanel.compressPanel.meter;
    for (int tick = 0; tick < 10000; ++tick)
    {
        const float level = meter.level, peak = meter.peak;
        editor.updateUI();
        if (meter.level == level && meter.peak == peak)
            break;
    }
}

void printComparison (OrvaneTessaroAudioProcessorEditor& editor, const juce::Image& window)
{
    const auto painted = editor.createComponentSnapshot (editor.getLocalBounds());
    const auto controls = face_picture::controlsOf (editor);
    juce::Image bare;
    {
        const face_picture::ControlsHidden hidden (controls);
        bare = editor.createComponentSnapshot (editor.getLocalBounds());
    }

    const juce::Component* required[] = { &editor.mainPanel.mixSlider, &editor.mainPanel.bypassButton,
                                          &editor.mainPanel.presetBar, &editor.mainPanel.compressPanel.meter };
    for (auto* r : required)
        std::printf ("required\t%d\t%s\n", face_picture::includes (controls, *r) ? 1 : 0, r->getName().toRawUTF8());

    for (const auto& c : controls)
        std::printf ("control\t%d\t%d\t%d\t%s\n", face_picture::pixelsDiffering (window, bare, c.area, 24),
                     face_picture::pixelsDiffering (window, painted, c.area, 24),
                     c.area.getWidth() * c.area.getHeight(), c.name.toRawUTF8());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <window.png>\n", argv[0]);
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto window = juce::ImageFileFormat::loadFrom (juce::File (juce::String (argv[1])));
    OrvaneTessaroAudioProcessor processor;
    int result = 0;
    {
        OrvaneTessaroAudioProcessorEditor editor (processor);
        if (window.isNull() || editor.getLocalBounds() != window.getBounds())
        {
            std::fprintf (stderr, "the window picture %s is missing or not the editor's size\n", argv[1]);
            result = 1;
        }
        else
        {
            settleMeter (editor);
            printComparison (editor, window);
        }
        processor.editorBeingDeleted (&editor);
    }
    return result;
}
