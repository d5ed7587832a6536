/*
 * Builds and drives the tree of FrameNode objects for a frame-set page. BuildFrameTree turns
 * FRAMESET and FRAME elements into nodes, and LayoutFrameSet and SetFrameRect divide each set's
 * rectangle among its children in layout units. LoadUrlIntoFrame fetches a frame's URL, and
 * CreateFrameDocument installs the resulting document as a new history entry of that frame. Each
 * frame node gets a child window of the "FRAMES" class whose user data points back at the node, so
 * the window procedure can paint the node's current document and pass internal messages to the
 * owning document's handler. Frame-set nodes are made without a window. The show, hide, activate,
 * start, history and look-up functions recurse over the tree, and the look-ups also descend into
 * nested HTML documents' frame trees.
 */
#include "documents/FrameTree.h"

#include <vector>

#include "core/MessageHandler.h"
#include "core/Preferences.h"
#include "documents/Document.h"
#include "documents/DocumentList.h"
#include "documents/DocumentWindows.h"
#include "documents/FrameSizes.h"
#include "documents/HtmlDocument.h"
#include "documents/PluginHost.h"
#include "html/ElementRecords.h"
#include "html/HtmlElement.h"
#include "html/HtmlTables.h"
#include "layout/ScreenDevice.h"
#include "net/UrlNames.h"
#include "net/UrlRecord.h"
#include "net/UrlReloadPolicy.h"

// One class name is used for every frame window. RegisterFramesWindowClass registers it once per
// instance and CreateFramesWindow creates windows of it.
const char kFramesWindowClass[] = "FRAMES";

