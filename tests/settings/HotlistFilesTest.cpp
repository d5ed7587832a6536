// Hotlist files on real disk: another browser's bookmark page and a
// favourites folder imported with their nesting, the installer's one-time
// imports, opening, creating and saving hotlist files under other names,
// and the sort order kept from one run to the next. A file that cannot be
// read is told and changes nothing.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/MessageBoxes.h"
#include "settings/Hotlist.h"
#include "settings/HotlistFile.h"
#include "settings/HotlistFiles.h"
#include "tests/support/TestPaths.h"

using namespace testing_support;

namespace {

struct Box {
    std::string text, caption;
    UINT style;
};
std::vector<Box> g_boxes;
int g_answer = IDOK;

int RecordBox(HWND, const char* text, const char* caption, UINT style) {
    g_boxes.push_back({text ? text : "", caption ? caption : "", style});
    return g_answer;
}

// Each entry as "path/name" (folders end in "/"), with " <url>" and
// " (description)" when it has them.
void Dump(const HotlistFolder& folder, const std::string& path, std::vector<std::string>& out) {
    for (const HotlistItem* item = folder.FirstItem(); item; item = item->NextItem()) {
        std::string line = path + item->Name();
        if (item->IsFolder()) line += "/";
        else line += " <" + static_cast<const HotlistUrl*>(item)->Url() + ">";
        if (!item->Description().empty()) line += " (" + item->Description() + ")";
        out.push_back(line);
        if (item->IsFolder()) Dump(static_cast<const HotlistFolder&>(*item), path + item->Name() + "/", out);
    }
}

std::vector<std::string> Dump(const HotlistFolder& folder) {
    std::vector<std::string> out;
    Dump(folder, "", out);
    return out;
}

// The page's own heading (outside every list) is a folder too, empty.
const std::vector<std::string> kBookmarks = {
    "Bookmarks/",
    "News/ (Papers to read)",
    "News/The Daily <http://daily.example/> (Every morning. before work)",
    "News/Weekly/",
    "News/Weekly/The Weekly <http://weekly.example/>",
    "News/Evening Post <http://evening.example/>",
    "Top Site <http://top.example/>",
};

std::string TwoEntries() {
    HotlistFolder root;
    root.AppendItem(*new HotlistUrl("Alpha", "http://alpha.example/"));
    auto* folder = new HotlistFolder("Beta");
    root.AppendItem(*folder);
    folder->AppendItem(*new HotlistUrl("Gamma", "http://gamma.example/"));
    return WriteHotlistText(root, nullptr);
}

class HotlistFiles : public testing::Test {
protected:
    void SetUp() override {
        g_boxes.clear();
        g_answer = IDOK;
        SetTimedMessageBox(RecordBox);
    }
    void TearDown() override { SetTimedMessageBox(nullptr); }
    ScratchDir dir_;
    const std::string bookmarks_ = SourcePath("tests/settings/data/bookmarks.html");
};

TEST_F(HotlistFiles, ABookmarkPageImportsWithItsNestingAndDescriptions) {
    HotlistFolder folder;
    ASSERT_TRUE(ImportBookmarkFile(folder, bookmarks_));
    EXPECT_EQ(Dump(folder), kBookmarks);
    // Numbered in the page's order, and dated now rather than by the page.
    const HotlistItem* news = folder.FirstItem()->NextItem();
    ASSERT_NE(news, nullptr);
    ASSERT_NE(news->FirstItem(), nullptr);
    EXPECT_EQ(news->order, 1);
    EXPECT_EQ(news->NextItem()->order, 2);
    EXPECT_NE(news->created, 894528000u);
    EXPECT_EQ(news->FirstItem()->visited, 0u);

    // Twice gives two copies.
    ASSERT_TRUE(ImportBookmarkFile(folder, bookmarks_));
    EXPECT_EQ(Dump(folder).size(), 2 * kBookmarks.size());
    EXPECT_FALSE(ImportBookmarkFile(folder, dir_.File("absent.html")));

    // The loader takes a bookmark page unless only the hotlist format may be.
    HotlistFolder strict, loose;
    EXPECT_FALSE(LoadHotlistFile(strict, bookmarks_, nullptr, true));
    EXPECT_EQ(strict.FirstItem(), nullptr);
    ASSERT_TRUE(LoadHotlistFile(loose, bookmarks_, nullptr, false));
    EXPECT_EQ(Dump(loose), kBookmarks);
    // A text that is no hotlist and holds no bookmark is none.
    WriteWholeFile(dir_.File("notes.txt"), "just some words\r\n");
    EXPECT_FALSE(LoadHotlistFile(loose, dir_.File("notes.txt"), nullptr, false));
}

TEST_F(HotlistFiles, AFavoritesFolderImportsAsFoldersOfShortcuts) {
    const std::string root = dir_.File("Favorites");
    CreateDirectoryA(root.c_str(), nullptr);
    CreateDirectoryA((root + "\\Shops.Old").c_str(), nullptr);
    WriteWholeFile(root + "\\Zebra.url", "[InternetShortcut]\r\nURL=http://zebra.example/\r\n");
    WriteWholeFile(root + "\\Apple.url", "[InternetShortcut]\r\nURL=http://apple.example/\r\n");
    WriteWholeFile(root + "\\Broken.url", "[Other]\r\nURL=http://broken.example/\r\n");
    WriteWholeFile(root + "\\Shops.Old\\Books.url", "[InternetShortcut]\r\nURL=http://books.example/\r\n");
    HotlistFolder folder;
    ASSERT_TRUE(ImportFavorites(folder, root));
    // Sorted by title, folders first; a name is the part before the last dot.
    EXPECT_EQ(Dump(folder), (std::vector<std::string>{"Shops/", "Shops/Books <http://books.example/>",
                                                      "Apple <http://apple.example/>",
                                                      "Zebra <http://zebra.example/>"}));
    EXPECT_FALSE(ImportFavorites(folder, dir_.File("nowhere")));
}

TEST_F(HotlistFiles, TheInstallersImportRunsOnce) {
    const std::string ini = dir_.File("zintu.ini"), adr = dir_.File("hot.adr");
    WriteWholeFile(ini, "[INSTALL]\r\nINSTALL_NS3IMPORT=" + bookmarks_ + "\r\n");
    {
        Hotlist hotlist(adr.c_str(), ini.c_str());
        std::vector<std::string> expected = {"Auto Imported Items/", "Auto Imported Items/Netscape Bookmarks/"};
        // Sorted by title, as the whole tree is at the start.
        for (const char* line : {"Bookmarks/", "News/ (Papers to read)", "News/Weekly/", "News/Weekly/The Weekly <http://weekly.example/>",
                                 "News/Evening Post <http://evening.example/>",
                                 "News/The Daily <http://daily.example/> (Every morning. before work)",
                                 "Top Site <http://top.example/>"})
            expected.push_back(std::string("Auto Imported Items/Netscape Bookmarks/") + line);
        EXPECT_EQ(Dump(hotlist.Root()), expected);
    }
    char value[300] = "";
    GetPrivateProfileStringA("INSTALL", "INSTALL_NS3IMPORT", "gone", value, sizeof value, ini.c_str());
    EXPECT_STREQ(value, "gone") << "the key is deleted once read";
    Hotlist again(adr.c_str(), ini.c_str());
    EXPECT_EQ(Dump(again.Root()).size(), 9u) << "kept in the file, and not imported twice";
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(HotlistFiles, OpenCreateAndSaveAsMoveTheHotlistToAnotherFile) {
    const std::string first = dir_.File("first.adr"), second = dir_.File("second.adr");
    WriteWholeFile(first, TwoEntries());
    WriteWholeFile(second, "Zintu Hotlist version 2.0\r\n\r\n#URL\r\n\tNAME=Delta\r\n\tURL=http://delta.example/\r\n\r\n-\r\n");
    Hotlist hotlist(first.c_str());
    ASSERT_EQ(Dump(hotlist.Root()).size(), 3u);

    // Opening reads only the hotlist format: a bookmark page is refused and
    // told, and nothing changes.
    EXPECT_FALSE(hotlist.OpenHotlistFile(bookmarks_.c_str(), false, false, nullptr));
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].caption, "Hotlist Read Error");
    EXPECT_EQ(g_boxes[0].text, "Hotlist file could not be read");
    EXPECT_EQ(hotlist.Path(), first);
    EXPECT_EQ(Dump(hotlist.Root()).size(), 3u);

