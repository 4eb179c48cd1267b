#include "standalone/MachineIcon.h"
#include "tools/Args.h"
#include "tools/Commands.h"

#include <cstdio>

namespace greel::cli
{
int iconCommand (int argc, char** argv)
{
    Args args (argc, argv, 2, {});
    if (! args.has ("out"))
        return usageError ("icon needs --out FILE.png");
    const long size = args.integer ("size", 256);
    if (! args.error().empty())
        return usageError (args.error());
    if (size < 16 || size > 1024)
        return usageError ("--size must lie in 16 .. 1024");

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (args.get ("out"));
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (! out.openedOk() || ! png.writeImageToStream (paintMachineIcon ((int) size), out))
    {
        std::fprintf (stderr, "greel icon: cannot write %s\n", args.get ("out").c_str());
        return 1;
    }
    return 0;
}
} // namespace greel::cli