namespace {

// Recovers the node that EnsureWindow stored in the window's user data. It is null before
// EnsureWindow sets it and after DestroyWindow clears it, so every caller checks for null.
FrameNode* NodeOfWindow(HWND window) {
    return reinterpret_cast<FrameNode*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

// Converts layout units to pixels at a zoom in percent, rounding up. For example, 10 units at 150
// are (1500+99)/100 = 15 pixels, and 7 units at 150 are 1149/100 = 11. The product is taken in 64
// bits so that it cannot overflow before the division.
int32_t ZoomedCorner(int32_t units, int scale) {
    return static_cast<int32_t>((static_cast<int64_t>(units) * scale + 99) / 100);
}

// The update is painted in layout units, the units that cover its pixels;
// zoomed in, clipped to the pixels those units cover. A frame without a
// document shows the preferences' background.
void PaintFramePane(HWND window, HDC dc, Document* document) {
    // A missing or non-positive scale is treated as 100, that is, one pixel per unit.
    int scale = WindowServices().GetScale(GetParent(window));
    if (scale <= 0) scale = 100;
    // The window's zoom may have changed since the pane's DC took it.
    SetViewportExtEx(dc, scale, scale, nullptr);
    RECT units = PaintUnits(dc, scale);
    // An update that covers no units leaves nothing to paint.
    if (IsRectEmpty(&units)) return;
    if (!document) {
        const COLORREF background =
            g_preferences ? g_preferences->GetBackgroundColor() : GetSysColor(COLOR_WINDOW);
        HBRUSH brush = CreateSolidBrush(background);
        RECT fill = units;
        // FillRect leaves out the right and bottom edges, so both are grown by one to cover the
        // last unit column and row of the update.
        ++fill.right;
        ++fill.bottom;
        FillRect(dc, &fill, brush);
        DeleteObject(brush);
        return;
    }
    HRGN clip = nullptr;
    // Only when zoomed in does one unit span more than one pixel, so the document's painting is
    // limited to the pixels that the update's units cover. Clip regions are in device pixels,
    // which is why the corners go through ZoomedCorner.
    if (scale > 100) {
        clip = CreateRectRgn(ZoomedCorner(units.left, scale), ZoomedCorner(units.top, scale),
                             ZoomedCorner(units.right, scale), ZoomedCorner(units.bottom, scale));
        if (clip) SelectClipRgn(dc, clip);
    }
    (void)document->Paint(units);
    // The clip is undone and its region freed after Paint whatever it answered, so the next paint
    // on this DC starts unclipped.
    if (clip) {
        SelectClipRgn(dc, nullptr);
        DeleteObject(clip);
    }
}

// Frame positions and sizes are layout units; the frame's window covers the
// pixels they come to at the window's zoom.
void PlaceFrameWindow(HWND window, const FrameNode& node) {
    int scale = WindowServices().GetScale(GetParent(window));
    if (scale <= 0) scale = 100;
    // The width is the zoomed right edge minus the zoomed left edge, not the zoomed width, so
    // neighbouring frames meet without rounding gaps. For example, at 150 a frame at x=7 with
    // width 7 spans pixels 11 to 21 (width 10), and its right neighbour at 14 starts exactly at
    // 21.
    const int32_t left = ZoomedCorner(node.AbsoluteX(), scale), top = ZoomedCorner(node.AbsoluteY(), scale);
    SetWindowPos(window, nullptr, left, top, ZoomedCorner(node.AbsoluteX() + node.width, scale) - left,
                 ZoomedCorner(node.AbsoluteY() + node.height, scale) - top, SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK FramesWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    FrameNode* node = NodeOfWindow(window);
    // Messages in the WM_APP range go to the message handler of the HtmlDocument that owns the
    // frame. They are always answered with 0, and they are dropped when there is no node or no
    // handler.
    if (message >= 0x8000 && message < 0xC000) {
        // Internal messages belong to the window the frame set lives in.
        MessageHandler* handler = node && node->owner ? node->owner->Handler() : nullptr;
        if (handler)
            handler->Dispatch(message, static_cast<uint32_t>(wParam), static_cast<uint32_t>(lParam));
        return 0;
    }
    if (message == WM_PAINT) {
        RECT update;
        // With no update region there is nothing to paint, so the default procedure answers and
        // BeginPaint is not called.
        if (!GetUpdateRect(window, &update, FALSE)) return DefWindowProcA(window, message, wParam, lParam);
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        // Windows whose node is gone paint the preferences' background, as a frame without a
        // document does.
        PaintFramePane(window, dc, node ? node->CurrentDocument() : nullptr);
        EndPaint(window, &ps);
        return 0;
    }
    // Erasing is reported as done so that the pane is not cleared before WM_PAINT; PaintFramePane
    // fills the background itself.
    if (message == WM_ERASEBKGND) return 1;
    LRESULT result = 0;
    // Other messages go to the window services only once the window belongs to a node. When the
    // services take a message, their result is returned; otherwise the default procedure handles
    // it.
    if (node && WindowServices().HandlePaneMessage(window, message, wParam, lParam, &result)) return result;
    return DefWindowProcA(window, message, wParam, lParam);
}

// Negative lengths become 0, so a frame never gets a negative width or height.
int32_t ClampLength(int32_t v) {
    return v < 0 ? 0 : v;
}

}  // namespace

bool RegisterFramesWindowClass(HINSTANCE instance) {
    WNDCLASSA existing;
    // A class already registered for this instance is reused, so repeated calls succeed without
    // registering again.
    if (GetClassInfoA(instance, kFramesWindowClass, &existing)) return true;
    WNDCLASSA wc = {};
    // CS_OWNDC gives each frame window a DC that keeps its mapping mode and extents between GetDC
    // calls, which CreateFramesWindow and ZoomFramesWindow depend on. CS_DBLCLKS lets double-click
    // messages reach the window.
    wc.style = CS_OWNDC | CS_DBLCLKS;
    wc.lpfnWndProc = FramesWndProc;
    wc.hInstance = instance;
    wc.lpszClassName = kFramesWindowClass;
    return RegisterClassA(&wc) != 0;
}

HWND CreateFramesWindow(HWND parent, int32_t x, int32_t y, int32_t width, int32_t height, bool show) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!RegisterFramesWindowClass(instance)) return nullptr;
    HWND window = CreateWindowExA(WS_EX_TRANSPARENT, kFramesWindowClass, "", WS_CHILD, x, y, width, height, parent,
                                  nullptr, instance, nullptr);
    if (!window) return nullptr;
    // These settings go into the window's own DC and stay for every later paint. MM_ANISOTROPIC is
    // what lets the window and viewport extents set in ZoomFramesWindow scale the drawing.
    HDC dc = GetDC(window);
    SetBkMode(dc, TRANSPARENT);
    SetMapMode(dc, MM_ANISOTROPIC);
    ReleaseDC(window, dc);
    // The zoom is set before the window can be shown, so the first paint is already at the right
    // scale.
    ZoomFramesWindow(window);
    if (show) ShowWindow(window, SW_SHOW);
    return window;
}

void ZoomFramesWindow(HWND window) {
    if (!window) return;
    int scale = WindowServices().GetScale(GetParent(window));
    if (scale <= 0) scale = 100;
    HDC dc = GetDC(window);
    if (!dc) return;
    // A window extent of 100 against a viewport extent of scale maps 100 units to scale pixels; at
    // 150, each unit is 1.5 pixels. PaintFramePane sets the viewport extent again on each paint in
    // case the zoom changed.
    SetWindowExtEx(dc, 100, 100, nullptr);
    SetViewportExtEx(dc, scale, scale, nullptr);
    ReleaseDC(window, dc);
}

