/*
 * Drives the file browser panel through a temporary "Sounds" folder that mixes audio files, a text
 * file, hidden entries and a subfolder. The fixture records the panel's onHear, onGive and onClose
 * callbacks and then shows the folder. Listing is asynchronous, so every folder change is followed
 * by a wait for the rows. Clicks go straight to the tree's viewed component, or to the panel for
 * its header areas, and key presses go to the tree. The tests check what is listed, what one or
 * two clicks do, and where the header clicks lead.
 */
#include "KitTestSupport.h"
#include "family/FileBrowserPanel.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class FileBrowserPanelTest : public ::testing::Test
{
protected:
    // temp is declared before sounds because sounds' initializer reads temp.folder, and members
    // are built in the order they are declared.
    kittest::TempFolder temp;
    juce::File sounds = temp.folder.getChildFile ("Sounds");
    std::unique_ptr<family::FileBrowserPanel> panel;
    std::vector<juce::File> heard, given;
    int closes = 0;

    void SetUp() override
    {
        sounds.createDirectory();
        // The set covers a lower-case and an upper-case audio extension, a non-audio file, a
        // hidden file, a nested file and a file inside a hidden folder.
        for (auto* name : { "kick.wav", "snare.AIFF", "notes.txt", ".hidden.wav", "Sub/deep.wav", ".secret/x.wav" })
        {
            // The parent is created first so that the nested names can be written.
            sounds.getChildFile (name).getParentDirectory().createDirectory();
            sounds.getChildFile (name).replaceWithText ("x");
        }

        panel = std::make_unique<family::FileBrowserPanel>();
        panel->setSize (250, 520);
        panel->onHear = [this] (const juce::File& f) { heard.push_back (f); };
        panel->onGive = [this] (const juce::File& f) { given.push_back (f); };
        panel->onClose = [this] { ++closes; };
        // Showing the folder and waiting here means every test starts with the rows already in
        // place.
        show (sounds);
    }

    juce::File folder() const { return panel->list.getDirectory(); }

    // Goes to a folder and waits until its rows are in the tree.
    void show (const juce::File& where)
    {
        panel->showFolder (where);
        waitForRows();
    }

    void waitForRows()
    {
        // The row count can match before the viewed component holds its row components, so the
        // wait also asks for up to ten of them, since clickRow positions its clicks on those rows.
        ASSERT_TRUE (kittest::pumpUntil ([this]
        {
            auto* content = panel->tree.getViewport()->getViewedComponent();
            return ! panel->list.isStillLoading()
                   && panel->tree.getNumRowsInTree() == panel->list.getNumFiles()
                   && content->getNumChildComponents() >= juce::jmin (panel->list.getNumFiles(), 10);
        }));
    }

    juce::StringArray listed() const
    {
        juce::StringArray names;
        for (int i = 0; i < panel->list.getNumFiles(); ++i)
            names.add (panel->list.getFile (i).getFileName());
        return names;
    }

    int rowOf (const juce::String& name) const
    {
        const auto index = listed().indexOf (name);
        EXPECT_GE (index, 0) << name;
        return index;
    }

    // A click on a row as the tree receives it from the mouse.
    void clickRow (const juce::String& name, int clicks = 1)
    {
        auto* content = panel->tree.getViewport()->getViewedComponent();
        // Passing false to getItemPosition gives the position in the viewed component's space,
        // which is the component that receives the event.
        const auto at = panel->tree.getItemOnRow (rowOf (name))->getItemPosition (false).getCentre().toFloat();
        const auto e = kittest::mouseEvent (*content, at, at, clicks);
        // The calls come in the order a real click delivers them, with mouseDoubleClick placed
        // between down and up only for a double click.
        content->mouseDown (e);
        if (clicks == 2)
            content->mouseDoubleClick (e);
        content->mouseUp (e);
    }

    void clickPanel (float x, float y)
    {
        // The coordinates are in the panel's own space, which places the header areas the tests
        // click.
        panel->mouseDown (kittest::mouseEvent (*panel, { x, y }, { x, y }));
    }
};

TEST_F (FileBrowserPanelTest, ListsAudioFilesAndVisibleFoldersOnly)
{
    auto names = listed();
    names.sort (true);
    // The names are sorted so that this check does not depend on listing order; the text file and
    // both hidden entries are left out, and "AIFF" counts as audio.
    EXPECT_EQ (names, (juce::StringArray { "kick.wav", "snare.AIFF", "Sub" }));
}

