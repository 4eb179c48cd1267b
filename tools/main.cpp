#include "tools/Cli.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <new>

int main (int argc, char** argv)
{
    // A command that needs more memory than there is says so and fails, rather than aborting;
    // render names what was too big itself.
    try
    {
        juce::ScopedJuceInitialiser_GUI juce;
        return greel::cli::run (argc, argv, std::cout, std::cerr);
    }
    catch (const std::bad_alloc&)
    {
        std::cerr << "greel: not enough memory\n";
        return 1;
    }
}