// --- nodes ----------------------------------------------------------------

FrameNode::FrameNode(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height, HtmlDocument* owner,
                     HtmlElement* element, PaintDevice* parentDevice, int sizeUnit, int32_t sizeValue)
    : owner(owner),
      x(x),
      y(y),
      width(width),
      height(height),
      id(id),
      sizeUnit(sizeUnit),
      sizeValue(sizeValue),
      element(element),
      parentDevice(parentDevice) {
    // A FRAMESET node gets no window and is itself marked noResize. Its border is clamped to
    // 0..100, so a record border of -3 becomes 0 and 250 becomes 100.
    if (element && element->Type() == kTagFrameset) {
        isFrameSet = true;
        noResize = true;
        if (auto* r = element->RecordAs<FramesetRecord>()) border = r->border < 0 ? 0 : (r->border > 100 ? 100 : r->border);
    } else if (element && element->Type() == kTagFrame) {
        // A FRAME copies its name, margins, scrolling and noResize from the element's record.
        // Without a record, the header's defaults stay.
        if (auto* r = element->RecordAs<FrameRecord>()) {
            if (r->name.IsSet()) name = r->name.Get();
            marginWidth = r->marginWidth;
            marginHeight = r->marginHeight;
            scrolling = r->scrolling;
            noResize = r->noResize != 0;
        }
        // Each frame gets its hidden window at once, so that the window and its device exist
        // before any document is made on it or the frame is placed.
        EnsureWindow(false);
    }
}

FrameNode::~FrameNode() {
    // The owning document's active frame is cleared so that it never points at a node being
    // destroyed.
    if (owner && owner->ActiveFrame() == this) owner->SetActiveFrame(nullptr);
    current = nullptr;
    // Children first: their windows are children of ours.
    while (FrameNode* child = FirstChild()) {
        child->Detach();
        delete child;
    }
    history.Clear();
    // The window goes last, after the child nodes whose windows lie inside it have been deleted.
    DestroyWindow();
}

void FrameNode::EnsureWindow(bool show) {
    // The parent window is taken from the parent device. An existing window is kept, and is only
    // placed and shown when show is set.
    HWND parent = parentDevice ? static_cast<HWND>(parentDevice->Window()) : nullptr;
    if (!window_) {
        window_ = CreateFramesWindow(parent, 0, 0, 1, 1, false);
        if (!window_) return;
        SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        // A device that outlived an earlier DestroyWindow is re-attached to the new window rather
        // than replaced, so the node keeps one device across window changes.
        if (device_)
            device_->AttachWindow(window_);
        else
            device_ = std::make_unique<ScreenDevice>(window_, false);
    }
    if (show) {
        PlaceFrameWindow(window_, *this);
        ShowWindow(window_, SW_SHOW);
    }
}

void FrameNode::DestroyWindow() {
    if (!window_) return;
    // window_ is cleared and the user data zeroed before destruction, so messages sent while the
    // window is destroyed find no node, and FrameWindow no longer returns the dead handle.
    HWND window = window_;
    window_ = nullptr;
    // The device stays with the node but loses its window until EnsureWindow attaches a new one.
    if (device_) device_->AttachWindow(nullptr);
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    ::DestroyWindow(window);
}

PaintDevice* FrameNode::Device() const {
    return device_.get();
}

int32_t FrameNode::AbsoluteX() const {
    int32_t v = 0;
    // Each node's x and y are relative to its parent, so the absolute position is their sum up to
    // the root. The root holds the enclosing frame's absolute position (see HtmlDocument::Build),
    // so results are in the outer window's units.
    for (const FrameNode* n = this; n; n = n->Parent()) v += n->x;
    return v;
}

int32_t FrameNode::AbsoluteY() const {
    int32_t v = 0;
    for (const FrameNode* n = this; n; n = n->Parent()) v += n->y;
    return v;
}

Document* FrameNode::CurrentDocument() const {
    // current is the history entry being shown; a node without one shows nothing.
    return current ? current->document : nullptr;
}

// --- building -------------------------------------------------------------

