/*
 * Keeps one window's history as a linked list of HistoryEntry nodes, each owning its Document,
 * with current_ marking the shown entry and count_ the number of entries. CreateDocument builds a
 * document for a loaded URL, drops the forward entries, appends the new entry, trims the oldest
 * ones and starts the document. Navigate, GoToIndex and GoToEntry all pass through MakeCurrent
 * into ShowEntry, which deactivates the old document and brings the new one up to the window's
 * size and image mode. Every entry added or dropped is mirrored in the owner's history combo
 * through Push, DropTop and DropBottom, so the combo lines stay in step with the list.
 */
#include "documents/DocumentList.h"

#include "core/Preferences.h"
#include "documents/Document.h"
#include "documents/DocumentWindows.h"
#include "documents/HtmlDocument.h"
#include "documents/HtmlPageDocument.h"
#include "documents/PluginHost.h"
#include "layout/PaintDevice.h"
#include "net/UrlNames.h"
#include "net/UrlRecord.h"

namespace {

// Makers registered per document kind, indexed 0 to kDocDownloadList; a slot stays null until
// SetDocumentMaker fills it.
DocumentMaker g_makers[kDocDownloadList + 1] = {};

// Content kinds 7, 8 and 13 are refused. Kind 21 passes only when creating, so CreateDocument
// accepts it but ReplaceCurrentDocument answers kHistoryCannotShow for it.
bool AcceptedKind(int kind, bool creating) {
    switch (kind) {
        case 0: case 1: case 2: case 3: case 4: case 5: case 6:
        case 9: case 10: case 11: case 12: case 14: case 15:
            return true;
        case 21:
            return creating;
        default:
            return false;
    }
}

// Frames count as on when no preferences are loaded.
bool FramesEnabled() {
    return !g_preferences || g_preferences->Get(PrefInt::Frames) != 0;
}

// Without preferences the limit is 100; a preference below 1 is raised to 1.
int InitialMaxEntries() {
    int n = g_preferences ? g_preferences->GetMaxWindowHistory() : 100;
    return n < 1 ? 1 : n;
}

}  // namespace

HistoryEntry::~HistoryEntry() {
    SetDocument(nullptr);
}

// The entry owns its document: the new pointer is stored first, then the old document is deleted.
void HistoryEntry::SetDocument(Document* replacement) {
    Document* old = document;
    document = replacement;
    delete old;
}

// Kinds outside the table are ignored.
void SetDocumentMaker(int documentKind, DocumentMaker maker) {
    if (documentKind >= 0 && documentKind <= kDocDownloadList) g_makers[documentKind] = maker;
}

DocumentMaker GetDocumentMaker(int documentKind) {
    return documentKind >= 0 && documentKind <= kDocDownloadList ? g_makers[documentKind] : nullptr;
}

// asPlugin wins over the content kind. Content kind 15 gives a plain placeholder only when asked
// (CreateDocument asks, ReplaceCurrentDocument does not), and any unlisted kind becomes HTML.
int DocumentKindForContent(int contentKind, bool asPlugin, bool placeholderForEncrypted) {
    if (asPlugin) return kDocPlugin;
    switch (contentKind) {
        case 10: return kDocNewsList;
        case 11: return kDocNewsGroup;
        case 12: return kDocNewsArticle;
        case 9: case 14: return kDocMedia;
        case 15: return placeholderForEncrypted ? kDocPlain : kDocHtml;
        default: return kDocHtml;
    }
}

// Plain, media, HTML and plugin documents are built here; any other kind needs a registered maker,
// and the answer is null when there is none or allocation fails.
Document* MakeDocumentOfKind(int kind, PaintDevice* device, MessageHandler* handler, const UrlHandle& url,
                             int32_t width, int32_t height, int32_t frameId) {
    switch (kind) {
        case kDocPlain:
            return new (std::nothrow) Document(device, handler, url, width, height, frameId);
        case kDocMedia:
            return new (std::nothrow) MediaDocument(device, handler, url, width, height, frameId);
        case kDocHtml:
            return new (std::nothrow) HtmlDocument(device, handler, url, width, height, frameId);
        case kDocPlugin:
            return new (std::nothrow) PluginDocument(device, handler, url, width, height, frameId);
        default: {
            DocumentMaker maker = GetDocumentMaker(kind);
            return maker ? maker(device, handler, url, width, height, frameId) : nullptr;
        }
    }
}

