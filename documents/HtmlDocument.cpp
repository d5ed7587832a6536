/*
 * Decides, once enough content has arrived, whether an HTML URL is shown as a single page (page_,
 * an HtmlPageDocument) or as a frame set (frameRoot_, a FrameNode tree), and Build makes one of
 * them. Most view, selection, print and script calls are passed to page_, to the active frame's
 * document, or to every frame's document. The message handler drives loading: more-data messages
 * for the document's own URL lead to Build and the load-done notice, and load-status messages for
 * URLs that frames await lead to LoadFrameUrl. A history index shared by all frames gives back and
 * forward inside frames. useCount_ keeps DiscardView from deleting the view while a call into it
 * runs.
 */
#include "documents/HtmlDocument.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

#include "core/InternalMessages.h"
#include "core/MessageHandler.h"
#include "core/Preferences.h"
#include "documents/DocumentList.h"
#include "documents/DocumentMessages.h"
#include "documents/DocumentWindows.h"
#include "documents/FrameTree.h"
#include "documents/HtmlPageDocument.h"
#include "html/HtmlElement.h"
#include "html/HtmlTables.h"
#include "html/UrlContentFeed.h"
#include "layout/PaintDevice.h"
#include "net/CookieStore.h"
#include "net/UrlRecord.h"

namespace {

bool FramesEnabled() {
    // Frames are on unless preferences exist and turn them off.
    return !g_preferences || g_preferences->Get(PrefInt::Frames) != 0;
}

bool IsImageKind(int kind) {
    // Content of these kinds is neither searched for a frame set nor fetched as document content.
    return kind == 2 || kind == 3 || kind == 6;
}

// Walks the frames of a tree, calling f on each frame's current document
// (frames without one are walked into).
template <typename F>
void WalkFrames(FrameNode& node, F& f) {
    // The walk stops at any node that has a document, so nested HTML documents' frames are reached
    // only if f descends itself.
    if (Document* d = node.CurrentDocument()) {
        f(node, *d);
        return;
    }
    for (FrameNode* c = node.FirstChild(); c; c = c->NextSibling()) WalkFrames(*c, f);
}

// All frames answer nonzero; a frame without a document answers 0 while it
// waits for its URL.
template <typename F>
bool AllFrames(FrameNode& node, F f, bool waitingCounts) {
    // A frame's document decides for it. An empty frame passes unless waitingCounts is set, in
    // which case it fails while its URL is loading or it awaits one. The first failure ends the
    // walk.
    if (Document* d = node.CurrentDocument()) return f(*d);
    if (!node.isFrameSet) {
        if (!waitingCounts) return true;
        bool loading = !node.awaitedUrl.IsEmpty() && node.awaitedUrl->GetLoadStatus(true) == kLoadLoading;
        return !(loading || node.awaiting);
    }
    for (FrameNode* c = node.FirstChild(); c; c = c->NextSibling()) {
        if (!AllFrames(*c, f, waitingCounts)) return false;
    }
    return true;
}

// 0 while unknown, 1 for a page, 2 when the content's body is a frame set:
// the first element after the head's that holds content decides.
int FrameSetState(const DocumentContent& content) {
    // For example, HEAD, a whitespace text node, then FRAMESET gives 2, and HEAD then the text
    // "Hi" gives 1. HEAD alone gives 0 until the content is complete, then 1.
    HtmlElement* root = content.Root();
    if (!root) return 0;
    for (HtmlElement* e = root->FirstChild(); e; e = e->NextSibling()) {
        switch (e->Type()) {
            case kTagHead: case kTagScript: case kTagTitle: case kTagIsindex:
            case kTagBase: case kTagMeta: case kTagStyle: case kTagLink:
                continue;
            case kTextNode: {
                const char* t = e->GetText();
                while (t && (*t == ' ' || *t == '\n' || *t == '\r' || *t == '\t')) ++t;
                if (!t || !*t) continue;
                return 1;
            }
            case kTagFrameset:
                return 2;
            default:
                return 1;
        }
    }
    return content.IsComplete() ? 1 : 0;
}

int CompareNoCase(const char* a, const char* b) {
    return strcasecmp(a, b);
}

}  // namespace

template <typename F>
void HtmlDocument::ForEachFrameDocument(F f) {
    // Nothing is walked for a page document.
    if (frameRoot_) WalkFrames(*frameRoot_, f);
}

HtmlDocument::HtmlDocument(PaintDevice* device, MessageHandler* handler, const UrlHandle& url, int32_t width,
                           int32_t height, int32_t frameId)
    : Document(device, handler, url, width, height, frameId) {}

HtmlDocument::~HtmlDocument() {
    // useCount_ is forced to 0 before DiscardView, which refuses while it is 1 or more, so the
    // frame tree and page are deleted with the document.
    activeFrame_ = nullptr;
    SetActive(false);
    deferredScripts_.clear();
    DropScriptRequests();
    useCount_ = 0;
    DiscardView();
    if (handler_) handler_->UnregisterAll(this);
    content_ = DocumentContentHandle();
    url_->ReleaseUnusedData();
}

HtmlDocument* HtmlDocument::EnclosingDocument() const {
    // This is the document that owns the frame this one is shown in; it is null for a document not
    // shown in a frame.
    return containerFrame_ ? containerFrame_->owner : nullptr;
}

HtmlDocument* HtmlDocument::TopHtmlDocument() {
    HtmlDocument* top = this;
    while (HtmlDocument* up = top->EnclosingDocument()) top = up;
    return top;
}

bool HtmlDocument::ContentIsFrameSet() const {
    return !content_.IsEmpty() && FrameSetState(*content_.Get()) == 2;
}

void HtmlDocument::DiscardView() {
    // DiscardView refuses while a call into the view is running. The members are cleared before
    // the deletes, so code run during deletion sees no view.
    if (useCount_ >= 1) return;
    if (handler_) handler_->UnregisterAll(this);
    FrameNode* root = frameRoot_;
    HtmlPageDocument* page = page_;
    frameRoot_ = nullptr;
    page_ = nullptr;
    activeFrame_ = nullptr;
    dragNode_ = nullptr;
    delete root;
    delete page;
}

void HtmlDocument::ShowView() {
    // A page just refreshes its layout. A frame set has each frame's document shown, recursing
    // into nested HTML documents.
    if (page_) {
        page_->RefreshLayout();
        return;
    }
    auto show = [](FrameNode&, Document& d) {
        if (d.GetKind() == kDocHtml) static_cast<HtmlDocument&>(d).ShowView();
        if (d.GetKind() == kDocHtmlPage) static_cast<HtmlPageDocument&>(d).RefreshLayout();
    };
    ForEachFrameDocument(show);
}

void HtmlDocument::GoToFragment(const UrlHandle& url) {
    // Only a page document can jump to a fragment.
    Document* d = Active();
    if (d && d->GetKind() == kDocHtmlPage) static_cast<HtmlPageDocument*>(d)->JumpToFragment(url.GetFragment());
}