namespace {

bool IsFrameElement(const HtmlElement* e) {
    // Only FRAMESET and FRAME children become nodes; every other element between them is skipped.
    return e->Type() == kTagFrameset || e->Type() == kTagFrame;
}

// Reads the index-th entry of a rows or cols list. A missing list or entry gives one relative
// share (value 1, kFrameRelative).
FrameSpan SpanOf(const char* list, int index) {
    FrameSpan span;
    int value = 1, unit = kFrameRelative;
    if (list && FramesetRecord::GetEntry(list, index, value, unit)) {
        span.value = value;
        span.unit = unit;
    }
    return span;
}

// After the children are made: percentages above 100 in all are scaled.
void NormaliseChildren(FrameNode& node) {
    std::vector<FrameSpan> spans;
    // The spans are gathered in child order and written back in the same order, so spans[i] always
    // belongs to the i-th child.
    for (FrameNode* c = node.FirstChild(); c; c = c->NextSibling()) spans.push_back({c->sizeUnit, c->sizeValue});
    NormaliseFramePercentages(spans.data(), static_cast<int>(spans.size()));
    int i = 0;
    for (FrameNode* c = node.FirstChild(); c; c = c->NextSibling(), ++i) c->sizeValue = spans[i].value;
}

FrameNode* NewChild(FrameNode& parent, HtmlDocument& top, HtmlElement* element, const FrameSpan& span) {
    // Every new node takes the next frame id from the top document, so ids stay unique across
    // nested frame sets. It inherits its parent's owner and parent device and starts with an empty
    // rectangle that layout fills in.
    auto* child = new FrameNode(top.NextFrameId(), 0, 0, 0, 0, parent.owner, element, parent.parentDevice,
                                span.unit, span.value);
    child->AppendToParent(parent);
    return child;
}

// Keeps the running code unless the child's code differs from 11, so the last child answering
// something else decides. For example, children answering 11, 10, 11 combine with a start of 11 to
// give 10.
int Combine(int code, int child) {
    return child != 11 ? child : code;
}

}  // namespace

int BuildFrameTree(FrameNode& node, HtmlDocument& top) {
    HtmlElement* element = node.element;
    // A node without an element has nothing to build.
    if (!element) return 11;
    if (element->Type() == kTagFrame) {
        auto* record = element->RecordAs<FrameRecord>();
        // A FRAME without a src stays empty and answers 11.
        if (!record || !record->src) return 11;
        UrlHandle src = *record->src;
        // A frame never loads a document that contains it.
        for (HtmlDocument* d = node.owner; d; d = d->EnclosingDocument()) {
            // URL records are compared by identity, from the frame's owner up through every
            // enclosing document.
            if (d->GetUrl().Record() == src.Record()) return 10;
        }
        return LoadUrlIntoFrame(node, src, top);
    }
    auto* set = element->RecordAs<FramesetRecord>();
    const int rowCount = set ? set->rowCount : 0;
    const int colCount = set ? set->colCount : 0;
    const char* rows = set ? set->rows.Get() : nullptr;
    const char* cols = set ? set->cols.Get() : nullptr;
    int code = 11;
    // When both rows and cols are given, the set becomes a grid. It gets one row node per rows
    // entry, and each row is a set of columns that takes the next frame elements in document
    // order.
    if (rowCount > 0 && colCount > 0) {
        node.rows = true;
        HtmlElement* e = element->FirstChild();
        for (int r = 0; r < rowCount && e; ++r) {
            while (e && !IsFrameElement(e)) e = e->NextSibling();
            if (!e) break;
            // The row node carries the set's own element, not a child's. It is forced to be a set
            // of columns that uses the outer set's border.
            FrameNode* row = NewChild(node, top, element, SpanOf(rows, r));
            row->isFrameSet = true;
            row->noResize = true;
            row->border = node.border;
            row->rows = false;
            for (int c = 0; c < colCount && e; ++c) {
                while (e && !IsFrameElement(e)) e = e->NextSibling();
                if (!e) break;
                FrameNode* cell = NewChild(*row, top, e, SpanOf(cols, c));
                code = Combine(code, BuildFrameTree(*cell, top));
                // Moving past the element just used means each element fills exactly one cell.
                // Elements left after rowCount × colCount cells are ignored, and a shortage leaves
                // the last rows short.
                e = e->NextSibling();
            }
            NormaliseChildren(*row);
        }
    } else {
        // With only rows, only cols, or neither, the set is a single line of children. No cols
        // means stacked rows, and the sizes are read from whichever list matches that choice.
        node.rows = colCount == 0;
        const char* list = node.rows ? rows : cols;
        int index = 0;
        for (HtmlElement* e = element->FirstChild(); e; e = e->NextSibling()) {
            if (!IsFrameElement(e)) continue;
            FrameNode* child = NewChild(node, top, e, SpanOf(list, index++));
            code = Combine(code, BuildFrameTree(*child, top));
        }
    }
    // The set's own children are normalised last, after every nested set has been built and
    // normalised.
    NormaliseChildren(node);
    return code;
}

