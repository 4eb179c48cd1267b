#pragma once

#include "tools/Args.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

class GreelAudioProcessorEditor;

namespace greel::cli
{
// Puts the screen into the moment a picture shows, through the editor's own handlers:
//   --select T           the selected track
//   --browse DIR         the sample browser open on DIR   --browse-select NAME  a file picked in it
//   --hover X,Y          the mouse resting there (base coordinates)
//   --press X,Y          a button held down there, on whatever lies under it; every
//   --drag-to X,Y        then moves the held button there, in order
//   --file-over X,Y      a file from outside being dragged over that point
// Returns the first problem, or an empty string.
std::string setUpScene (const Args& args, GreelAudioProcessorEditor& editor);

// --menu ROW,STEP: the effect menu as a right-click on that cell opens it, shown inside
// `frame` (scaled by `scale`) so that it is part of the picture.
std::string openEffectMenu (const Args& args, GreelAudioProcessorEditor& editor, juce::Component& frame, float scale);

// "X,Y" or "X,Y,W,H": numbers separated by commas; false unless exactly `count` of them.
bool readNumbers (const std::string& text, int count, float* out);

// One line per option, for the usage text.
extern const char* const sceneOptionsHelp;
} // namespace greel::cli
