#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

class GreelAudioProcessorEditor;

namespace CLI
{
class App;
} // namespace CLI

namespace greel::cli
{
// The moment a picture shows, set up through the editor's own handlers (see addTo for the options).
struct SceneOptions
{
    long step = -1, bar = 0, select = -1;
    bool browser = false;
    std::string browse, browseSelect, hover, press, fileOver, menu;
    std::vector<std::string> dragTo;

    void addTo (CLI::App& app);
};

// Puts the editor into that moment. Returns the first problem, or an empty string.
std::string setUpScene (const SceneOptions& scene, GreelAudioProcessorEditor& editor);

// --menu ROW,STEP: the effect menu as a right-click on that cell opens it, shown inside
// `frame` (scaled by `scale`) so that it is part of the picture.
void openEffectMenu (const SceneOptions& scene, GreelAudioProcessorEditor& editor, juce::Component& frame, float scale);

// "X,Y" or "X,Y,W,H": numbers separated by commas; false unless exactly `count` of them.
bool readNumbers (const std::string& text, int count, float* out);
} // namespace greel::cli
