#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace greeltest
{
// Stands in for the desktop's file browser: an "xdg-open" first on PATH that writes each folder
// it is asked to show on a line of a log, and ends.
struct FileBrowserStub
{
    juce::File folder = juce::File::createTempFile ("file-browser-stub");
    juce::File log = folder.getChildFile ("shown.txt");
    juce::String oldPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});

    FileBrowserStub()
    {
        folder.createDirectory();
        const auto opener = folder.getChildFile ("xdg-open");
        opener.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log.getFullPathName() + "'\n", false, false, "\n");
        opener.setExecutePermission (true);
        setenv ("PATH", (folder.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    }

    ~FileBrowserStub()
    {
        setenv ("PATH", oldPath.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    juce::StringArray shown() const
    {
        juce::StringArray lines;
        lines.addLines (log.loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }
};

// Children of this process that have ended but were never waited for. The files under /proc
// say they are empty, so they are read as streams rather than by size.
inline int defunctChildren()
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator ("/proc"))
    {
        std::ifstream in (entry.path() / "stat");
        std::string stat;
        if (! std::getline (in, stat))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces, so read on from its closing bracket.
        std::istringstream fields (stat.substr (stat.rfind (')') + 1));
        std::string state;
        int parent = 0;
        if (fields >> state >> parent && state == "Z" && parent == (int) getpid())
            ++count;
    }
    return count;
}
} // namespace greeltest
