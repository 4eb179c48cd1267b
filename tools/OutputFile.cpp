#include "tools/OutputFile.h"

namespace greel::cli
{
std::string writeFileSafely (const std::string& path, const std::function<bool (const juce::File& temporary)>& write)
{
    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    juce::TemporaryFile temporary (target); // deleted when it goes, unless renamed into place
    if (! write (temporary.getFile()) || ! temporary.getFile().existsAsFile())
        return "cannot write '" + path + "'";
    if (! temporary.overwriteTargetFileWithTemporary())
        return "cannot put the new file in place of '" + path + "'";
    return {};
}

std::string writeStreamSafely (const std::string& path, const std::function<bool (juce::OutputStream&)>& write)
{
    return writeFileSafely (path,
                            [&] (const juce::File& temporary)
                            {
                                juce::FileOutputStream out (temporary);
                                if (! out.openedOk() || ! write (out))
                                    return false;
                                out.flush();
                                return out.getStatus().wasOk();
                            });
}
} // namespace greel::cli
