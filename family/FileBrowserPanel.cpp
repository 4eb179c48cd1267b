/*
 * Shows a side panel of clickable place shortcuts, a parent-folder row and a file tree, and
 * reports sounds through the owner's callbacks. A DirectoryContentsList fills the tree from a
 * background TimeSliceThread, and showFolder is the single way to point it at a new folder. Clicks
 * are hit-tested in mouseDown with the same geometry helpers that paint draws with, and hover only
 * drives the highlighting. While drives holds entries, the tree is hidden and one row per drive is
 * drawn in its place. A selection or single click on a file goes to onHear, and a double click
 * goes to onGive.
 */
#include "family/FileBrowserPanel.h"
#include "family/SmallFont.h"

namespace family
{
namespace
{
// A click reports both a selection change and the click itself; within this time the
// second report is the same click.
constexpr juce::uint32 sameClickMs = 120;

// A clickable shortcut: its label and top-left corner in panel coordinates; placeArea gives every
// one the same 74 by 16 box.
struct Place
{
    const char* label;
    float x, y;
};

// The order is load-bearing: placeFolder maps indices 0 to 4 to folders, and drivesPlace must be
// the index of DRIVES.
constexpr Place places[] = {
    { "HOME", 14.0f, 40.0f },  { "DESKTOP", 92.0f, 40.0f },   { "DOWNLOADS", 170.0f, 40.0f },
    { "MUSIC", 14.0f, 58.0f }, { "DOCUMENTS", 92.0f, 58.0f }, { "DRIVES", 170.0f, 58.0f },
};

juce::Rectangle<float> placeArea (const Place& place)
{
    return { place.x, place.y, 74.0f, 16.0f };
}

constexpr int drivesPlace = 5;

// What DRIVES shows: the folder where the system mounts removable drives, or, where the drives
// are roots of their own (Windows), the drives themselves.
juce::Array<juce::File> drivePlaces()
{
   #if JUCE_WINDOWS
    juce::Array<juce::File> roots;
    juce::File::findFileSystemRoots (roots);
    return roots;
   #elif JUCE_MAC
    return { juce::File ("/Volumes") };
   #else
    const auto user = juce::SystemStats::getLogonName();

    // The first of these that is a directory wins, per-user mount folders before shared ones; if
    // none exists the result is empty and showDrives leaves the view unchanged.
    for (const auto& path : { "/run/media/" + user, "/media/" + user, juce::String ("/media"), juce::String ("/mnt") })
        if (juce::File (path).isDirectory())
            return { juce::File (path) };

    return {};
   #endif
}

// Only called for indices 0 to 4, because mouseDown routes drivesPlace to showDrives first; index
// 4 reaches the default case.
juce::File placeFolder (int index)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    switch (index)
    {
        case 0: return home;
        case 1: return juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
        // Not a special location, so it may not exist; mouseDown opens it only when isDirectory
        // holds.
        case 2: return home.getChildFile ("Downloads");
        case 3: return juce::File::getSpecialLocation (juce::File::userMusicDirectory);
        default: return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    }
}

// The drives' rows take the tree's place, one row per drive.
constexpr float driveRowTop = 98.0f, driveRowHeight = 22.0f;

// Row i starts at 98 + 22 * i, so row 2 spans y 142 to 164; 98 is also the tree's top in resized,
// which puts the rows where the tree was.
juce::Rectangle<float> driveRow (int index, float w)
{
    return { 14.0f, driveRowTop + (float) index * driveRowHeight, w - 28.0f, driveRowHeight };
}

// A 24 by 24 box whose right edge is 10 px from the panel's right edge; it encloses the cross that
// paint draws from w - 26 to w - 18.
bool inCloseCross (juce::Point<float> p, float w)
{
    return p.x >= w - 34.0f && p.x <= w - 10.0f && p.y >= 8.0f && p.y <= 32.0f;
}

// Matches the parent row that paint draws at y 78 with height 18, inset 14 px on each side.
bool inParentRow (juce::Point<float> p, float w)
{
    return p.x >= 14.0f && p.x <= w - 14.0f && p.y >= 78.0f && p.y <= 96.0f;
}

juce::Colour white (juce::uint8 alpha)
{
    return juce::Colours::white.withAlpha (alpha);
}
} // namespace

// The thread must run before showFolder, because the list scans on it; if the home folder is
// missing, the tree stays empty until a place is clicked.
FileBrowserPanel::FileBrowserPanel()
{
    thread.startThread (juce::Thread::Priority::background);
    list.setIgnoresHiddenFiles (true);

    tree.setLookAndFeel (&look);
    tree.setItemHeight (22);
    tree.setIndentSize (14);
    tree.setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, juce::Colours::transparentBlack);
    tree.setDragAndDropDescription ("greelfile");
    tree.addListener (this);
    addAndMakeVisible (tree);

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    if (home.isDirectory())
        showFolder (home);
}

// The listener is removed and the scanning thread stopped (waiting up to 500 ms) before members
// such as list and tree are destroyed.
FileBrowserPanel::~FileBrowserPanel()
{
    tree.removeListener (this);
    thread.stopThread (500);
}

// Clearing drives brings the tree back and makes paint show the folder name again; refresh starts
// a fresh scan on the background thread.
void FileBrowserPanel::showFolder (const juce::File& folder)
{
    drives.clear();
    tree.setVisible (true);
    list.setDirectory (folder, true, true);
    list.refresh();
    repaint();
}

void FileBrowserPanel::resized()
{
    // The bottom 40 px are left free for the hint that paint draws at getHeight() - 36.
    tree.setBounds (6, 98, getWidth() - 10, getHeight() - 138);
}