DocumentList::DocumentList(HistoryOwner* owner, int32_t width, int32_t height)
    : owner_(owner),
      device_(owner ? owner->Device() : nullptr),
      width_(width),
      height_(height),
      maxEntries_(InitialMaxEntries()) {}

// current_ is cleared before the entries go.
DocumentList::~DocumentList() {
    current_ = nullptr;
    entries_.Clear();
    count_ = 0;
}

// The owner's view window is preferred; without an owner, the device's window.
HWND DocumentList::Window() const {
    return owner_ ? owner_->ViewWindow() : (device_ ? static_cast<HWND>(device_->Window()) : nullptr);
}

void DocumentList::Push(const char* text) {
    if (owner_) owner_->PushHistoryCombo(text ? text : "");
}
void DocumentList::DropTop(int lines) {
    if (owner_ && lines > 0) owner_->DropHistoryComboTop(lines);
}
void DocumentList::DropBottom(int lines) {
    if (owner_ && lines > 0) owner_->DropHistoryComboBottom(lines);
}

// Unlinks and deletes the entry, and its document with it through the destructor, then keeps
// count_ in step; the caller mirrors the change in the combo.
void DocumentList::DeleteEntry(HistoryEntry* entry) {
    if (entry == current_) current_ = nullptr;
    entry->Remove();
    delete entry;
    --count_;
}

// The 1-based position of the current entry, or 0 when no entry is current.
int DocumentList::GetCurrentIndex() const {
    int index = 1;
    for (ListNode* n = entries_.First(); n; n = n->Next(), ++index) {
        if (n == current_) return index;
    }
    return 0;
}

// Back is possible inside the document's own history or to an earlier entry.
bool DocumentList::CanGoBack() const {
    if (!current_) return false;
    Document* d = current_->document;
    return (d && d->CanGoBackInside()) || current_->Prev() != nullptr;
}

bool DocumentList::CanGoForward() const {
    if (!current_) return false;
    Document* d = current_->document;
    return (d && d->CanGoForwardInside()) || current_->Next() != nullptr;
}

int DocumentList::CreateDocument(const UrlHandle& url, int32_t startArg, bool asPlugin) {
    int status = url->GetLoadStatus(true);
    const char* name = url.GetName();
    // No record data or no name answers kHistoryNoData; states that are still loading answer
    // kHistoryLoading without touching the list.
    if (status == kLoadNever || !name || !*name) return kHistoryNoData;
    if (status == kLoadEmpty || status == kLoadNews || status == kLoadFailed) return kHistoryLoading;

    int contentKind = url->GetContentKind();
    int kind;
    // The internal download page gets the download list kind whatever its content kind is.
    if (url->GetScheme() == kSchemeInternal && std::string(name) == "zintu:download") {
        kind = kDocDownloadList;
    } else {
        if (!asPlugin && !AcceptedKind(contentKind, true)) return kHistoryCannotShow;
        kind = DocumentKindForContent(contentKind, asPlugin, true);
    }

    bool movedInside = false;
    Document* document = nullptr;
    Document* shown = GetCurrentDocument();
    // The same record as the HTML page already shown only jumps to the fragment, with no new
    // entry, but the forward history is still dropped below.
    if (kind == kDocHtml && shown && shown->GetKind() == kDocHtml && shown->GetUrl().Record() == url.Record()) {
        static_cast<HtmlDocument*>(shown)->GoToFragment(url);
        movedInside = true;
    } else {
        document = MakeDocumentOfKind(kind, device_, owner_ ? owner_->Handler() : nullptr, url, width_, height_, -1);
        if (!document) return kHistoryCannotShow;
    }

    // A new document (or a move inside) ends the forward history.
    int dropped = 0;
    // Each dropped forward entry is counted so that the same number of lines leaves the top of the
    // combo.
    while (current_ && current_->Next()) {
        DeleteEntry(static_cast<HistoryEntry*>(current_->Next()));
        ++dropped;
    }
    DropTop(dropped);
    if (movedInside) return kHistoryMovedInside;

    // If the entry cannot be made the document is deleted, although the forward history is already
    // gone.
    HistoryEntry* entry = new (std::nothrow) HistoryEntry(document, 0);
    if (!entry) {
        delete document;
        return kHistoryCannotShow;
    }
    HistoryEntry* previous = current_;
    entry->AppendTo(entries_);
    current_ = entry;
    // The page left behind releases its layout and goes inactive before the new one starts.
    if (previous && previous->document) {
        // The page fires its unload event itself as it goes inactive.
        previous->document->ReleaseLayout();
        previous->document->SetActive(false);
    }

    // Trim the oldest entries; one in use stops the trimming, and the count
    // stays the number of entries that are really there.
    while (count_ >= maxEntries_) {
        HistoryEntry* oldest = static_cast<HistoryEntry*>(entries_.First());
        if (!oldest || oldest == current_) break;
        if (oldest->document && oldest->document->UseCount() > 0) break;
        DeleteEntry(oldest);
        DropBottom(1);
    }
    // The new entry is already appended but only counted here. With maxEntries_ 3 and count_ 3,
    // the oldest entry is deleted (count_ 2), then this step brings count_ back to 3.
    ++count_;
    Push(name);

    // Start runs without reload; kStartRelayout or kStartWaiting is answered as is, anything else
    // becomes loads running or shown, depending on pending loads.
    document->SetActive(true);
    int r = document->Start(0, 0, startArg);
    if (r == kStartRelayout) document->RelayoutWindow(true);
    document->OnLoadStepDone();
    if (r == kStartRelayout || r == kStartWaiting) return r;
    return document->GetPendingCount() > 0 ? kHistoryLoadsRunning : kHistoryShown;
}

