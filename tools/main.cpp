#include "tools/Cli.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    return greel::cli::run (argc, argv, std::cout, std::cerr);
}