void FileBrowserPanel::mouseMove (const juce::MouseEvent& e)
{
    hover = e.position;
    repaint();
}

void FileBrowserPanel::mouseExit (const juce::MouseEvent&)
{
    // An off-panel point, so no area counts as hovered.
    hover = { -100.0f, -100.0f };
    repaint();
}

// Tested in the order close cross, parent row, drive rows, places; the first hit handles the click
// and returns.
void FileBrowserPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto w = (float) getWidth();

    if (inCloseCross (e.position, w))
    {
        if (onClose)
            onClose();
        return;
    }

    if (inParentRow (e.position, w))
    {
        const auto parent = list.getDirectory().getParentDirectory();
        // The parent row does nothing while the drive rows are showing.
        if (drives.isEmpty() && parent.isDirectory())
            showFolder (parent);
        return;
    }

    for (int i = 0; i < drives.size(); ++i)
    {
        if (driveRow (i, w).contains (e.position))
        {
            if (drives[i].isDirectory())
                showFolder (drives[i]);
            return;
        }
    }

    for (int i = 0; i < (int) std::size (places); ++i)
    {
        if (placeArea (places[i]).contains (e.position))
        {
            if (i == drivesPlace)
                showDrives();
            else if (const auto folder = placeFolder (i); folder.isDirectory())
                showFolder (folder);
            return;
        }
    }
}

// A single result, such as one mount folder, opens directly as a folder; several results become
// rows; none leaves the panel as it was.
void FileBrowserPanel::showDrives()
{
    const auto found = drivePlaces();

    if (found.size() == 1)
    {
        if (found[0].isDirectory())
            showFolder (found[0]);
        return;
    }
    if (found.isEmpty())
        return;

    drives = found;
    tree.setVisible (false);
    repaint();
}

// Arrow keys change the selection too, so this is what plays a file under keyboard navigation;
// folders are ignored, and the time is recorded so fileClicked can drop its report of the same
// click.
void FileBrowserPanel::selectionChanged()
{
    const auto file = tree.getSelectedFile (0);

    if (file.existsAsFile() && onHear)
    {
        lastHeard = file;
        // Stored as int and cast back to uint32 in fileClicked, so the unsigned difference there
        // stays correct even when the counter wraps.
        lastHeardTime = (int) juce::Time::getMillisecondCounter();
        onHear (file);
    }
}

void FileBrowserPanel::fileClicked (const juce::File& file, const juce::MouseEvent&)
{
    if (file.existsAsFile() && onHear)
    {
        const auto now = juce::Time::getMillisecondCounter();
        // For example, a selection at 1000 ms followed by a click report on the same path at 1050
        // ms gives 50 < 120, so it is skipped; a later click at 1200 ms gives 200 and plays the
        // file again.
        const auto sameClick = file.getFullPathName().equalsIgnoreCase (lastHeard.getFullPathName())
                               && now - (juce::uint32) lastHeardTime < sameClickMs;

        if (! sameClick)
        {
            lastHeard = file;
            lastHeardTime = (int) now;
            onHear (file);
        }
    }

    // Keys then move through the list; only a list on screen can take them.
    if (tree.isShowing())
        tree.grabKeyboardFocus();
}

// A folder opens in place, and a file is handed to onGive.
void FileBrowserPanel::fileDoubleClicked (const juce::File& file)
{
    if (file.isDirectory())
        showFolder (file);
    else if (file.existsAsFile() && onGive)
        onGive (file);
}

void FileBrowserPanel::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.fillAll (juce::Colour (0xFF0E0E0E));
    g.setColour (white (0x12));
    g.fillRect (0.0f, 0.0f, 1.0f, h);

    g.setFont (smallFont (10.0f, 0.3f));
    g.setColour (white (0x66));
    g.drawText (title, 14, 18, 120, 14, juce::Justification::centredLeft, false);

    g.setColour (white (inCloseCross (hover, w) ? 0xF2 : 0x73));
    g.drawLine (w - 26.0f, 16.0f, w - 18.0f, 24.0f, 1.2f);
    g.drawLine (w - 26.0f, 24.0f, w - 18.0f, 16.0f, 1.2f);

    g.setFont (smallFont (8.5f, 0.12f));
    for (const auto& place : places)
    {
        const auto area = placeArea (place);
        g.setColour (white (area.contains (hover) ? 0xF2 : 0x6B));
        g.drawText (place.label, area, juce::Justification::centredLeft, false);
    }

    // Root folders can have an empty file name, so "/" is shown in that case.
    const auto folderName = drives.isEmpty() ? list.getDirectory().getFileName() : juce::String ("DRIVES");
    const auto upArrow = juce::String::charToString ((juce::juce_wchar) 0x2191);
    g.setColour (white (inParentRow (hover, w) ? 0xF2 : 0x73));
    g.drawText (upArrow + "  " + (folderName.isEmpty() ? juce::String ("/") : folderName),
                juce::Rectangle<float> (14.0f, 78.0f, w - 28.0f, 18.0f), juce::Justification::centredLeft, false);

    for (int i = 0; i < drives.size(); ++i)
    {
        const auto row = driveRow (i, w);
        g.setColour (white (row.contains (hover) ? 0xF2 : 0xB3));
        g.drawText (drives[i].getFullPathName(), row, juce::Justification::centredLeft, false);
    }

    g.setFont (smallFont (9.0f, 0.12f));
    g.setColour (white (0x47));
    // The hint wraps onto at most two lines inside the 40 px strip below the tree.
    g.drawFittedText (hint, 14, getHeight() - 36, getWidth() - 28, 26, juce::Justification::centredLeft, 2, 1.0f);
}
} // namespace family