    ASSERT_TRUE(hotlist.OpenHotlistFile(second.c_str(), false, true, nullptr));
    EXPECT_EQ(hotlist.Path(), second);
    EXPECT_EQ(Dump(hotlist.Root()), std::vector<std::string>{"Delta <http://delta.example/>"});

    // Save As writes the whole hotlist there and keeps it there.
    const std::string third = dir_.File("third.adr");
    ASSERT_TRUE(hotlist.SaveHotlistAs(third.c_str(), nullptr));
    EXPECT_EQ(hotlist.Path(), third);
    hotlist.Root().AppendItem(*new HotlistUrl("Epsilon", "http://epsilon.example/"));
    ASSERT_TRUE(hotlist.Save());
    EXPECT_EQ(Dump(Hotlist(third.c_str()).Root()).size(), 2u);
    EXPECT_EQ(Dump(Hotlist(second.c_str()).Root()).size(), 1u) << "the file it came from is left alone";
    // Onto the file it is kept in: a whole file of the same entries.
    ASSERT_TRUE(hotlist.SaveHotlistAs(third.c_str(), nullptr));
    EXPECT_EQ(ReadWholeFile(third), WriteHotlistText(hotlist.Root(), &hotlist.ActiveFolder()));

    // Selected items to a file of their own.
    const std::string part = dir_.File("part.adr");
    HotlistFolder chosen;
    chosen.AppendItem(*new HotlistUrl(static_cast<HotlistUrl&>(*hotlist.Root().FirstItem())));
    ASSERT_TRUE(hotlist.SaveItemsAs(chosen, part.c_str(), nullptr));
    EXPECT_EQ(Dump(Hotlist(part.c_str()).Root()), std::vector<std::string>{"Delta <http://delta.example/>"});
    EXPECT_FALSE(hotlist.SaveItemsAs(chosen, dir_.File("no\\such\\folder.adr").c_str(), nullptr));
    EXPECT_EQ(g_boxes.back().caption, "Hotlist Write Error") << "a file not written is no success";