int LayoutFrameSet(FrameNode& node, bool doRows, bool doColumns, int32_t border) {
    // Only frame sets are laid out. A frame answers 10, which also ends the recursion below it.
    if (!node.isFrameSet) return 10;
    std::vector<FrameNode*> children;
    for (FrameNode* c = node.FirstChild(); c; c = c->NextSibling()) children.push_back(c);
    if (children.empty()) return 0;
    // along chooses whether this set's own orientation is redone: a set of rows uses doRows, a set
    // of columns uses doColumns.
    const bool along = node.rows ? doRows : doColumns;
    if (along) {
        std::vector<FrameSpan> spans;
        for (FrameNode* c : children) spans.push_back({c->sizeUnit, c->sizeValue});
        // DivideFrameLength gives each span a position and size along the set's height for rows or
        // width for columns, with border passed in for the gaps between them.
        DivideFrameLength(spans.data(), static_cast<int>(spans.size()), node.rows ? node.height : node.width, border);
        for (size_t i = 0; i < children.size(); ++i) {
            FrameNode* c = children[i];
            if (node.rows)
                SetFrameRect(*c, 0, spans[i].position, node.width, spans[i].size, false);
            else
                SetFrameRect(*c, spans[i].position, 0, spans[i].size, node.height, false);
        }
    } else {
        // When the orientation is not redone, each child keeps its position and its length along
        // the set, and is only stretched to the set's full width or height across it.
        for (FrameNode* c : children) {
            if (node.rows)
                SetFrameRect(*c, c->x, c->y, node.width, c->height, false);
            else
                SetFrameRect(*c, c->x, c->y, c->width, node.height, false);
        }
    }
    // Every child is laid out in turn, with the border of the first call passed down unchanged.
    for (FrameNode* c : children) LayoutFrameSet(*c, doRows, doColumns, border);
    return 0;
}

void SetFrameRect(FrameNode& node, int32_t x, int32_t y, int32_t width, int32_t height, bool force) {
    width = ClampLength(width);
    height = ClampLength(height);
    // needsStart marks the frame's document as needing to be started again. A forced call or a
    // change of width sets it; a change of height alone does not.
    if (force || width != node.width) node.needsStart = true;
    node.x = x;
    node.y = y;
    node.width = width;
    node.height = height;
    // Only nodes with a window are placed here; windowless sets pass their move on to their
    // children below.
    if (HWND window = node.FrameWindow()) PlaceFrameWindow(window, node);
    Document* document = node.CurrentDocument();
    if (document) document->SetSize(width, height, false, true);
    // Children keep their relative rectangles but are visited again because their absolute
    // position moved with this node. force reaches them only through nodes that show no document.
    for (FrameNode* c = node.FirstChild(); c; c = c->NextSibling())
        SetFrameRect(*c, c->x, c->y, c->width, c->height, force && !document);
}

// --- loading ----------------------------------------------------------------

namespace {

bool WaitsFor(FrameNode& node, const void* key) {
    // Matches a node that is still waiting for the URL with the id that key points to.
    return node.awaiting && !node.awaitedUrl.IsEmpty() &&
           node.awaitedUrl->GetId() == *static_cast<const uint32_t*>(key);
}

bool LoadableScheme(int scheme) {
    // The schemes whose data can be fetched into a frame; javascript: URLs are handled apart.
    return scheme == kSchemeHttp || scheme == kSchemeHttps || scheme == kSchemeFtp || scheme == kSchemeFile ||
           scheme == kSchemeNews || scheme == kSchemeSnews || scheme == kSchemeInternal;
}

}  // namespace

