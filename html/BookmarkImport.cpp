#include "html/BookmarkImport.h"

#include <string>
#include <vector>

#include "html/DocumentContent.h"
#include "html/ElementRecords.h"
#include "html/HtmlElement.h"
#include "html/HtmlTables.h"
#include "html/PageUrls.h"

namespace {

bool IsHeading(int type) {
    return type >= kTagH1 && type <= kTagH6;
}

// How many DL lists hold the element: the folder level it belongs to.
size_t ListDepth(const HtmlElement* element) {
    size_t depth = 0;
    for (const HtmlElement* e = element->Parent(); e; e = e->Parent()) {
        if (e->Type() == kTagDl) ++depth;
    }
    return depth;
}

// The text without the white space at its ends (the page's layout of its
// source adds some).
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The texts and line breaks (written as ". ") that follow a DD, up to the
// first other element, without the white space at their ends; at most the
// limit.
std::string DescriptionOf(const HtmlElement* dd) {
    std::string text;
    for (const TreeNode* n = dd->NextInOrder(false); n && text.size() < kBookmarkDescriptionLimit;
         n = n->NextInOrder(false)) {
        auto* e = static_cast<const HtmlElement*>(n);
        if (e->Type() == kTagBr) {
            text = Trimmed(text) + ". ";
        } else if (e->Type() == kTextNode) {
            if (e->GetText()) text += e->GetText();
        } else {
            break;
        }
    }
    text = Trimmed(text);
    if (text.size() > kBookmarkDescriptionLimit) text.resize(kBookmarkDescriptionLimit);
    return text;
}

}  // namespace

int BuildHotlistFromBookmarks(const DocumentContent& content, BookmarkSink& sink, void* parentFolder) {
    // folders[n]: the folder that items n lists deep go into; a heading n
    // lists deep opens folders[n + 1], and the items after it that lie less
    // deep climb out of it again.
    std::vector<void*> folders{parentFolder};
    void* lastItem = nullptr;
    const HtmlElement* root = content.Root();
    for (const TreeNode* n = root; n; n = n->NextInOrder(false)) {
        auto* e = static_cast<const HtmlElement*>(n);
        const HtmlElement* prev = static_cast<const HtmlElement*>(n->PrevInOrder(true));
        if (e->Type() == kTagDd && lastItem) {
            const std::string text = DescriptionOf(e);
            if (!text.empty()) sink.SetDescription(lastItem, text.c_str());
            continue;
        }
        if (e->Type() != kTextNode || !prev || !e->GetText()) continue;
        const bool heading = IsHeading(prev->Type());
        const auto* anchor = prev->Type() == kTagA ? prev->RecordAs<AnchorRecord>() : nullptr;
        if (!heading && !(anchor && anchor->href)) continue;
        const size_t depth = ListDepth(prev);
        const size_t level = depth > 0 ? depth - 1 : 0;
        if (folders.size() > level + 1) folders.resize(level + 1);
        void* parent = folders.back();
        const std::string name = Trimmed(e->GetText());
        if (heading) {
            lastItem = sink.AddFolder(parent, name.c_str());
            folders.push_back(lastItem);
        } else {
            lastItem = sink.AddUrl(parent, name.c_str(), PageUrls::FullName(*anchor->href).c_str());
        }
    }
    return 1;
}
