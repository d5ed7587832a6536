// Turning a parsed bookmark page (the folders and links another browser
// writes as nested DL lists) into hotlist folders and entries. The hotlist
// lives above this library: it hands in a sink that makes its own items.
#pragma once

class DocumentContent;

class BookmarkSink {
public:
    virtual ~BookmarkSink() = default;
    // A new folder named name at the end of parent (a folder this sink made,
    // or the one BuildHotlistFromBookmarks was given); answers the folder.
    virtual void* AddFolder(void* parent, const char* name) = 0;
    // A new entry of the folder for the address, named name; answers it.
    virtual void* AddUrl(void* parent, const char* name, const char* url) = 0;
    // The description (a DD after the item) of a folder or an entry.
    virtual void SetDescription(void* item, const char* text) = 0;
};

// The longest description taken from a DD.
constexpr int kBookmarkDescriptionLimit = 1024;

// Walks the page in document order: the text of an H1 to H6 makes a folder,
// the text of an A with an address an entry, each in the folder of the DL
// list that holds it (parentFolder for the outermost); a DD after an item
// gives the item its description (its texts, a BR written as ". "). Always 1.
int BuildHotlistFromBookmarks(const DocumentContent& content, BookmarkSink& sink, void* parentFolder);
