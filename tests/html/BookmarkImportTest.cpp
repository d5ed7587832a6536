// A bookmark page of another browser, parsed as the hotlist import reads
// it, turned into folders and entries: nesting, descriptions and what is
// passed over.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "html/BookmarkImport.h"
#include "html/DocumentContent.h"

namespace {

// Writes each item as "folder/path:name[=url][ (description)]".
class RecordingSink : public BookmarkSink {
public:
    // One recorded folder or entry. The sink owns each Item in items_ and returns its address as
    // the opaque item pointer, so a child finds its path through the parent pointer it is given.
    struct Item {
        std::string path, name, url, description;
        bool folder;
    };
    // Folders and entries both go through Add; a folder records an empty URL, and its flag makes
    // Lines leave off the "=url" part.
    void* AddFolder(void* parent, const char* name) override { return Add(parent, name, "", true); }
    void* AddUrl(void* parent, const char* name, const char* url) override { return Add(parent, name, url, false); }
    // The pointer is one that Add returned, cast back to its Item; a second description for the
    // same item replaces the first.
    void SetDescription(void* item, const char* text) override { static_cast<Item*>(item)->description = text; }

    // Lines keep the order in which the import called AddFolder and AddUrl, so comparing whole
    // lists also checks the order of the walk.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (const auto& item : items_) {
            std::string line = item->path + ":" + item->name;
            if (!item->folder) line += "=" + item->url;
            if (!item->description.empty()) line += " (" + item->description + ")";
            lines.push_back(line);
        }
        return lines;
    }

private:
    void* Add(void* parent, const char* name, const char* url, bool folder) {
        auto* up = static_cast<Item*>(parent);
        // The path is the parent's path, "/" and the parent's name. A top-level item, whose parent
        // is null, gets an empty path, so its line starts with ":"; a child of the top folder
        // "News" gets "/News".
        std::string path = up ? up->path + "/" + up->name : "";
        items_.push_back(std::make_unique<Item>(Item{path, name, url, "", folder}));
        return items_.back().get();
    }
    std::vector<std::unique_ptr<Item>> items_;
};

// Writes the page to a temporary file and rewinds it so that ParseStream reads from the start,
// then expects BuildHotlistFromBookmarks to return 1. If no temporary file can be made, the list
// is empty and the caller's comparison fails.
std::vector<std::string> Import(const std::string& page) {
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    if (!file) return {};
    std::fwrite(page.data(), 1, page.size(), file);
    std::rewind(file);
    DocumentContent content;
    content.ParseStream(file);
    std::fclose(file);
    RecordingSink sink;
    EXPECT_EQ(BuildHotlistFromBookmarks(content, sink, nullptr), 1);
    return sink.Lines();
}

TEST(BuildHotlistFromBookmarks, FoldersHoldTheEntriesOfTheirListsAndClimbOutAfterThem) {
    const std::string page =
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks of me</H1>\n"
        "<DL><p>\n"
        "  <DT><H3 ADD_DATE=\"1\">News</H3>\n"
        "  <DD>Daily<BR>and weekly\n"
        "  <DL><p>\n"
        "    <DT><A HREF=\"http://news.example/\">Front page</A>\n"
        "    <DD>The headlines\n"
        "    <DT><H3>Local</H3>\n"
        "    <DL><p><DT><A HREF=\"http://local.example/a\">Town</A></DL><p>\n"
        "    <DT><A HREF=\"http://news.example/sport\">Sport</A>\n"
        "  </DL><p>\n"
        "  <DT><A HREF=\"http://top.example/\">At the top</A>\n"
        "  <DT><A NAME=\"x\">No address</A>\n"
        "</DL><p>\n";
    const std::vector<std::string> expected = {
        ":Bookmarks of me",  // a heading outside every list opens the first folder
        ":News (Daily. and weekly)",
        "/News:Front page=http://news.example/ (The headlines)",
        "/News:Local",
        "/News/Local:Town=http://local.example/a",
        "/News:Sport=http://news.example/sport",
        ":At the top=http://top.example/",
    };
    EXPECT_EQ(Import(page), expected);
}

// The description is one 3000-character word with no space to break at; the single line must hold
// exactly kBookmarkDescriptionLimit of its characters.
TEST(BuildHotlistFromBookmarks, ALongDescriptionIsCutAtItsLimit) {
    const std::string words(3000, 'w');
    const std::vector<std::string> lines =
        Import("<DL><DT><A HREF=\"http://a.example/\">A</A><DD>" + words + "</DL>");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], ":A=http://a.example/ (" + std::string(kBookmarkDescriptionLimit, 'w') + ")");
}

}  // namespace
