#include "editor/PluginEditor.h"
#include "family/ScalingEditor.h"
#include "processor/PluginProcessor.h"
#include "tools/Callouts.h"
#include "tools/Command.h"
#include "tools/MachineOptions.h"
#include "tools/Options.h"
#include "tools/OutputFile.h"
#include "tools/ScreenScene.h"

#include <memory>

namespace greel::cli
{
namespace
{
struct SnapshotOptions
{
    MachineOptions machine;
    SceneOptions scene;
    double scale = 1.0;
    std::string annotate, crop, out;
};

std::string checkCallouts (const std::string& text)
{
    std::string problem;
    readCallouts (text, problem);
    return problem;
}

std::string checkCrop (const std::string& text)
{
    float area[4];
    return readNumbers (text, 4, area) ? std::string() : "'" + text + "' is not X,Y,W,H";
}

// The effect menu is placed within the screen it opens on. Without a display (no X server)
// there is none, so a stand-in the size of the picture takes its place: the menu is drawn inside
// the frame either way.
void standInScreen (juce::Rectangle<int> area)
{
    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
    if (! displays.displays.isEmpty())
        return;
    juce::Displays::Display screen;
    screen.totalArea = screen.userArea = area;
    screen.isMain = true;
    displays.displays.add (screen);
}

// Draws the screen as the options set it up; returns the problem, or an empty string.
std::string takePicture (const SnapshotOptions& o, juce::Image& image)
{
    GreelAudioProcessor machine;
    if (auto problem = o.machine.applyTo (machine); ! problem.empty())
        return problem;
    // Nothing plays here, so show what the audio thread would publish for these parameters.
    machine.shownSync.store (machine.apvts.getRawParameterValue ("sync")->load() > 0.5f);
    machine.shownTempo.store (machine.apvts.getRawParameterValue ("tempo")->load());

    auto content = std::make_unique<GreelAudioProcessorEditor> (machine);
    auto& editor = *content;
    editor.stopTimer(); // the picture is of one moment: no ripples fade, nothing repaints behind it
    family::ScalingEditor frame (machine, std::move (content));
    // The frame stores its scale when it goes; give it back the size it opened at, so a
    // snapshot never changes the size the user's windows open with.
    const auto openedSize = frame.getBounds();

    if (auto problem = setUpScene (o.scene, editor); ! problem.empty())
        return problem;
    const auto scale = (float) o.scale;
    frame.setSize (juce::roundToInt ((float) editor.getWidth() * scale), juce::roundToInt ((float) editor.getHeight() * scale));
    if (! o.scene.menu.empty())
    {
        standInScreen (frame.getScreenBounds());
        openEffectMenu (o.scene, editor, frame, scale);
    }

    image = frame.createComponentSnapshot (frame.getLocalBounds(), true, 1.0f);
    if (! o.scene.menu.empty())
    {
        // The menu window goes on the message loop; let it go while the frame it sits in lives.
        juce::PopupMenu::dismissAllActiveMenus();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    editor.setBrowserOpen (false);
    frame.setBounds (openedSize);

    std::string problem;
    drawCallouts (image, readCallouts (o.annotate, problem), scale);
    if (! o.crop.empty())
    {
        float crop[4] = {};
        readNumbers (o.crop, 4, crop);
        const auto area = juce::Rectangle<float> (crop[0], crop[1], crop[2], crop[3]) * scale;
        const auto clipped = area.toNearestInt().getIntersection (image.getBounds());
        if (clipped.isEmpty())
            return "--crop lies outside the picture";
        image = image.getClippedImage (clipped).createCopy();
    }
    return {};
}
} // namespace

CommandRun snapshotCommand (CLI::App& app)
{
    auto o = std::make_shared<SnapshotOptions>();
    o->machine.addTo (app);
    o->scene.addTo (app);
    addNumber (app, "--scale", o->scale, 0.7, 2.5, "the window's scale");
    addText (app, "--annotate", "PLACES", o->annotate,
             "numbered markers at places of the screen, such as play,tempo,cell:1:4/n (below)", checkCallouts);
    footer (app, calloutGuide());
    addText (app, "--crop", "X,Y,W,H", o->crop, "only this part (base coordinates)", checkCrop);
    addText (app, "--out", "FILE.png", o->out, "the PNG file to write, or - for standard output", fileToWrite, Need::required);

    return [o] (const Console& console)
    {
        juce::Image image;
        if (auto problem = takePicture (*o, image); ! problem.empty())
            return console.refuse (problem);
        if (const int code = writeOutput (console, o->out, [&] (juce::OutputStream& out)
                                          { return juce::PNGImageFormat().writeImageToStream (image, out); });
            code != 0)
            return code;
        console.print ("%s: %d x %d\n", o->out.c_str(), image.getWidth(), image.getHeight());
        return 0;
    };
}
} // namespace greel::cli