int LoadUrlIntoFrame(FrameNode& node, const UrlHandle& url, HtmlDocument& top) {
    // The URL is recorded as awaited before any early return, and any second URL is dropped.
    node.awaitedUrl = url;
    node.secondUrl = UrlHandle();
    MessageHandler* handler = top.Handler();
    HWND window = handler ? handler->Window() : nullptr;
    // An empty URL loads nothing and answers 11.
    if (url.IsEmpty()) return 11;
    const uint32_t id = url->GetId();
    int code = 10;
    // A javascript: URL is started against the top document's URL and leaves the node waiting,
    // when there is a handler. Every other scheme outside the list is ignored. All of them answer
    // 11.
    if (!LoadableScheme(url->GetScheme())) {
        if (url->GetScheme() == kSchemeJavascript && handler) {
            (void)url->StartLoad(handler, top.GetUrl(), false, false);
            node.awaiting = true;
        }
        return 11;
    }
    FrameNode* root = top.FrameRoot();
    // When any frame in the tree already waits for this URL id, this call starts no second load.
    // The waiting frames are all served when the top document's load-status watch for the id
    // fires.
    bool otherWaits = root && FindFrameNode(*root, WaitsFor, &id) != nullptr;
    int status = url->GetLoadStatus(true);
    const bool offline = g_preferences && g_preferences->Get(PrefInt::OfflineMode) != 0;
    // Data not yet usable: the top document watches the id's load status, the load starts unless
    // another frame already started it, and the frame waits.
    if (status == kLoadLoading || status == kLoadEmpty || status == kLoadNews || status == kLoadFailed ||
        status == kLoadNever) {
        top.WatchFrameUrl(id);
        if (!otherWaits && handler) (void)url->StartLoad(handler, top.GetUrl(), false, false);
        node.awaiting = true;
    } else if (status == kLoadLoaded && !offline && WindowServices().GetLoadState(window) != 2 &&
               (WindowServices().GetLoadFlagA(window) ||
                ::NeedsReload(*url.Record(), false, g_preferences ? g_preferences->GetClock() : 0))) {
        top.WatchFrameUrl(id);
        if (!otherWaits && handler) url->RequestLoad(handler, top.GetUrl(), true, false, true, false);
        node.awaiting = true;
    } else {
        WindowServices().LowerSecurityLevel(window, url->GetSecurityLevel());
        node.awaiting = true;
        top.LoadFrameUrl(id);
        node.awaitedUrl = UrlHandle();
        code = 11;
    }
    // When a load begins in a window whose load state is 2, the state is reset to 0 and the
    // progress display is started.
    if (node.awaiting && WindowServices().GetLoadState(window) == 2) {
        WindowServices().SetLoadState(window, 0);
        WindowServices().StartProgress(window);
    }
    return code;
}

void CreateFrameDocument(FrameNode& node, MessageHandler* handler, int32_t historyIndex, bool start,
                         bool cutCurrent) {
    // The frame stops waiting. The document is made from awaitedUrl, so the caller must have set
    // it to a URL whose data is loaded.
    node.awaiting = false;
    // cutCurrent replaces the shown entry instead of adding a step: that entry and the pointer to
    // it are removed before the new document is made.
    if (cutCurrent && node.current) {
        HistoryEntry* gone = node.current;
        node.current = nullptr;
        gone->Remove();
        delete gone;
    }
    // The window must exist and be placed before the document is made on the node's device at the
    // node's size.
    node.EnsureWindow(true);
    UrlHandle url = node.awaitedUrl;
    // A type the viewer table gives a plug-in shows whole in the frame.
    PluginChoice plugin;
    const bool asPlugin = LookupPlugin(url->GetContentType(), url.GetName(), plugin);
    // The kind depends on the content kind and on whether a plug-in takes the type. The document
    // is made at the frame's size with the frame's id as its frame id, and nothing is recorded
    // when it cannot be made.
    int kind = DocumentKindForContent(url->GetContentKind(), asPlugin, false);
    Document* document = MakeDocumentOfKind(kind, node.Device(), handler, url, node.width, node.height, node.id);
    if (!document) return;
    document->SetScrolling(static_cast<uint8_t>(node.scrolling));
    // An HTML document learns its container frame, which EnclosingDocument and any nested frame
    // set it builds rely on.
    if (document->GetKind() == kDocHtml) static_cast<HtmlDocument*>(document)->SetContainerFrame(&node);

    // The frame's forward history goes; so does an entry outside the history.
    if (node.current) node.current->DeleteFollowing();
    if (node.current && node.current->historyIndex == -1) {
        HistoryEntry* gone = node.current;
        node.current = static_cast<HistoryEntry*>(gone->Prev());
        gone->Remove();
        delete gone;
    }
    auto* entry = new HistoryEntry(document, historyIndex);
    HistoryEntry* previous = node.current;
    // Without a current entry, the new entry goes before the first entry whose index is at least
    // historyIndex, keeping the list ordered. For example, with 0, 2 and 5, a new 3 lands between
    // 2 and 5. With a current entry, the following entries were just deleted, so appending keeps
    // the order.
    if (!previous) {
        ListNode* before = nullptr;
        for (ListNode* n = node.history.First(); n; n = n->Next()) {
            if (static_cast<HistoryEntry*>(n)->historyIndex >= historyIndex) {
                before = n;
                break;
            }
        }
        if (before)
            entry->InsertBefore(*before);
        else
            entry->AppendTo(node.history);
    } else {
        entry->AppendTo(node.history);
    }
    node.current = entry;
    // The previous document stays in the history but loses its layout and is made inactive.
    if (previous && previous->document) {
        previous->document->ReleaseLayout();
        previous->document->SetActive(false);
    }
    // Activation gives the new document its window, unless it holds frames, and marks it active.
    ActivateFrames(node, true);
    if (start) {
        node.needsStart = false;
        document->Start(1, 0, 1);
        // A document that turns out to be a frame set places its own frame windows, so this
        // frame's window goes.
        if (document->HasFrames()) node.DestroyWindow();
    }
}