// Reuses the current document unless it is a plain placeholder; a plain one whose content kind is
// 15 is still reset in place, while any other plain one is replaced by a new document of the right
// kind.
int DocumentList::ReplaceCurrentDocument(const UrlHandle& url, bool asPlugin) {
    int status = url->GetLoadStatus(true);
    const char* name = url.GetName();
    if (status == kLoadNever || !name || !*name) return kHistoryNoData;
    if (status == kLoadEmpty) return kHistoryLoading;
    int contentKind = url->GetContentKind();
    if (!asPlugin && !AcceptedKind(contentKind, false)) return kHistoryCannotShow;
    if (!current_ || !current_->document) return kHistoryCannotShow;

    Document* document = current_->document;
    if (document->GetKind() != kDocPlain || contentKind == 15) {
        // A reset document is made inactive here and active again below.
        document->ResetToUrl(url, width_, height_);
        document->SetActive(false);
    } else {
        int kind = DocumentKindForContent(contentKind, asPlugin, false);
        Document* made =
            MakeDocumentOfKind(kind, device_, owner_ ? owner_->Handler() : nullptr, url, width_, height_, -1);
        if (!made) return kHistoryCannotShow;
        SetEntryDocument(current_, made);
        document = made;
    }
    document->SetActive(true);
    document->Start(0, 0, 1);
    document->OnLoadStepDone();
    // Answers kHistoryShown whatever Start answered.
    return kHistoryShown;
}

// Appends without starting the document or moving current_, and without trimming against
// maxEntries_. Kinds outside the list, such as kDocHtmlPage, are made as HTML.
Document* DocumentList::AddDocumentOfKind(const UrlHandle& url, int kind, const char* title) {
    // A page that was never loaded in this run (a restored window set whose
    // pages the cache no longer holds) is kept too: it loads when shown.
    const char* name = url.GetName();
    if (!name || !*name) return nullptr;
    bool known = kind == kDocDownloadList || kind == kDocNewsList || kind == kDocNewsGroup ||
                 kind == kDocNewsArticle || kind == kDocPlugin || kind == kDocMedia || kind == kDocPlain;
    Document* document = MakeDocumentOfKind(known ? kind : kDocHtml, device_, owner_ ? owner_->Handler() : nullptr,
                                            url, width_, height_, -1);
    if (!document) return nullptr;
    HistoryEntry* entry = new (std::nothrow) HistoryEntry(document, 0);
    if (!entry) {
        delete document;
        return nullptr;
    }
    entry->AppendTo(entries_);
    ++count_;
    Push(title ? title : name);
    return document;
}

int DocumentList::GoBack(bool noInside) {
    return Navigate(true, noInside);
}

int DocumentList::GoForward(bool noInside) {
    return Navigate(false, noInside);
}