TEST_F (FileBrowserPanelTest, OneClickPlaysOnceAndALaterClickPlaysAgain)
{
    const auto kick = sounds.getChildFile ("kick.wav");

    clickRow ("kick.wav");
    EXPECT_EQ (heard, std::vector<juce::File> { kick }) << "selection change and click are one audition";

    // The pause separates the two clicks in time; clicking the already selected row again must
    // still play it.
    juce::Thread::sleep (150);
    clickRow ("kick.wav");
    EXPECT_EQ (heard.size(), 2u);

    clickRow ("snare.AIFF");
    ASSERT_EQ (heard.size(), 3u);
    EXPECT_EQ (heard.back(), sounds.getChildFile ("snare.AIFF"));

    clickRow ("Sub");
    EXPECT_EQ (heard.size(), 3u) << "folders are not auditioned";
    EXPECT_TRUE (given.empty());
}

TEST_F (FileBrowserPanelTest, ArrowKeysAuditionEachFileInTurn)
{
    // Listed by name, so the snare comes right after the kick.
    ASSERT_EQ (rowOf ("snare.AIFF"), rowOf ("kick.wav") + 1);
    clickRow ("kick.wav");
    // Down, then up, selects the snare and then the kick again, and each selection plays once.
    panel->tree.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    panel->tree.keyPressed (juce::KeyPress (juce::KeyPress::upKey));

    EXPECT_EQ (heard, (std::vector<juce::File> { sounds.getChildFile ("kick.wav"), sounds.getChildFile ("snare.AIFF"),
                                                 sounds.getChildFile ("kick.wav") }));
}

TEST_F (FileBrowserPanelTest, DoubleClickEntersFolderOrGivesFile)
{
    clickRow ("kick.wav", 2);
    EXPECT_EQ (given, std::vector<juce::File> { sounds.getChildFile ("kick.wav") });

    clickRow ("Sub", 2);
    EXPECT_EQ (folder(), sounds.getChildFile ("Sub"));
    // Entering a folder changes the directory at once, but its rows load later, hence the wait
    // before listing.
    waitForRows();
    EXPECT_EQ (listed(), juce::StringArray { "deep.wav" });
}

TEST_F (FileBrowserPanelTest, VanishedFileIsIgnored)
{
    const auto kick = sounds.getChildFile ("kick.wav");
    kick.deleteFile();
    // The handlers are called directly with the deleted file, because it no longer has a row to
    // click.
    panel->fileClicked (kick, kittest::mouseEvent (*panel, {}, {}));
    panel->fileDoubleClicked (kick);
    EXPECT_TRUE (heard.empty());
    EXPECT_TRUE (given.empty());
}

TEST_F (FileBrowserPanelTest, PlacesParentRowAndCloseCross)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    ASSERT_TRUE (home.isDirectory());
    // HOME points to the temporary folder that the test main creates, so no Downloads folder
    // exists there.
    ASSERT_FALSE (home.getChildFile ("Downloads").exists()) << "the test home has no Downloads folder";

    // The panel is 250 wide; at y 45 lie the places (HOME at x 20, DOWNLOADS at x 175), the parent
    // row is at y 87, and the close cross sits 22 px in from the right edge.
    clickPanel (175.0f, 45.0f); // DOWNLOADS: no such folder, nothing happens
    EXPECT_EQ (folder(), sounds);

    clickPanel (20.0f, 45.0f); // HOME
    EXPECT_EQ (folder(), home);

    show (sounds.getChildFile ("Sub"));
    clickPanel (100.0f, 87.0f); // the parent row
    EXPECT_EQ (folder(), sounds);

    // The root has no parent, so the parent row leaves it in place.
    show (juce::File ("/"));
    clickPanel (100.0f, 87.0f);
    EXPECT_EQ (folder(), juce::File ("/")) << "the top stays where it is";

    EXPECT_EQ (closes, 0);
    clickPanel (250.0f - 22.0f, 20.0f);
    EXPECT_EQ (closes, 1);
}

TEST_F (FileBrowserPanelTest, StartsAtHome)
{
    family::FileBrowserPanel fresh;
    // Because HOME was replaced, the user home here is the temporary folder.
    EXPECT_EQ (fresh.list.getDirectory(), juce::File::getSpecialLocation (juce::File::userHomeDirectory));
}
} // namespace