// --- showing ------------------------------------------------------------------

void ShowFrameWindows(FrameNode& node) {
    // Every node with a window is placed from its current rectangle and shown; then all children
    // are visited, windowless sets included.
    if (HWND window = node.FrameWindow()) {
        PlaceFrameWindow(window, node);
        ShowWindow(window, SW_SHOW);
    }
    for (FrameNode* c = node.FirstChild(); c; c = c->NextSibling()) ShowFrameWindows(*c);
}

void HideFrameWindows(FrameNode& node, bool forget) {
    // Only nodes with a device or a window are touched. forget drops the current pointer but
    // leaves the history entries themselves in the list.
    if (node.Device() || node.FrameWindow()) {
        if (Document* d = node.CurrentDocument()) {
            d->ReleaseLayout();
            d->SetActive(false);
        }
        if (forget) node.current = nullptr;
        node.DestroyWindow();
    }
    for (FrameNode* c = node.FirstChild(); c; c = c->NextSibling()) HideFrameWindows(*c, forget);
}

void ActivateFrames(FrameNode& node, bool on) {
    // A node showing a document either gets its window, unless the document holds frames, or has
    // the windows of its subtree hidden; then the document's active state is set. A set without a
    // document loses any window and passes the call down, and an empty frame is left alone.
    if (Document* d = node.CurrentDocument()) {
        if (on) {
            if (!d->HasFrames()) node.EnsureWindow(true);
        } else {
            HideFrameWindows(node, false);
        }
        d->SetActive(on);
        return;
    }
    if (!node.isFrameSet) return;
    node.DestroyWindow();
    for (FrameNode* c = node.FirstChild(); c; c = c->NextSibling()) ActivateFrames(*c, on);
}

int StartFrames(FrameNode& node, int32_t reload, int32_t arg) {
    // A value of 9 means no document was started. A set answers the last child code other than 9,
    // or 9 when none of its frames started anything.
    int code = 9;
    node.needsStart = false;
    if (Document* d = node.CurrentDocument()) {
        code = d->Start(reload, 0, arg);
        if (d->HasFrames()) node.DestroyWindow();
        return code;
    }
    for (FrameNode* c = node.FirstChild(); c; c = c->NextSibling()) {
        int r = StartFrames(*c, reload, arg);
        if (r != 9) code = r;
    }
    return code;
}

int32_t HighestHistoryIndex(const FrameNode& node) {
    // The walk starts at 0, so a tree without entries answers 0. Nested documents' own frame trees
    // are not visited.
    int32_t highest = 0;
    for (ListNode* n = node.history.First(); n; n = n->Next())
        highest = std::max(highest, static_cast<HistoryEntry*>(n)->historyIndex);
    for (FrameNode* c = node.FirstChild(); c; c = c->NextSibling()) highest = std::max(highest, HighestHistoryIndex(*c));
    return highest;
}

void CutFrameHistories(FrameNode& node, int32_t index) {
    // The next entry is read before any deletion so the walk survives the removal. The current
    // entry is kept even when its index lies beyond index.
    for (ListNode* n = node.history.First(); n;) {
        auto* entry = static_cast<HistoryEntry*>(n);
        n = n->Next();
        if (entry->historyIndex > index && entry != node.current) {
            entry->Remove();
            delete entry;
        }
    }
    for (FrameNode* c = node.FirstChild(); c; c = c->NextSibling()) CutFrameHistories(*c, index);
}

