#include "tools/Commands.h"

#include <juce_events/juce_events.h>

#include <cstring>
#include <iostream>

namespace
{
struct Command
{
    const char* name;
    int (*run) (int, char**);
    const char* help;
};

const Command commands[] = {
    { "params", greel::cli::paramsCommand, "params [--json]                     the 73 parameters in host order" },
    { "grow", greel::cli::growCommand, "grow --track T --bar B --length L --greels G --cells v0,...,v15" },
    { "hits", greel::cli::hitsCommand, "hits --length L --greels G --steps N [--pattern HEX256]" },
    { "render", greel::cli::renderCommand, "render [machine options] [--bars N | --seconds S] [--rate 44100] [--block 512] --out FILE.wav" },
    { "midi", greel::cli::midiCommand, "midi [machine options] [--bars 4] --out FILE.mid" },
    { "analyse", greel::cli::analyseCommand, "analyse FILE [--json]               slices and track assignment of a recording" },
    { "state", greel::cli::stateCommand, "state --out FILE [--state F --set id=v --pattern H --effects H --sample T=F] | --in FILE --dump" },
    { "snapshot", greel::cli::snapshotCommand, "snapshot [machine options] [screen options] [--browser] [--scale S] [--annotate PLACES] [--crop X,Y,W,H] --out FILE.png" },
    { "icon", greel::cli::iconCommand, "icon [--size 256] --out FILE.png       the standalone program's icon" },
    { "hit", greel::cli::hitCommand, "hit --track T --voice V [--velocity --tune --decay --tone --level --pan --seed --rate --seconds] --out FILE.wav" },
};

int usage()
{
    std::cerr << "usage: greel <command> [options]\n";
    for (const auto& c : commands)
        std::cerr << "  greel " << c.help << "\n";
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
        return usage();
    juce::ScopedJuceInitialiser_GUI juce;
    for (const auto& c : commands)
        if (std::strcmp (argv[1], c.name) == 0)
            return c.run (argc, argv);
    return usage();
}