// Unless noInside is set, the document's own inside history is tried before neighbouring entries.
int DocumentList::Navigate(bool back, bool noInside) {
    if (!current_) return kHistoryNothing;
    Document* document = current_->document;
    if (!noInside && document) {
        if (back && document->CanGoBackInside()) return document->GoBackInside();
        if (!back && document->CanGoForwardInside()) return document->GoForwardInside();
    }
    HistoryEntry* next = static_cast<HistoryEntry*>(back ? current_->Prev() : current_->Next());
    if (!next) return kHistoryNothing;
    HistoryEntry* left = current_;
    int r = MakeCurrent(next);
    // Going back from a media document deletes its entry, so forward cannot return to it.
    if (back && left->document && left->document->GetKind() == kDocMedia) DeleteEntry(left);
    return r;
}

// current_ moves before ShowEntry runs and stays moved even when ShowEntry answers a failure.
int DocumentList::MakeCurrent(HistoryEntry* entry) {
    HistoryEntry* old = current_;
    current_ = entry;
    return ShowEntry(old, entry, device_, Window(), width_, height_, owner_ ? owner_->ImageSetting() : 0);
}

// n is 1-based like GetCurrentIndex, and 0 counts as 1. With count_ 4 and n 3, the walk takes two
// Next steps.
int DocumentList::GoToIndex(int n) {
    if (n < 0 || n > count_) return kHistoryNothing;
    if (n == 0) n = 1;
    if (n == GetCurrentIndex()) return kHistoryShown;
    ListNode* node = entries_.First();
    for (int i = 1; node && i < n; ++i) node = node->Next();
    if (!node) return kHistoryNothing;
    return MakeCurrent(static_cast<HistoryEntry*>(node));
}

// The entry must belong to this list; a linear scan checks it.
int DocumentList::GoToEntry(HistoryEntry* entry) {
    if (!entry) return kHistoryNothing;
    bool inList = false;
    for (ListNode* n = entries_.First(); n; n = n->Next()) inList = inList || n == entry;
    if (!inList) return kHistoryNothing;
    if (entry == current_) return kHistoryShown;
    return MakeCurrent(entry);
}

int DocumentList::ShowEntry(HistoryEntry* oldEntry, HistoryEntry* newEntry, PaintDevice* device, HWND window,
                            int32_t width, int32_t height, int imageMode) {
    bool oldHadFrames = false;
    // Whether the old document had frames is read before it is released, for the scroll bar update
    // below.
    if (oldEntry && oldEntry != newEntry && oldEntry->document) {
        oldHadFrames = oldEntry->document->HasFrames() != 0;
        oldEntry->document->ReleaseLayout();
        oldEntry->document->SetActive(false);
    }
    Document* document = newEntry ? newEntry->document : nullptr;
    if (!document) return kHistoryNothing;
    // A plain document only relays out the window and answers kHistoryCannotShow.
    if (document->GetKind() == kDocPlain) {
        document->RelayoutWindow(true);
        return kHistoryCannotShow;
    }
    bool leftFrames;
    // With frames on, an HTML document whose content is a frame set but has no frames built
    // discards its view; with frames off, a document with frames discards its view.
    if (FramesEnabled()) {
        leftFrames = oldHadFrames && !document->HasFrames();
        if (!document->HasFrames() && document->GetKind() == kDocHtml &&
            static_cast<HtmlDocument*>(document)->ContentIsFrameSet())
            static_cast<HtmlDocument*>(document)->DiscardView();
    } else {
        leftFrames = oldHadFrames;
        if (document->HasFrames()) static_cast<HtmlDocument*>(document)->DiscardView();
    }
    document->SetActive(true);
    WindowServices().LowerSecurityLevel(window, document->SecurityLevel());
    if (leftFrames) WindowServices().UpdateScrollBars(window);

    // An unformatted document that needs reloading is quietly resized and relaid, and
    // kHistoryReload tells the caller to load it again.
    if (!document->IsFormatted() && document->NeedsReload(true)) {
        if (document->Width() != width || document->Height() != height) document->SetSize(width, height, false, true);
        document->RelayoutWindow(true);
        return kHistoryReload;
    }
    bool resized = false;
    if (document->Width() != width || document->Height() != height) {
        document->SetSize(width, height, false, true);
        resized = true;
    }
    // Done when the image mode answers shown or loads running. Otherwise the document is formatted
    // afresh when images changed under an image mode, it was resized, it is unformatted or it was
    // marked; failing all of these, the existing layout is refreshed and the whole window
    // repainted.
    int r = document->ApplyImageMode(imageMode);
    bool done = r == kStartShown || r == kHistoryLoadsRunning;
    bool repaintWhole = false;
    if (!done) {
        if ((imageMode && document->ImagesChanged(0)) || resized || !document->IsFormatted() ||
            document->NeedsNewFormat()) {
            document->Start(1, 0, 1);
            done = true;
        } else {
            if (document->GetKind() == kDocHtmlPage) static_cast<HtmlPageDocument*>(document)->RefreshLayout();
            if (document->GetKind() == kDocHtml) static_cast<HtmlDocument*>(document)->ShowView();
            repaintWhole = true;
        }
    }
    // A document with no content height forces a full repaint.
    if (done && document->GetContentHeight() == 0) repaintWhole = true;
    if (repaintWhole) {
        // The device's window is preferred over the window passed in.
        HWND target = device ? static_cast<HWND>(device->Window()) : window;
        if (target) {
            InvalidateRect(target, nullptr, TRUE);
            UpdateWindow(target);
        }
        document->UpdateFrameScrollBars(-1);
    }
    // An incomplete document answers kHistoryIncomplete without its load step being signalled.
    if (document->IsComplete()) {
        document->OnLoadStepDone();
        return document->GetPendingCount() > 0 ? kHistoryLoadsRunning : kHistoryShown;
    }
    return kHistoryIncomplete;
}