int GoToHistoryIndex(FrameNode& node, int32_t index, int imageFlag, HtmlDocument& top) {
    // A set without a document answers 102 unless a child answers 109 or 101, in which case the
    // last such child's answer wins.
    if (node.isFrameSet && !node.CurrentDocument()) {
        int answer = 102;
        for (FrameNode* c = node.FirstChild(); c; c = c->NextSibling()) {
            int r = GoToHistoryIndex(*c, index, imageFlag, top);
            if (r == 109 || r == 101) answer = r;
        }
        return answer;
    }
    HistoryEntry* target = nullptr;
    // The target is the last entry with an index at most index, which is the newest step at or
    // before it in the ordered list. For example, with entries 0, 3 and 6, an index of 4 gives 3.
    for (ListNode* n = node.history.First(); n; n = n->Next()) {
        auto* e = static_cast<HistoryEntry*>(n);
        if (e->historyIndex <= index) target = e;
    }
    // With no entry that early, the frame showed nothing at that step, so its document is
    // deactivated, its window goes, and current is cleared.
    if (!target) {
        if (Document* d = node.CurrentDocument()) {
            d->ReleaseLayout();
            d->SetActive(false);
        }
        node.DestroyWindow();
        node.current = nullptr;
        return 102;
    }
    // When the target is already shown, only a document holding its own frame set has anything to
    // do, and it gets the index in its inner tree.
    if (target == node.current) {
        Document* d = target->document;
        if (d && d->GetKind() == kDocHtml && d->HasFrames()) {
            FrameNode* inner = static_cast<HtmlDocument*>(d)->FrameRoot();
            if (inner) return GoToHistoryIndex(*inner, index, imageFlag, top);
        }
        return 102;
    }
    HistoryEntry* old = node.current;
    bool framesInNew = target->document && target->document->HasFrames();
    // The frame's window is hidden when the target holds frames of its own, and made when it does
    // not and there is none.
    if (node.FrameWindow()) {
        if (framesInNew) HideFrameWindows(node, false);
    } else if (!framesInNew) {
        node.EnsureWindow(true);
    }
    node.current = target;
    int r = DocumentList::ShowEntry(old, target, node.Device(), node.FrameWindow(), node.width, node.height,
                                    imageFlag);
    // When ShowEntry asks for a reload, the window's reload flag is set and the target's URL is
    // loaded into the frame again, which 101 reports.
    if (r == kHistoryReload && target->document) {
        WindowServices().SetLoadFlagA(top.Handler() ? top.Handler()->Window() : nullptr, true);
        LoadUrlIntoFrame(node, target->document->GetUrl(), top);
        return 101;
    }
    return 102;
}

namespace {

void PaintBordersOf(FrameNode& node, PaintDevice& device) {
    // A node with its own window draws inside it; borders are only drawn on the device for
    // windowless sets.
    if (node.FrameWindow()) return;
    // The gap between two children is twice the border, so a border of 2 gives a 4-unit bar.
    const int32_t thickness = 2 * node.border;
    for (FrameNode* c = node.FirstChild(); c; c = c->NextSibling()) {
        // The bar fills the gap that ends where the child begins.
        if (c != node.FirstChild() && thickness > 0) {
            if (node.rows)
                device.DrawSplitterBar(node.AbsoluteX(), c->AbsoluteY(), node.width, thickness, true);
            else
                device.DrawSplitterBar(c->AbsoluteX(), node.AbsoluteY(), node.height, thickness, false);
        }
        Document* d = c->CurrentDocument();
        // A child whose HTML document holds frames has that document's tree drawn instead, so
        // nested sets get their borders on the same device.
        FrameNode* inner = d && d->GetKind() == kDocHtml && d->HasFrames() ? static_cast<HtmlDocument*>(d)->FrameRoot()
                                                                            : nullptr;
        PaintBordersOf(inner ? *inner : *c, device);
    }
}

}  // namespace

void PaintFrameBorders(FrameNode& node, PaintDevice& device) {
    PaintBordersOf(node, device);
}

// --- look-ups -------------------------------------------------------------------

FrameNode* FindFrameNode(FrameNode& node, bool (*match)(FrameNode&, const void*), const void* key) {
    // The walk is depth first: the node, then each child subtree in order, then the frame tree of
    // the node's HTML document. The first match ends the walk.
    if (match(node, key)) return &node;
    for (FrameNode* c = node.FirstChild(); c; c = c->NextSibling()) {
        if (FrameNode* found = FindFrameNode(*c, match, key)) return found;
    }
    if (Document* d = node.CurrentDocument()) {
        if (d->GetKind() == kDocHtml) {
            if (FrameNode* inner = static_cast<HtmlDocument*>(d)->FrameRoot()) return FindFrameNode(*inner, match, key);
        }
    }
    return nullptr;
}

FrameNode* FindFrameById(FrameNode& node, int32_t id) {
    return FindFrameNode(
        node, [](FrameNode& n, const void* k) { return n.id == *static_cast<const int32_t*>(k); }, &id);
}

FrameNode* FindFrameByName(FrameNode& node, const char* name) {
    // A null or empty name matches nothing, and frame sets never match by name.
    if (!name || !*name) return nullptr;
    return FindFrameNode(
        node, [](FrameNode& n, const void* k) { return !n.isFrameSet && n.name == static_cast<const char*>(k); },
        name);
}

FrameNode* FindFrameByWindow(FrameNode& node, HWND window) {
    return FindFrameNode(
        node, [](FrameNode& n, const void* k) { return n.FrameWindow() && n.FrameWindow() == static_cast<HWND>(const_cast<void*>(k)); },
        window);
}