    // Creating empties the hotlist and writes it at once.
    const std::string fresh = dir_.File("fresh.adr");
    ASSERT_TRUE(hotlist.OpenHotlistFile(fresh.c_str(), true, false, nullptr));
    EXPECT_EQ(hotlist.Root().FirstItem(), nullptr);
    EXPECT_EQ(ReadWholeFile(fresh), "Zintu Hotlist version 2.0\r\n\r\n-\r\n");

    // A file added to a folder keeps the hotlist's own file.
    HotlistFolder* into = new HotlistFolder("Imported");
    hotlist.Root().AppendItem(*into);
    ASSERT_TRUE(hotlist.AddFile(*into, bookmarks_.c_str(), nullptr));
    EXPECT_EQ(Dump(*into).size(), kBookmarks.size());
    EXPECT_EQ(hotlist.Path(), fresh);
}

TEST_F(HotlistFiles, TheSortOrderSurvivesARestart) {
    const std::string ini = dir_.File("zintu.ini"), adr = dir_.File("hot.adr");
    WriteWholeFile(ini, "[USER PREFS]\r\n");
    WriteWholeFile(adr, TwoEntries());
    {
        Hotlist hotlist(adr.c_str(), ini.c_str());
        EXPECT_EQ(Dump(hotlist.Root())[0], "Beta/") << "folders first by title";
        hotlist.SetSortOrder(kSortByTitle, false);
        EXPECT_EQ(Dump(hotlist.Root())[0], "Alpha <http://alpha.example/>");
    }
    char value[32] = "";
    GetPrivateProfileStringA("HOTLISTWINDOW", "sortAsc", "", value, sizeof value, ini.c_str());
    EXPECT_STREQ(value, "0");
    Hotlist again(adr.c_str(), ini.c_str());
    EXPECT_EQ(again.Root().sortKey, static_cast<uint32_t>(kSortByTitle));
    EXPECT_FALSE(again.Root().ascending);
    EXPECT_EQ(Dump(again.Root())[0], "Alpha <http://alpha.example/>");
}

TEST_F(HotlistFiles, AnUnreadableHotlistAsksRetryOrCancelAndIsLeftAlone) {
    const std::string adr = dir_.File("hot.adr");
    const std::string damaged = "Zintu Hotlist version 2.0\r\n\r\n#QUESTION\r\n-\r\n";
    WriteWholeFile(adr, damaged);
    g_answer = IDCANCEL;
    Hotlist hotlist(adr.c_str());
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].caption, "Hotlist Read Error");
    EXPECT_EQ(g_boxes[0].style & 0xF, static_cast<UINT>(MB_RETRYCANCEL));
    EXPECT_EQ(g_boxes[0].style & MB_ICONMASK, static_cast<UINT>(MB_ICONSTOP));
    hotlist.Root().AppendItem(*new HotlistUrl("Added", "http://added.example/"));
    EXPECT_FALSE(hotlist.Save());
    EXPECT_EQ(ReadWholeFile(adr), damaged);
}

}  // namespace