// The size is stored for later documents. The current document is repainted first when asked, then
// resized with notification.
void DocumentList::SetSize(int32_t width, int32_t height, bool repaint) {
    width_ = width;
    height_ = height;
    Document* document = GetCurrentDocument();
    if (!document) return;
    if (repaint) document->RepaintAll();
    document->SetSize(width, height, true, false);
}

// Trims the oldest entries first and then the newest, never the current one. With count_ 6, n 3
// and the second entry current: the first entry goes (count_ 5), the oldest is then current so
// that loop stops, and the two newest go, leaving 3. Unlike CreateDocument, use counts are not
// checked.
void DocumentList::SetMaxEntries(int n) {
    if (maxEntries_ < 1) return;
    maxEntries_ = n < 1 ? 1 : n;
    if (count_ <= maxEntries_) return;
    while (count_ > maxEntries_) {
        HistoryEntry* oldest = static_cast<HistoryEntry*>(entries_.First());
        if (!oldest || oldest == current_) break;
        DeleteEntry(oldest);
        DropBottom(1);
    }
    while (count_ > maxEntries_) {
        HistoryEntry* newest = static_cast<HistoryEntry*>(entries_.Last());
        if (!newest || newest == current_) break;
        DeleteEntry(newest);
        DropTop(1);
    }
}

// The current document restarts at once; the others are marked, so ShowEntry's NeedsNewFormat
// check formats them when shown.
void DocumentList::ReformatAll() {
    for (ListNode* n = entries_.First(); n; n = n->Next()) {
        Document* d = static_cast<HistoryEntry*>(n)->document;
        if (!d) continue;
        if (n == current_)
            d->Start(0, 0, 0);
        else
            d->MarkForNewFormat();
    }
}

// Pushes each entry's title, or its URL name, in list order; the combo is not cleared first.
void DocumentList::FillAddressList() {
    for (ListNode* n = entries_.First(); n; n = n->Next()) {
        Document* d = static_cast<HistoryEntry*>(n)->document;
        if (!d) continue;
        const char* title = d->GetTitle();
        Push(title ? title : d->GetUrl().GetName());
    }
}

void DocumentList::NotifyUrlChanged(const UrlHandle& url) {
    if (Document* d = GetCurrentDocument()) d->NotifyUrlChanged(url);
}

// Scripts stop only for flag 0; any other flag does nothing.
void DocumentList::StopAllScripts(int flag) {
    if (flag != 0) return;
    for (ListNode* n = entries_.First(); n; n = n->Next()) {
        if (Document* d = static_cast<HistoryEntry*>(n)->document) d->StopScripts();
    }
}

// The entry deletes its previous document.
void DocumentList::SetEntryDocument(HistoryEntry* entry, Document* document) {
    if (entry) entry->SetDocument(document);
}
