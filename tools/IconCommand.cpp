/*
 * Paints a square icon at the size given and writes it as PNG through writeOutput, to a file or to
 * standard output, returning writeOutput's code as the command's exit code.
 */
#include "standalone/MachineIcon.h"
#include "tools/Command.h"
#include "tools/Options.h"
#include "tools/OutputFile.h"

#include <memory>

namespace greel::cli
{
CommandRun iconCommand (CLI::App& app)
{
    struct IconOptions
    {
        long size = 256;
        std::string out;
    };
    // Shared so that the option variables, bound by reference at parse time, live on inside the
    // returned run.
    auto o = std::make_shared<IconOptions>();
    addWhole (app, "--size", o->size, 16, 1024, "width and height in pixels");
    addText (app, "--out", "FILE.png", o->out, "the PNG file to write, or - for standard output", fileToWrite, Need::required);

    return [o] (const Console& console)
    {
        const auto icon = paintMachineIcon ((int) o->size);
        return writeOutput (console, o->out, [&] (juce::OutputStream& out)
                            { return juce::PNGImageFormat().writeImageToStream (icon, out); });
    };
}
} // namespace greel::cli