Document* HtmlDocument::Active() {
    // This is the active frame's document when it has one, otherwise page_. For a frame set
    // without an active frame that is null, and the calls below that pass to Active() then give
    // their empty answers.
    if (activeFrame_) {
        if (Document* d = activeFrame_->CurrentDocument()) return d;
    }
    return page_;
}

Document* HtmlDocument::GetActiveFrameDocument() {
    return frameRoot_ && activeFrame_ ? activeFrame_->CurrentDocument() : nullptr;
}

FrameNode* HtmlDocument::CycleActiveFrame(bool backwards) {
    if (!frameRoot_) return nullptr;
    std::vector<FrameNode*> frames;
    // The frames of this document's own tree are collected in document order; nested documents'
    // frames are not included.
    std::vector<FrameNode*> stack{frameRoot_};
    while (!stack.empty()) {
        FrameNode* n = stack.back();
        stack.pop_back();
        if (!n->isFrameSet) frames.push_back(n);
        // Children pushed last to first come off in their order.
        std::vector<FrameNode*> children;
        for (FrameNode* c = n->FirstChild(); c; c = c->NextSibling()) children.push_back(c);
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    // The choice wraps around. With 3 frames and the active one at index 2, forward gives 0 and
    // backward gives 1. When the active frame is not among them, forward picks the first frame and
    // backward the last.
    if (frames.empty()) return nullptr;
    const auto at = std::find(frames.begin(), frames.end(), activeFrame_);
    const size_t count = frames.size();
    size_t next = 0;
    if (at != frames.end()) {
        const size_t index = static_cast<size_t>(at - frames.begin());
        next = backwards ? (index + count - 1) % count : (index + 1) % count;
    } else if (backwards) {
        next = count - 1;
    }
    SetActiveFrame(frames[next]);
    return activeFrame_;
}

namespace {

bool FramesShowActive() {
    return g_preferences && g_preferences->Get(PrefInt::FramesShowActive) != 0;
}

// The frame's window frame inverted: drawn once it is marked, again when
// it stops being so.
void ToggleFrameHighlight(FrameNode* frame) {
    PaintDevice* device = frame ? frame->Device() : nullptr;
    // Only a visible frame window is inverted; the toggle does nothing for hidden or windowless
    // frames.
    if (device && frame->FrameWindow() && IsWindowVisible(frame->FrameWindow())) device->InvertWindowFrame(1);
}

bool OfferDialogMessage(FrameNode& node, MSG* message) {
    // The pane's own keys are its key map's (Enter follows the link, Esc
    // stops); its fields' are the dialog's.
    if (HWND window = node.FrameWindow(); window && message->hwnd != window && IsDialogMessageA(window, message))
        return true;
    // A frame showing an HTML document offers the message to that document's own frame tree before
    // this node's children get it.
    if (Document* d = node.CurrentDocument(); d && d->GetKind() == kDocHtml) {
        if (static_cast<HtmlDocument*>(d)->IsFrameDialogMessage(message)) return true;
    }
    for (FrameNode* c = node.FirstChild(); c; c = c->NextSibling()) {
        if (OfferDialogMessage(*c, message)) return true;
    }
    return false;
}

}  // namespace

void HtmlDocument::SetActiveFrame(FrameNode* frame) {
    if (frame == activeFrame_) return;
    // Inverting undoes itself, so the old mark is drawn again to remove it and the new one is
    // drawn once. With the preference off, no marks are drawn.
    const bool show = FramesShowActive();
    if (show) ToggleFrameHighlight(activeFrame_);
    activeFrame_ = frame;
    if (show) ToggleFrameHighlight(activeFrame_);
}

bool HtmlDocument::IsFrameDialogMessage(MSG* message) {
    if (!frameRoot_ || !message) return false;
    // Dialog handling may reach code that lets documents go.
    ++useCount_;
    const bool taken = OfferDialogMessage(*frameRoot_, message);
    --useCount_;
    return taken;
}

bool HtmlDocument::ShownActive() {
    // This is true only for a document in a frame, with the preference on, whose container frame
    // is the top document's active frame.
    if (!containerFrame_ || !FramesShowActive()) return false;
    HtmlDocument* top = TopHtmlDocument();
    return top && top->ActiveFrame() == containerFrame_;
}

FrameNode* HtmlDocument::FindFrameByWindow(HWND window) {
    return frameRoot_ ? ::FindFrameByWindow(*frameRoot_, window) : nullptr;
}

void HtmlDocument::WatchFrameUrl(uint32_t urlId) {
    // Each id is registered once, so a second frame waiting for the same URL adds no second
    // registration.
    if (handler_ && !handler_->IsRegistered(this, kMsgLoadStatus, urlId))
        (void)handler_->Register(this, kMsgLoadStatus, urlId);
}

void HtmlDocument::LoadFrameUrl(uint32_t urlId) {
    if (!frameRoot_) return;
    std::vector<FrameNode*> waiting;
    struct Key {
        uint32_t id;
    } key{urlId};
    // Collect first: making a document can change the tree below.
    std::vector<FrameNode*> stack{frameRoot_};
    while (!stack.empty()) {
        FrameNode* n = stack.back();
        stack.pop_back();
        // Every node in this tree waiting for urlId is collected, and nested HTML documents get
        // the same call for their own trees.
        if (n->awaiting && !n->awaitedUrl.IsEmpty() && n->awaitedUrl->GetId() == key.id) waiting.push_back(n);
        for (FrameNode* c = n->FirstChild(); c; c = c->NextSibling()) stack.push_back(c);
        if (Document* d = n->CurrentDocument()) {
            if (d->GetKind() == kDocHtml) static_cast<HtmlDocument*>(d)->LoadFrameUrl(urlId);
        }
    }
    // A waiting frame whose URL is not loaded stops waiting and gets no document. Loaded ones get
    // a document at the current historyIndex_, started at once.
    for (FrameNode* n : waiting) {
        int status = n->awaitedUrl->GetLoadStatus(true);
        if (status != kLoadLoaded) {
            n->awaiting = false;
            continue;
        }
        CreateFrameDocument(*n, handler_, historyIndex_, true, false);
    }
}

// --- starting -----------------------------------------------------------------

int HtmlDocument::Start(int32_t reload, int32_t a, int32_t startArg) {
    startArg_ = startArg;
    const uint32_t id = url_->GetId();
    // Registration for this URL's more-data messages happens once, so arriving data reaches
    // OnMessage.
    if (handler_ && !handler_->IsRegistered(this, kMsgMoreData, id)) (void)handler_->Register(this, kMsgMoreData, id);
    // Content is fetched only for kinds other than images, and only when there is none or it has
    // no root yet. While the document is active, the content's page is locked.
    if (!IsImageKind(url_->GetContentKind()) && (content_.IsEmpty() || !content_->Root())) {
        if (handler_) url_->GetDocumentContent(handler_);
        content_ = DocumentContentOf(*url_.Record());
        if (PageProperties* page = content_.GetPage()) page->SetDocumentUrl(url_);
        if (active_ && !content_.IsEmpty()) content_.GetPage()->LockAll();
    }
    checkReload_ = 0;
    return Build(reload, startArg);
}

int HtmlDocument::Build(int32_t reload, int32_t startArg) {
    // The view is decided once. While frames are on, Build answers kStartRelayout until content
    // exists, FrameSetState decides, and the FRAMESET element is closed, so the tree is built from
    // a complete element; otherwise a page is made.
    if (!frameRoot_ && !page_) {
        bool frames = FramesEnabled() && !IsImageKind(url_->GetContentKind());
        HtmlElement* frameset = nullptr;
        if (frames) {
            if (content_.IsEmpty()) return kStartRelayout;
            int body = FrameSetState(*content_.Get());
            if (body == 0) return kStartRelayout;
            if (body == 2) {
                frameset = content_->FindElementOfType(kTagFrameset);
                if (!frameset || !content_->IsElementClosed(frameset)) return kStartRelayout;
            }
        }
        if (!frameset) {
            page_ = new HtmlPageDocument(this, device_, handler_, url_, width_, height_, frameId_);
            page_->SetScrolling(scrolling_);
            page_->SetScrollY(scrollY_);
            page_->SetScrollX(scrollX_);
            page_->SetActive(true);
        } else {
            PaintDevice* parentDevice = device_;
            int32_t x = 0, y = 0;
            if (containerFrame_) {
                // A nested frame set brings its own frame windows inside the
                // window of the enclosing one.
                parentDevice = containerFrame_->parentDevice;
                x = containerFrame_->AbsoluteX();
                y = containerFrame_->AbsoluteY();
            }
            // The root gets id 0, this document's size, and the enclosing frame's absolute
            // position, so its children's absolute positions come out in the outer window's units.
            frameRoot_ = new FrameNode(0, x, y, width_, height_, this, frameset, parentDevice, 2, width_);
            HtmlDocument* top = TopHtmlDocument();
            // Only the top document restarts ids at 1. Nested sets keep taking ids from the top,
            // so ids stay unique in the window.
            if (top == this) nextFrameId_ = 1;
            int code = BuildFrameTree(*frameRoot_, *top);
            // When some frame waits, this document's registrations are dropped and rebuilt. More
            // data for its own URL is registered again, and the top document watches each awaited
            // URL.
            if (code != 11 && handler_) {
                handler_->UnregisterAll(this);
                (void)handler_->Register(this, kMsgMoreData, url_->GetId());
                // The frames still waiting keep their watch.
                std::vector<FrameNode*> stack{frameRoot_};
                while (!stack.empty()) {
                    FrameNode* n = stack.back();
                    stack.pop_back();
                    if (n->awaiting && !n->awaitedUrl.IsEmpty()) top->WatchFrameUrl(n->awaitedUrl->GetId());
                    for (FrameNode* c = n->FirstChild(); c; c = c->NextSibling()) stack.push_back(c);
                }
            }
        }
    }
    if (!frameRoot_) {
        if (!page_) return kStartShown;
        // A scroll position kept by ResetToUrl is handed to the new page once and then cleared to
        // -1.
        if (savedPosition_ >= 0) {
            page_->SetSavedPosition(savedPosition_);
            savedPosition_ = -1;
        }
        const int code = page_->Start(reload, 0, startArg);
        RunDeferredScripts();
        return code;
    }
    // For a frame set, the steps run in order: update the scroll bars, size the root, divide it
    // among the frames, show their windows, repaint the owning window for the borders, then start
    // each frame's document.
    WindowServices().UpdateScrollBars(DeviceWindow());
    int32_t x = containerFrame_ ? containerFrame_->AbsoluteX() : 0;
    int32_t y = containerFrame_ ? containerFrame_->AbsoluteY() : 0;
    int32_t width = width_, height = height_;
    // A window's own frame set fills the window as it is now: the scroll bars
    // of the page before may just have gone. Its pixels are units at the
    // window's zoom.
    RECT client = {};
    if (!containerFrame_ && DeviceWindow() && GetClientRect(DeviceWindow(), &client)) {
        const int scale = WindowServices().GetScale(DeviceWindow());
        // Client pixels are turned back into layout units at the window's zoom, as the frame
        // rectangles are in units.
        width = PaintDevice::ToUnits(client.right, scale);
        height = PaintDevice::ToUnits(client.bottom, scale);
    }
    SetFrameRect(*frameRoot_, x, y, width, height, false);
    // The root's own position is that of the enclosing frame: its children
    // are placed relative to it.
    LayoutFrameSet(*frameRoot_, true, true, frameRoot_->border);
    ShowFrameWindows(*frameRoot_);
    if (device_ && DeviceWindow()) InvalidateRect(DeviceWindow(), nullptr, TRUE);
    const int code = StartFrames(*frameRoot_, reload, startArg);
    RunDeferredScripts();
    return code;
}

// --- messages -------------------------------------------------------------------

void HtmlDocument::OnMessage(uint32_t message, uint32_t p1, uint32_t p2) {
    if (message == kMsgScriptResult) {
        // Only the frame set's own requests: pages post the same number.
        if (p1 == kScriptRequestTag) OnScriptRequestMessage(p2);
        return;
    }
    if (message == kMsgLoadStatus) {
        // A URL that a frame waits for has arrived (or failed).
        int status = static_cast<int>((p2 >> 8) & 0xFF);
        // While the URL is still loading, the watch stays. Any other status ends the watch for
        // that id, and the waiting frames either take the data or give up.
        if (status == kLoadLoading) return;
        if (handler_) handler_->Unregister(this, kMsgLoadStatus, p1);
        LoadFrameUrl(p1);
        return;
    }
    // Only more-data messages for this document's own URL go on from here.
    if (message != kMsgMoreData || p1 != url_->GetId()) return;
    if (!frameRoot_) {
        // When data arrives before the view is decided, Build is tried again. A page, or no view
        // at all, ends here with the load-step check.
        if (!page_) Build(0, startArg_);
        if (!frameRoot_) {
            OnLoadStepDone();
            return;
        }
    }
    if (handler_) handler_->Post(kMsgRepainted, static_cast<uint32_t>(frameId_), 0);
    // Once its own URL is no longer loading, the frame set may report that it is done.
    if (url_->GetLoadStatus(true) != kLoadLoading) OnUrlLoaded(p1);
    OnLoadStepDone();
}

void HtmlDocument::OnUrlLoaded(uint32_t urlId) {
    // The frame set reports only when every frame is complete and no frame document has pending
    // work. The notice carries the window's own URL id when the window has one.
    if (!IsComplete() || GetPendingCount() != 0) return;
    // A single page reports its own end; the frame set reports for its
    // frames, once.
    if (page_) return;
    if (handler_) {
        handler_->Unregister(this, kMsgMoreData, url_->GetId());
        uint32_t windowUrl = WindowServices().GetWindowUrlId(handler_->Window());
        handler_->Post(kMsgLoadNotice, kNoticeDocumentDone, windowUrl ? windowUrl : url_->GetId());
    }
    OnLoadStepDone();
}

void HtmlDocument::OnLoadStepDone() {
    // loadPending_ is set by SetActive(true) and cleared here, so this step runs once per
    // activation. After this document is handled, the call moves on to the enclosing document.
    if (!loadPending_ || (!frameRoot_ && !page_) || !IsComplete()) return;
    loadPending_ = false;
    if (page_) {
        page_->OnLoadStepDone();
    } else {
        // Frame sets whose frames are all complete fire their load event,
        // children first.
        FireEvent(kEventLoad, 0, 0, 0, 0);
    }
    if (HtmlDocument* up = EnclosingDocument()) up->OnLoadStepDone();
}

// --- view operations ------------------------------------------------------------

uint8_t HtmlDocument::Paint(const RECT& rect) {
    // Painting also gives a finished load its chance to fire.
    OnLoadStepDone();
    if (frameRoot_) {
        // A frame set's own window shows only the background and the borders between frames,
        // because each frame paints in its own window.
        if (device_) {
            DeviceRect area{rect.left, rect.top, rect.right, rect.bottom};
            device_->FillBackground(area);
            PaintFrameBorders(*frameRoot_, *device_);
        }
        return 0;
    }
    if (page_) {
        const uint8_t painted = page_->Paint(rect);
        // The active frame's mark is drawn over what was just painted.
        if (device_ && ShownActive()) device_->InvertWindowFrame(1);
        return painted;
    }
    // With neither a page nor frames yet, only the background is painted and the answer is 2.
    if (device_) {
        DeviceRect area{rect.left, rect.top, rect.right, rect.bottom};
        device_->FillBackground(area);
    }
    return 2;
}

void HtmlDocument::ResetToUrl(const UrlHandle& url, int32_t width, int32_t height) {
    // Everything tied to the old URL goes: registrations, the view, the content and its page lock.
    // A page's vertical scroll position is kept in savedPosition_ for the next page, and
    // checkReload_ is set to 1.
    if (handler_) handler_->UnregisterAll(this);
    if (frameRoot_) {
        ReleaseLayout();
    } else if (page_) {
        savedPosition_ = page_->ScrollY();
    }
    DiscardView();
    url_ = url;
    width_ = width;
    height_ = height;
    if (active_ && !content_.IsEmpty()) content_.GetPage()->UnlockAll();
    content_ = DocumentContentHandle();
    scrollX_ = scrollY_ = 0;
    checkReload_ = 1;
}

void HtmlDocument::ReleaseLayout() {
    // Only the current documents of the frames release their layout.
    if (frameRoot_)
        ForEachFrameDocument([](FrameNode&, Document& d) { d.ReleaseLayout(); });
    else if (page_)
        page_->ReleaseLayout();
}

void HtmlDocument::DiscardLayoutState() {
    if (Document* d = Active()) d->DiscardLayoutState();
}

uint8_t HtmlDocument::PreparePrint(PaintDevice* printer, int32_t firstPage, int32_t selectionOnly) {
    Document* d = Active();
    return d ? d->PreparePrint(printer, firstPage, selectionOnly) : 5;
}

uint8_t HtmlDocument::PrintPage(PaintDevice* printer, int32_t selectionOnly, int32_t spare) {
    Document* d = Active();
    return d ? d->PrintPage(printer, selectionOnly, spare) : 5;
}

uint8_t HtmlDocument::FormatToDevice(PaintDevice* device) {
    // Only a page can be formatted for a device; otherwise the answer is 5.
    return !frameRoot_ && page_ ? page_->FormatToDevice(device) : 5;
}

void HtmlDocument::SetScrollX(int32_t value) {
    scrollX_ = value;
    if (page_) page_->SetScrollX(value);
}

void HtmlDocument::SetScrollY(int32_t value) {
    scrollY_ = value;
    if (page_) page_->SetScrollY(value);
}

int32_t HtmlDocument::SetSize(int32_t width, int32_t height, bool notify, bool quiet) {
    const int32_t oldWidth = width_, oldHeight = height_;
    // The base size is set first, quietly. On widening, horizontal scroll is clamped to the
    // content, so content 800 wide at width 600 with scrollX_ 300 gives min(300, 200) = 200, and
    // never below 0.
    Document::SetSize(width, height, false, true);
    if (width > oldWidth && scrollX_ != 0) {
        int32_t right = GetContentWidth();
        scrollX_ = std::max<int32_t>(0, std::min(scrollX_, right - width));
    }
    // An unchanged size needs no new layout.
    if (width == oldWidth && height == oldHeight) return 0;
    if (frameRoot_) {
        int32_t x = containerFrame_ ? containerFrame_->AbsoluteX() : 0;
        int32_t y = containerFrame_ ? containerFrame_->AbsoluteY() : 0;
        // A frame set forces every frame to restart, re-divides the space, and starts the frames
        // again unless quiet is set.
        SetFrameRect(*frameRoot_, x, y, width, height, true);
        LayoutFrameSet(*frameRoot_, true, true, frameRoot_->border);
        if (!quiet) Start(0, 0, 0);
    } else if (page_) {
        page_->SetSize(width, height, true, quiet);
    }
    return 0;
}

int32_t HtmlDocument::GetContentWidth() {
    if (page_) return page_->GetContentWidth();
    return frameRoot_ ? frameRoot_->width : 0;
}

int32_t HtmlDocument::GetContentHeight() {
    if (page_) return page_->GetContentHeight();
    return frameRoot_ ? frameRoot_->height : 0;
}

const char* HtmlDocument::DescribePoint(int32_t x, int32_t y, HtmlElement** element, const char** fragment,
                                        int32_t* ismap) {
    return !frameRoot_ && page_ ? page_->DescribePoint(x, y, element, fragment, ismap) : nullptr;
}

UrlHandle HtmlDocument::ActivateAtPoint(int32_t x, int32_t y, LinkHit* hit) {
    // Only a page has links. A hit's target name is turned into a frame id by ResolveTarget.
    if (frameRoot_ || !page_) return UrlHandle();
    UrlHandle url = page_->ActivateAtPoint(x, y, hit);
    if (!url.IsEmpty() && hit) ResolveTarget(hit->target, &hit->targetFrame);
    return url;
}

int32_t HtmlDocument::MoveLinkFocus(bool forward, RECT* focus) {
    Document* d = Active();
    return d ? d->MoveLinkFocus(forward, focus) : 0;
}

UrlHandle HtmlDocument::ActivateFocused(LinkHit* hit) {
    Document* d = Active();
    UrlHandle url = d ? d->ActivateFocused(hit) : UrlHandle();
    if (!url.IsEmpty() && hit) ResolveTarget(hit->target, &hit->targetFrame);
    return url;
}

UrlHandle HtmlDocument::SelectAdjacentLink(bool forward, RECT* focus, LinkHit* hit) {
    Document* d = Active();
    return d ? d->SelectAdjacentLink(forward, focus, hit) : UrlHandle();
}

int32_t HtmlDocument::SelectAdjacentText(bool headings, bool forward, RECT* focus) {
    Document* d = Active();
    return d ? d->SelectAdjacentText(headings, forward, focus) : 0;
}

UrlHandle HtmlDocument::GetFrameUrlForId(int32_t id) {
    // A page looks the id up itself; a frame set uses its own frames.
    if (!frameRoot_) return page_ ? page_->GetFrameUrlForId(id) : UrlHandle();
    return GetUrlOfFrame(id);
}

const char* HtmlDocument::GetTitle() {
    return content_.IsEmpty() ? nullptr : content_->GetTitle();
}

uint8_t HtmlDocument::GetCursorKind(int32_t x, int32_t y) {
    // Over a border that can be dragged the answer is 6, otherwise 0.
    if (frameRoot_) return HitFrameBorder(x, y) ? 6 : 0;
    return page_ ? page_->GetCursorKind(x, y) : 0;
}

HtmlElement* HtmlDocument::ElementAtPoint(int32_t x, int32_t y) {
    return !frameRoot_ && page_ ? page_->ElementAtPoint(x, y) : nullptr;
}

FormSubmission* HtmlDocument::SubmitAtPoint(int32_t x, int32_t y, HtmlElement* element) {
    return !frameRoot_ && page_ ? page_->SubmitAtPoint(x, y, element) : nullptr;
}

int HtmlDocument::ReleaseData() {
    // The call is refused with 0 while the view is in use. Otherwise the content is dropped, after
    // unlocking it if active, each frame's document or the page releases its data, and the answer
    // is 1.
    if (useCount_ > 0) return 0;
    if (active_ && !content_.IsEmpty()) content_.GetPage()->UnlockAll();
    content_ = DocumentContentHandle();
    if (frameRoot_)
        ForEachFrameDocument([](FrameNode&, Document& d) { d.ReleaseData(); });
    else if (page_)
        page_->ReleaseData();
    return 1;
}

void HtmlDocument::Stop(int32_t flag) {
    if (frameRoot_) {
        MessageHandler* handler = handler_;
        // Each frame document stops, and its frame's awaited URL drops this handler as a target.
        // Afterwards all registrations go and the load step is checked.
        ForEachFrameDocument([flag, handler](FrameNode& n, Document& d) {
            d.Stop(flag);
            if (handler && !n.awaitedUrl.IsEmpty()) n.awaitedUrl->RemoveTarget(handler);
        });
    } else if (page_) {
        page_->Stop(flag);
    }
    if (handler_) handler_->UnregisterAll(this);
    OnLoadStepDone();
}

int32_t HtmlDocument::ReloadImages(int32_t flag) {
    if (frameRoot_) {
        ForEachFrameDocument([flag](FrameNode&, Document& d) { d.ReloadImages(flag); });
        return 0;
    }
    return page_ ? page_->ReloadImages(flag) : 0;
}

int32_t HtmlDocument::LoadImageUrl(UrlHandle url) {
    Document* d = Active();
    return d ? d->LoadImageUrl(url) : 0;
}

int32_t HtmlDocument::LoadElementImage(HtmlElement* element) {
    Document* d = Active();
    return d ? d->LoadElementImage(element) : 0;
}

void HtmlDocument::PagePointAction(int32_t x, int32_t y) {
    if (!frameRoot_ && page_) page_->PagePointAction(x, y);
}

int32_t HtmlDocument::LoadInlineObjects() {
    if (frameRoot_) {
        ForEachFrameDocument([](FrameNode&, Document& d) { d.LoadInlineObjects(); });
        return 0;
    }
    return page_ ? page_->LoadInlineObjects() : 0;
}

void HtmlDocument::SelectAll() {
    if (Document* d = Active()) d->SelectAll();
}
void HtmlDocument::ClearSelection() {
    if (Document* d = Active()) d->ClearSelection();
}
void HtmlDocument::BeginSelection(int32_t x, int32_t y) {
    if (Document* d = Active()) d->BeginSelection(x, y);
}
void HtmlDocument::ExtendSelection(int32_t x, int32_t y) {
    if (Document* d = Active()) d->ExtendSelection(x, y);
}
int32_t HtmlDocument::GetSelectionSize() {
    Document* d = Active();
    return d ? d->GetSelectionSize() : 0;
}
int32_t HtmlDocument::CopySelection(char* buffer, int32_t size) {
    Document* d = Active();
    return d ? d->CopySelection(buffer, size) : 0;
}
int32_t HtmlDocument::FindText(const char* text, int32_t length, bool forward, bool caseSensitive, bool wholeWord,
                               bool continueSearch, RECT* found) {
    Document* d = Active();
    return d ? d->FindText(text, length, forward, caseSensitive, wholeWord, continueSearch, found) : 0;
}

UrlHandle HtmlDocument::GetUrlOfFrame(int32_t frameId) {
    // A frame's awaited URL comes before its shown document's URL, so a frame being loaded reports
    // the URL it is getting.
    if (frameId < 0 || !frameRoot_) return UrlHandle();
    FrameNode* frame = FindFrameById(*frameRoot_, frameId);
    if (!frame) return UrlHandle();
    if (!frame->awaitedUrl.IsEmpty()) return frame->awaitedUrl;
    Document* d = frame->CurrentDocument();
    return d ? d->GetUrl() : UrlHandle();
}

int32_t HtmlDocument::IsFormatted() {
    // Frames without a document count as formatted here, since waiting is not counted.
    if (frameRoot_) return AllFrames(*frameRoot_, [](Document& d) { return d.IsFormatted() != 0; }, false) ? 1 : 0;
    return page_ ? page_->IsFormatted() : 0;
}

int32_t HtmlDocument::NeedsNewFormat() {
    if (frameRoot_) {
        int32_t any = 0;
        // The answer is nonzero when any frame document needs a new format.
        ForEachFrameDocument([&any](FrameNode&, Document& d) { any = any || d.NeedsNewFormat(); });
        return any;
    }
    return page_ ? page_->NeedsNewFormat() : 0;
}

int32_t HtmlDocument::NeedsReload(bool check) {
    return Document::NeedsReload(check);
}

int32_t HtmlDocument::ImagesChanged(int32_t a) {
    if (frameRoot_) {
        ForEachFrameDocument([a](FrameNode&, Document& d) { d.ImagesChanged(a); });
        return 0;
    }
    return page_ ? page_->ImagesChanged(a) : 0;
}

int32_t HtmlDocument::IsComplete() {
    // Here frames that are still waiting count as incomplete.
    if (frameRoot_) return AllFrames(*frameRoot_, [](Document& d) { return d.IsComplete() != 0; }, true) ? 1 : 0;
    return page_ ? page_->IsComplete() : 0;
}

int32_t HtmlDocument::GetPendingCount() {
    if (frameRoot_) {
        int32_t any = 0;
        ForEachFrameDocument([&any](FrameNode&, Document& d) {
            // The first nonzero count found is the answer.
            if (!any) any = d.GetPendingCount();
        });
        return any;
    }
    return page_ ? page_->GetPendingCount() : 0;
}

int32_t HtmlDocument::SetActive(bool on) {
    // useCount_ is raised for the call so that nothing it reaches can discard the view.
    ++useCount_;
    bool was = active_ != 0;
    Document::SetActive(on);
    // The page is locked only on the change from off to on and unlocked only on the change from on
    // to off, so repeated calls do not lock twice.
    if (on && !was && !content_.IsEmpty()) content_.GetPage()->LockAll();
    if (!on && was && !content_.IsEmpty()) content_.GetPage()->UnlockAll();
    if (frameRoot_) {
        // A frame set drops its registrations before switching its frames on or off.
        if (handler_) handler_->UnregisterAll(this);
        ActivateFrames(*frameRoot_, on);
    } else if (page_) {
        page_->SetActive(on);
    }
    // Each activation arms the load step again for OnLoadStepDone.
    if (on) loadPending_ = true;
    if (!on && was) {
        // Leaving the frame set: its unload handler runs, and what it had
        // waiting to run goes.
        deferredScripts_.clear();
        if (frameRoot_) (void)FireEvent(kEventUnload, 0, 0, 0, 0);
        DropScriptRequests();
    }
    --useCount_;
    return 0;
}

int HtmlDocument::ApplyImageMode(int mode) {
    if (frameRoot_) {
        ForEachFrameDocument([mode](FrameNode&, Document& d) { d.ApplyImageMode(mode); });
        return kStartNothing;
    }
    return page_ ? page_->ApplyImageMode(mode) : kStartNothing;
}

void HtmlDocument::MarkForNewFormat() {
    if (frameRoot_)
        ForEachFrameDocument([](FrameNode&, Document& d) { d.MarkForNewFormat(); });
    else if (page_)
        page_->MarkForNewFormat();
}

void HtmlDocument::RepaintAll() {
    if (frameRoot_) {
        ForEachFrameDocument([](FrameNode& n, Document&) {
            // Each frame window takes the current zoom before it is repainted; frames without a
            // window are skipped.
            if (!n.FrameWindow()) return;
            ZoomFramesWindow(n.FrameWindow());
            InvalidateRect(n.FrameWindow(), nullptr, TRUE);
        });
    }
    if (device_) device_->InvalidateArea(0, 0, width_, height_, false);
}

void HtmlDocument::RedrawUrl(const UrlHandle& url) {
    if (frameRoot_)
        ForEachFrameDocument([&url](FrameNode&, Document& d) { d.RedrawUrl(url); });
    else if (page_)
        page_->RedrawUrl(url);
}

int32_t HtmlDocument::ShowsUrlId(uint32_t id, bool check) {
    // The answer is nonzero when the base document or any frame document shows a URL with that id.
    if (Document::ShowsUrlId(id, check)) return 1;
    int32_t found = 0;
    ForEachFrameDocument([&found, id](FrameNode&, Document& d) {
        if (!found && !d.GetUrl().IsEmpty() && d.GetUrl()->GetId(true) == id) found = 1;
    });
    return found;
}

void HtmlDocument::ShowFrameUrl(int32_t frameId, int32_t a) {
    if (!frameRoot_) return;
    // A negative id means the root frame. The frame is marked waiting, and CreateFrameDocument
    // clears the mark when it makes the document.
    FrameNode* frame = frameId < 0 ? frameRoot_ : FindFrameById(*frameRoot_, frameId);
    if (!frame || frame->awaitedUrl.IsEmpty()) return;
    frame->awaiting = true;
    // A fresh copy of the page the frame shows (Reload Frame) takes that
    // page's place in the history: no step is added, none ahead is lost.
    Document* shown = frame->current ? frame->current->document : nullptr;
    if (WindowServices().GetLoadFlagA(DeviceWindow()) && shown &&
        shown->GetUrl().Record() == frame->awaitedUrl.Record()) {
        CreateFrameDocument(*frame, handler_, frame->current->historyIndex, true, true);
        return;
    }
    // A new step cuts every frame's entries beyond the current index, then advances the index. The
    // frame's new document gets that index, and the window's reload flag decides whether the shown
    // entry is replaced.
    CutFrameHistories(*frameRoot_, historyIndex_);
    ++historyIndex_;
    CreateFrameDocument(*frame, handler_, historyIndex_, true, WindowServices().GetLoadFlagA(DeviceWindow()));
}

void HtmlDocument::UpdateFrameScrollBars(int32_t frameId) {
    // The document window's scroll bars are updated whatever frame id is given.
    WindowServices().UpdateScrollBars(DeviceWindow());
}

int32_t HtmlDocument::CanGoBackInside() {
    // An index above 0 means an earlier step exists.
    if (frameRoot_) return historyIndex_ > 0 ? 1 : 0;
    return page_ ? page_->CanGoBackInside() : 0;
}

int32_t HtmlDocument::CanGoForwardInside() {
    // Forward is possible while some frame holds an entry beyond the current index.
    if (frameRoot_) return historyIndex_ < HighestHistoryIndex(*frameRoot_) ? 1 : 0;
    return page_ ? page_->CanGoForwardInside() : 0;
}

int HtmlDocument::GoBackInside() {
    if (!frameRoot_) return page_ ? page_->GoBackInside() : kHistoryNothing;
    if (!CanGoBackInside()) return kHistoryNothing;
    --historyIndex_;
    // The shared index moves first, then every frame shows its entry for the new index.
    return GoToHistoryIndex(*frameRoot_, historyIndex_, 0, *TopHtmlDocument());
}

int HtmlDocument::GoForwardInside() {
    if (!frameRoot_) return page_ ? page_->GoForwardInside() : kHistoryNothing;
    if (!CanGoForwardInside()) return kHistoryNothing;
    ++historyIndex_;
    return GoToHistoryIndex(*frameRoot_, historyIndex_, 0, *TopHtmlDocument());
}

Document* HtmlDocument::FindDocumentByFrameId(int32_t id) {
    // The document's own frame id matches it; otherwise the frame documents are searched, and the
    // first one found wins.
    if (id == frameId_) return this;
    Document* found = nullptr;
    ForEachFrameDocument([&found, id](FrameNode&, Document& d) {
        if (!found) found = d.FindDocumentByFrameId(id);
    });
    return found;
}

int32_t HtmlDocument::GetFormatPosition() {
    if (frameRoot_) {
        int32_t v = 0;
        // The value of the last frame document walked is returned.
        ForEachFrameDocument([&v](FrameNode&, Document& d) { v = d.GetFormatPosition(); });
        return v;
    }
    return page_ ? page_->GetFormatPosition() : 0;
}

void HtmlDocument::StartClientPull(int32_t frameId) {
    // With a frame id, the client pull starts only in that frame's current document.
    if (frameRoot_ && frameId >= 0) {
        if (FrameNode* f = FindFrameById(*frameRoot_, frameId)) {
            if (Document* d = f->CurrentDocument()) d->StartClientPull(frameId);
        }
        return;
    }
    if (page_) page_->StartClientPull(frameId);
}

UrlHandle HtmlDocument::GetClientPullUrl(uint32_t id) {
    return !frameRoot_ && page_ ? page_->GetClientPullUrl(id) : UrlHandle();
}

UrlHandle HtmlDocument::GetBackgroundImageUrl() {
    Document* d = Active();
    return d ? d->GetBackgroundImageUrl() : UrlHandle();
}

void HtmlDocument::NotifyUrlChanged(const UrlHandle& url) {
    if (frameRoot_)
        ForEachFrameDocument([&url](FrameNode&, Document& d) { d.NotifyUrlChanged(url); });
    else if (page_)
        page_->NotifyUrlChanged(url);
}

void HtmlDocument::ResolveTarget(char* target, int32_t* frameId) {
    if (!frameId) return;
    // An empty target means this document.
    if (!target || !*target) {
        *frameId = frameId_;
        return;
    }
    // The names _self, _parent, _top and _blank, in any case, give this document's frame id, the
    // enclosing document's (-1 when there is none), -1 and -2. The target is emptied to mark it
    // resolved.
    if (CompareNoCase(target, "_self") == 0) {
        *frameId = frameId_;
        *target = '\0';
    } else if (CompareNoCase(target, "_parent") == 0) {
        HtmlDocument* parent = EnclosingDocument();
        *frameId = parent ? parent->FrameId() : -1;
        *target = '\0';
    } else if (CompareNoCase(target, "_top") == 0) {
        *frameId = -1;
        *target = '\0';
    } else if (CompareNoCase(target, "_blank") == 0) {
        *frameId = -2;
        *target = '\0';
    } else {
        FrameNode* found = frameRoot_ ? FindFrameByName(*frameRoot_, target) : nullptr;
        // The top document's tree is searched as well, only for documents with a frame id of 0 or
        // more that are not the top.
        if (!found && frameId_ >= 0) {
            HtmlDocument* top = TopHtmlDocument();
            if (top != this && top->FrameRoot()) found = FindFrameByName(*top->FrameRoot(), target);
        }
        if (found) {
            *frameId = found->id;
            *target = '\0';
        } else {
            *frameId = -1;  // the window code looks for a window of that name
        }
    }
}

void HtmlDocument::SetFrameAwaitedUrl(int32_t frameId, const UrlHandle& url) {
    // Empty URLs are ignored, so this never clears a frame's awaited URL.
    if (url.IsEmpty() || !frameRoot_) return;
    if (FrameNode* f = FindFrameById(*frameRoot_, frameId)) f->awaitedUrl = url;
}

PageProperties* HtmlDocument::GetPage() {
    return content_.GetPage();
}

int32_t HtmlDocument::GetDocumentProperty(int code, const char** outText, int32_t* outNumber) {
    static const char empty[] = "";
    // Both outputs are reset first, and without outText nothing is answered. Codes 4 and 151 give
    // the URL's name and 58 gives the title. Code 95 gives the cookie header, or empty text when
    // there is none, and 165 gives empty text.
    if (outText) *outText = nullptr;
    if (outNumber) *outNumber = 0;
    if (!outText) return 0;
    switch (code) {
        case 4:
        case 151:
            *outText = url_.GetName();
            break;
        case 58:
            *outText = GetTitle();
            break;
        case 95: {
            // What the next request for this page would carry.
            CookieStore* cookies = GetCookieStore();
            const char* header = cookies && url_.GetName() ? cookies->BuildCookieHeader(url_.GetName()) : nullptr;
            *outText = header ? header : empty;
            break;
        }
        case 165:
            *outText = empty;
            break;
        default:
            break;
    }
    return *outText ? 1 : 0;
}

UrlHandle HtmlDocument::GetUrlIfId(uint32_t id, bool check) {
    // The document's own URL is checked first. Next comes any frame's awaited URL, where the
    // search stops at the first match, and then the frame documents' URLs.
    if (!url_.IsEmpty() && url_->GetId() == id) return url_;
    UrlHandle found;
    // A frame's URL while it comes, or after it failed to come.
    std::vector<FrameNode*> stack;
    if (frameRoot_) stack.push_back(frameRoot_);
    while (!stack.empty() && found.IsEmpty()) {
        FrameNode* n = stack.back();
        stack.pop_back();
        if (!n->awaitedUrl.IsEmpty() && n->awaitedUrl->GetId() == id) found = n->awaitedUrl;
        for (FrameNode* c = n->FirstChild(); c; c = c->NextSibling()) stack.push_back(c);
    }
    ForEachFrameDocument([&found, id](FrameNode&, Document& d) {
        if (found.IsEmpty() && !d.GetUrl().IsEmpty() && d.GetUrl()->GetId() == id) found = d.GetUrl();
    });
    return found;
}

int32_t HtmlDocument::LoadUrlIntoFrameById(int32_t frameId, const UrlHandle& url) {
    if (!frameRoot_) return 0;
    FrameNode* f = FindFrameById(*frameRoot_, frameId);
    // Without the frame, the answer is 0. Otherwise the load is watched from the top document.
    return f ? LoadUrlIntoFrame(*f, url, *TopHtmlDocument()) : 0;
}

void HtmlDocument::SetFrameSecondUrl(int32_t frameId, const UrlHandle& url) {
    if (!frameRoot_) return;
    // When no frame has that id, nothing is set.
    if (FrameNode* f = FindFrameById(*frameRoot_, frameId)) f->secondUrl = url;
}

// --- dragging a frame border ------------------------------------------------------

namespace {

// No FRAME of the subtree refuses to be resized.
bool Resizable(FrameNode& node) {
    // A frame set without children counts as resizable.
    if (!node.isFrameSet) return !node.noResize;
    for (FrameNode* c = node.FirstChild(); c; c = c->NextSibling()) {
        if (!Resizable(*c)) return false;
    }
    return true;
}

// The child after the border under the absolute point, searching nested
// frame sets too.
FrameNode* BorderAt(FrameNode& node, int32_t x, int32_t y, int32_t border) {
    // A frame showing a nested frame set passes the search to that set's tree with its own border.
    // A frame showing anything else has no border under the point.
    if (Document* d = node.CurrentDocument()) {
        if (d->GetKind() != kDocHtml || !d->HasFrames()) return nullptr;
        FrameNode* inner = static_cast<HtmlDocument*>(d)->FrameRoot();
        return inner ? BorderAt(*inner, x, y, inner->border) : nullptr;
    }
    if (!node.isFrameSet) return nullptr;
    // The point is measured along the set's orientation. A point strictly inside a child is
    // searched inside that child. Otherwise it is matched against the 2×border gap before each
    // child but the first, and only when both frames beside the gap can be resized. With border 2
    // and a child starting at 200, positions 196 to 199 hit that border.
    const int32_t v = node.rows ? y : x;
    for (FrameNode* c = node.FirstChild(); c; c = c->NextSibling()) {
        const int32_t start = node.rows ? c->AbsoluteY() : c->AbsoluteX();
        const int32_t length = node.rows ? c->height : c->width;
        if (v > start && v < start + length) return BorderAt(*c, x, y, border);
    }
    for (FrameNode* c = node.FirstChild(); c; c = c->NextSibling()) {
        FrameNode* before = static_cast<FrameNode*>(c->PrevSibling());
        if (!before) continue;
        const int32_t start = node.rows ? c->AbsoluteY() : c->AbsoluteX();
        if (v >= start - 2 * border && v < start && Resizable(*c) && Resizable(*before)) return c;
    }
    return nullptr;
}

}  // namespace

// The point is in layout units, as the frames' rectangles are.
FrameNode* HtmlDocument::FindBorder(int32_t x, int32_t y) {
    if (!frameRoot_) return nullptr;
    return BorderAt(*frameRoot_, x, y, frameRoot_->border);
}

int32_t HtmlDocument::HitFrameBorder(int32_t x, int32_t y) {
    FrameNode* after = FindBorder(x, y);
    // The answer is 2 for a border in a set of rows, 1 in a set of columns, and 0 when there is
    // none.
    if (!after || !after->Parent()) return 0;
    return after->Parent()->rows ? 2 : 1;
}

void HtmlDocument::DrawDragBar() {
    if (!dragNode_ || !device_) return;
    FrameNode* set = dragNode_->Parent();
    // The bar is twice the set's border thick, matching the gap between the frames.
    const int32_t thickness = 2 * set->border;
    // Centred on the drag position; drawn inverted, so that drawing it again
    // takes it away.
    if (set->rows)
        device_->InvertArea(set->AbsoluteX(), dragPosition_ - set->border, set->width, thickness);
    else
        device_->InvertArea(dragPosition_ - set->border, set->AbsoluteY(), thickness, set->height);
}

void HtmlDocument::BeginBorderDrag(int32_t x, int32_t y) {
    // The node after the border under the point becomes the drag node. Without one, or without a
    // parent set, no drag begins.
    dragNode_ = FindBorder(x, y);
    if (!dragNode_ || !dragNode_->Parent()) {
        dragNode_ = nullptr;
        return;
    }
    // The middle of the gap before the drag node.
    dragPosition_ = (dragNode_->Parent()->rows ? dragNode_->AbsoluteY() : dragNode_->AbsoluteX()) -
                    dragNode_->Parent()->border;
    // The bar is drawn at once. A drag node at absolute y 200 with border 2 gives a position of
    // 198 and a bar covering 196 to 199.
    DrawDragBar();
}

void HtmlDocument::MoveBorderDrag(int32_t x, int32_t y) {
    if (!dragNode_) return;
    FrameNode* set = dragNode_->Parent();
    auto* before = static_cast<FrameNode*>(dragNode_->PrevSibling());
    // Before the border, a frame starting at 0 and a drag node spanning 200 to 400 with border 2
    // clamp positions to 2..398.
    int32_t v = set->rows ? y : x;
    // The gap stays between the outer edges of the two frames beside it.
    const int32_t low = (set->rows ? before->AbsoluteY() : before->AbsoluteX()) + set->border;
    const int32_t high = (set->rows ? dragNode_->AbsoluteY() + dragNode_->height
                                    : dragNode_->AbsoluteX() + dragNode_->width) - set->border;
    if (v < low) v = low;
    if (v > high) v = high;
    // At an unchanged position nothing is redrawn; otherwise the old bar is inverted away and the
    // new one drawn.
    if (v == dragPosition_) return;
    DrawDragBar();
    dragPosition_ = v;
    DrawDragBar();
}

void HtmlDocument::EndBorderDrag(int32_t x, int32_t y) {
    if (!dragNode_) return;
    MoveBorderDrag(x, y);
    // The final move is applied and the bar taken away before the frames are resized.
    DrawDragBar();
    FrameNode* set = dragNode_->Parent();
    auto* before = static_cast<FrameNode*>(dragNode_->PrevSibling());
    const int32_t gap = 2 * set->border;
    const int32_t origin = set->rows ? set->AbsoluteY() : set->AbsoluteX();
    // The gap lies centred where the border was let go.
    const int32_t position = dragPosition_ + set->border - origin;
    const int32_t end = (set->rows ? dragNode_->y + dragNode_->height : dragNode_->x + dragNode_->width);
    const int32_t beforeStart = set->rows ? before->y : before->x;
    const int32_t beforeSize = std::max<int32_t>(0, position - gap - beforeStart);
    const int32_t size = std::max<int32_t>(0, end - position);
    if (set->rows) {
        SetFrameRect(*before, before->x, beforeStart, before->width, beforeSize, true);
        SetFrameRect(*dragNode_, dragNode_->x, position, dragNode_->width, size, true);
    } else {
        SetFrameRect(*before, beforeStart, before->y, beforeSize, before->height, true);
        SetFrameRect(*dragNode_, position, dragNode_->y, size, dragNode_->height, true);
    }
    // Each side re-lays out its own children with its own border.
    LayoutFrameSet(*before, true, true, before->border);
    LayoutFrameSet(*dragNode_, true, true, dragNode_->border);
    // The frames on both sides are started again only after a column drag.
    if (!set->rows) {
        StartFrames(*before, 0, 0);
        StartFrames(*dragNode_, 0, 0);
    }
    if (DeviceWindow()) InvalidateRect(DeviceWindow(), nullptr, TRUE);
    WindowServices().UpdateScrollBars(DeviceWindow());
    dragNode_ = nullptr;
}

// --- scripts ------------------------------------------------------------------------


void HtmlDocument::StopScripts() {
    // Both the frames and the page are stopped when they exist.
    if (frameRoot_) ForEachFrameDocument([](FrameNode&, Document& d) { d.StopScripts(); });
    if (page_) page_->StopScripts();
}

int32_t HtmlDocument::RunScriptUrl(const UrlHandle& url, int32_t a, int32_t b) {
    // Without an active document, nothing runs and the answer is 0.
    Document* d = Active();
    return d ? d->RunScriptUrl(url, a, b) : 0;
}
