#include "pattern/MidiBeatFile.h"

#if ! JUCE_WINDOWS
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace greel
{
namespace
{
// A shared temporary folder lets anyone plant "Greel beat.mid" as a link to another file; the
// beat is therefore written inside a folder that belongs to this user alone.
juce::File privateFolder (const juce::File& temp)
{
#if JUCE_WINDOWS
    return temp; // the temporary folder is already the user's own
#else
    const auto folder = temp.getChildFile ("greel-" + juce::String ((int) getuid()));
    const auto path = folder.getFullPathName().toRawUTF8();
    ::mkdir (path, 0700);
    struct stat info {};
    const bool safe = ::lstat (path, &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == getuid()
                      && (info.st_mode & 077) == 0;
    if (safe)
        return folder;

    // Someone else holds that name: take a fresh folder nobody else can know in advance.
    juce::String pattern = temp.getChildFile ("greel-XXXXXX").getFullPathName();
    juce::HeapBlock<char> buffer ((size_t) pattern.getNumBytesAsUTF8() + 1, true);
    pattern.copyToUTF8 (buffer.get(), pattern.getNumBytesAsUTF8() + 1);
    if (::mkdtemp (buffer.get()) != nullptr)
        return juce::File (juce::String::fromUTF8 (buffer.get()));
    return {};
#endif
}
} // namespace

juce::File writeMidiBeat (const juce::MidiFile& beat, const juce::File& temp)
{
    const auto folder = privateFolder (temp);
    if (folder == juce::File())
        return {};
    auto file = folder.getChildFile ("Greel beat.mid");
    file.deleteFile();
    juce::FileOutputStream out (file, 32768);
    if (out.openedOk())
        beat.writeTo (out);
    return file;
}
} // namespace greel
