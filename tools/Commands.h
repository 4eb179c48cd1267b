#pragma once

// Each subcommand of the greel tool reads its own options from argv[2] onwards.
namespace greel::cli
{
int paramsCommand (int argc, char** argv);
int growCommand (int argc, char** argv);
int hitsCommand (int argc, char** argv);
int renderCommand (int argc, char** argv);
int midiCommand (int argc, char** argv);
int analyseCommand (int argc, char** argv);
int stateCommand (int argc, char** argv);
int hitCommand (int argc, char** argv);
int snapshotCommand (int argc, char** argv);
int iconCommand (int argc, char** argv);
} // namespace greel::cli
