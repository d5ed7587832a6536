/*
 * Turns mouse, wheel, cursor and form-control messages of document views and their frame panes
 * into actions on the shown document. Left presses follow links, submit forms, drag borders or
 * select; moves update the link hint, status text and cursor; right presses open a context menu
 * whose commands act on the remembered element. HandleViewMouseMessage is the entry point, with
 * frameMode telling that the window is a frame pane whose parent is the document window. State
 * lives in globals shared by every view: capture and selection, middle-button panning driven by a
 * multimedia timer that posts kMsgPanStep, and the last menu's context, which each command checks
 * against the window's current document before use.
 */
#include "windows/ViewMouse.h"

#include <mmsystem.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <memory>

#include "core/AppGlobals.h"
#include "core/CommandDispatcher.h"
#include "core/DialogRuntime.h"
#include "core/FileDialogs.h"
#include "core/SaveFileNames.h"
#include "core/MessageBoxes.h"
#include "core/Preferences.h"
#include "core/Win32Utilities.h"
#include "documents/Document.h"
#include "documents/DocumentList.h"
#include "documents/FormControlWindows.h"
#include "documents/FrameTree.h"
#include "documents/HtmlDocument.h"
#include "documents/HtmlPageDocument.h"
#include "html/ElementRecords.h"
#include "html/HtmlElement.h"
#include "layout/FormSubmission.h"
#include "layout/UrlImages.h"
#include "resources/BrowsingIds.h"
#include "resources/CoreIds.h"
#include "net/UrlRecord.h"
#include "security/SecurityStrings.h"
#include "windows/DocumentView.h"
#include "windows/LinkHint.h"
#include "windows/Navigation.h"
#include "windows/OpenUrl.h"
#include "windows/PointerArithmetic.h"
#include "windows/ViewArithmetic.h"
#include "windows/WindowList.h"

namespace {

// The state of the mouse across views: one user, one mouse.
struct MouseState {
    // True while a left press holds the mouse capture; set in OnLeftDown and cleared on release or
    // by EndViewMouseDrag.
    bool captured = false;
    HWND capturedBy = nullptr;  // the view whose press holds the mouse
    // A text selection is being dragged; moves and the edge timer extend it.
    bool selecting = false;
    int edgeFlags = 0;  // auto-scroll directions; 0 while the timer is off
    // The form field that has focus, for Enter to submit from; controlChanged records an edit
    // since it got focus.
    HWND focusedControl = nullptr;
    bool controlChanged = false;
    // Remainders of Ctrl and Shift wheel turns, so partial notches add up to whole ones.
    pointer_math::WheelAccumulator ctrlWheel, shiftWheel;
    // The windows' own wheel for other windows: the rest of the last one.
    HWND wheelWindow = nullptr;
    pointer_math::WheelAccumulator otherWheel;
    // What a wheel turn arrives as: WM_MOUSEWHEEL, a driver's registered message, or 0 when no
    // turn is recognised.
    UINT rollMessage = WM_MOUSEWHEEL;
    // Whether the system sends wheel messages itself.
    bool nativeWheel = true;
    // Lines per notch, from the system or the driver.
    int wheelLines = 3;
};
MouseState g_mouse;

struct PanState {
    HWND window = nullptr;   // set by the first step
    HWND started = nullptr;  // the window the timer runs for
    UINT timer = 0;
    // Set when queued steps were taken together, so the next step is dropped.
    bool skip = false;
    // The panned window is a frame pane (class FRAMES).
    bool frame = false;
    // Scroll amount carried between steps until it reaches a whole pixel.
    double accumulator = 0.0;
    // Speed for SmoothScroll, adapted after each scroll and reset to 10 when panning begins.
    double speed = 10.0;
    // The panned window's screen rectangle and its centre, the point the cursor's distance is
    // measured from.
    RECT rect = {};
    POINT centre = {};
    HCURSOR up = nullptr, neutral = nullptr, down = nullptr;
};
PanState g_pan;

// What the last right press found, for the commands of its menu. The
// elements belong to the document, which is checked to be still shown.
struct ContextState {
    HWND owner = nullptr;
    HWND pane = nullptr;           // the view, or the frame's pane
    Document* top = nullptr;       // the owner's current document then
    Document* document = nullptr;  // the one under the mouse (a frame's)
    HtmlElement* link = nullptr;
    HtmlElement* image = nullptr;
};
ContextState g_context;

// Frame value meaning no link is under the mouse.
constexpr uint16_t kNoLink = 0xFFFF;

// The owner's current document, or null without a window list or document list.
Document* CurrentDocumentOfList(HWND owner) {
    DocumentList* list = g_windowList ? g_windowList->GetDocumentList(owner) : nullptr;
    return list ? list->GetCurrentDocument() : nullptr;
}

// A frame pane's owner is its parent, the document window.
HWND OwnerOf(HWND window, bool frameMode) {
    return frameMode ? GetParent(window) : window;
}

// A device point of the window as a window-relative layout point.
POINT LayoutPoint(HWND owner, LPARAM lParam) {
    // The scale is in percent: at 200, device point (300, 100) becomes layout point (150, 50); the
    // words are read signed, so points left of or above the window stay negative.
    const int scale = g_windowList ? g_windowList->GetScale(owner) : 100;
    const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
    return {x * 100 / scale, y * 100 / scale};
}

bool Loading(HWND owner) {
    // Most mouse actions are skipped while the window is loading.
    return g_windowList->GetLoadState(owner) == kWindowLoading;
}

bool StatusLineOn() {
    return g_preferences && g_preferences->Get(PrefInt::StatusLine);
}

void SetCursorOf(HWND owner, HCURSOR cursor) {
    // Stored per window so WM_SETCURSOR can restore it, and set at once as well.
    g_windowList->SetCursor(owner, cursor);
    ::SetCursor(cursor);
}

HCURSOR LinkCursor() {
    // Loaded once; the system hand serves while the resource is missing.
    static HCURSOR cursor = LoadCursorA(g_instance ? g_instance : GetModuleHandleA(nullptr), "SELECT");
    return cursor ? cursor : LoadCursor(nullptr, IDC_HAND);
}

// The page's list that is dropped down, and the address list of the
// window's bottom bar, close before the mouse acts elsewhere in the window.
void CloseDropDown(HWND owner) {
    if (HWND open = g_windowList->GetOpenDropDown(owner); open && IsWindow(open))
        SendMessageA(open, CB_SHOWDROPDOWN, FALSE, 0);
    // Forgotten even when the list had already gone.
    g_windowList->SetOpenDropDown(owner, nullptr);
    HWND bar = g_windowList->GetBottomToolbar(owner);
    if (bar && IsWindowVisible(bar)) SendDlgItemMessageA(bar, IDC_BAR_HISTORY, CB_SHOWDROPDOWN, FALSE, 0);
}

// A script of the page may keep the default action for itself.
bool EventAllows(Document* document, int code, POINT p) {
    // A zero result from the page's handler keeps the default action from running.
    return document->FireEvent(code, p.x, p.y, 0, 0) != 0;
}

}  // namespace

void EndViewMouseDrag() {
    // The selection ends even when the mouse was not captured.
    g_mouse.selecting = false;
    if (!g_mouse.captured) return;
    g_mouse.captured = false;
    // The edge timer is killed on the capturing view, while it still exists.
    if (g_mouse.capturedBy && IsWindow(g_mouse.capturedBy)) KillTimer(g_mouse.capturedBy, kSelectionTimer);
    g_mouse.capturedBy = nullptr;
    g_mouse.edgeFlags = 0;
    ReleaseCapture();
}

void CloseViewDropDowns(HWND view) {
    if (g_windowList && g_windowList->IsDocumentWindow(view)) CloseDropDown(view);
}

namespace {

// --- left button --------------------------------------------------------------------

void FollowLinkAt(HWND window, HWND owner, Document* document, POINT p, bool shift) {
    LinkHit hit;
    UrlHandle url = document->ActivateAtPoint(p.x, p.y, &hit);
    // No link at the point: the press starts a selection or, with Shift, extends the current one.
    if (url.IsEmpty()) {
        if (shift) {
            document->ExtendSelection(p.x, p.y);
        } else {
            document->BeginSelection(p.x, p.y);
            g_mouse.selecting = true;
        }
        return;
    }
    document->ClearSelection();
    // A place of the same page: the page has already moved there.
    if (url.Record() == document->GetUrl().Record() && url.GetFragment() && *url.GetFragment()) return;
    if (!EventAllows(document, kEventLinkClick, p)) return;
    HWND target = owner;
    int targetValue = hit.targetFrame;
    // When GetLink returns a window for the owner, the link goes there with no frame (-1);
    // otherwise a named target finds or opens a window by that name.
    if (HWND chosen = g_windowList->GetLink(owner, 4)) {
        target = chosen;
        targetValue = -1;
    } else if (hit.target[0]) {
        int created = 0;
        target = g_windowList->FindOrOpenNamedWindow(owner, hit.target, &targetValue, &created);
    }
    if (!target) return;
    g_windowList->SetStatusText(target, "");
    (void)FollowLink(target, url, document->GetUrl(), targetValue);
    (void)window;
}

// Why a form was not sent, when the user has not been told yet: a KEYGEN
// field with nothing to make its key, or a fault with a message of its own
// (an upload whose file cannot be read).
void ReportSubmitError(HWND owner, int error) {
    UINT message = 0;
    // Errors above kSubmitNoKey are shown as string resources by their own number; those at or
    // below it show nothing here.
    if (error == kSubmitNoKeyMaker) message = IDS_SECURITY_NOT_AVAILABLE;
    else if (error > kSubmitNoKey) message = static_cast<UINT>(error);
    if (message) (void)ShowStringMessage(owner, message, nullptr, MB_OK | MB_ICONEXCLAMATION);
}

void SubmitFormAt(HWND window, HWND owner, Document* document, POINT p, HtmlElement* element) {
    std::unique_ptr<FormSubmission> submission(document->SubmitAtPoint(p.x, p.y, element));
    if (!submission) return;
    const UrlHandle url = SubmitForm(*submission);
    // An empty URL means the form was not sent; the submission's error tells why.
    if (url.IsEmpty()) {
        ReportSubmitError(owner, submission->error);
        return;
    }
    (void)OpenLinkInTarget(url, window == owner ? owner : window, document, -1, submission->target.c_str());
}

// One picture of the page, loaded alone: a window that showed no pictures
// shows them from now on (loading them when asked); an idle window shows
// the load in its progress display until the page has the picture.
void LoadImageInWindow(HWND owner, Document* document, HtmlElement* element) {
    DocumentWindow* w = g_windowList->FindWindowById(owner);
    if (!w || !document || !element) return;
    const bool idle = w->LoadState() == kWindowIdle || w->LoadState() == kWindowJustMade;
    if (idle) {
        w->StartProgress(true);
        w->SetLoadState(kWindowLoading);
        w->SetLoadState(kWindowUsable);
    }
    if (w->ImagesOff()) w->SetImageMode(2);
    // When the picture's load does not start, the idle window is put back at once.
    if (!document->LoadElementImage(element) && idle) {
        w->ResetProgress();
        w->SetLoadState(kWindowIdle);
    }
}

void OnLeftDown(HWND window, WPARAM wParam, LPARAM lParam, bool frameMode) {
    HWND owner = OwnerOf(window, frameMode);
    // Focus goes to the document window's frame before anything else.
    if (DocumentWindow* w = g_windowList->FindWindowById(owner)) SetFocus(w->Frame());
    // A press clears the hovered link and its texts.
    g_windowList->SetFrameValue(owner, kNoLink);
    g_windowList->SetStatusText(owner, "");
    g_windowList->SetLinkText("");
    if (!Loading(owner)) {
        CloseDropDown(owner);
        Document* document = CurrentDocumentOfList(owner);
        // In a pane of a frame set, the pressed frame becomes active and its own document takes
        // the press; a pane not found gives no document.
        if (document && frameMode && document->HasFrames() && document->GetKind() == kDocHtml) {
            auto* html = static_cast<HtmlDocument*>(document);
            FrameNode* frame = html->FindFrameByWindow(window);
            if (frame) html->SetActiveFrame(frame);
            document = frame ? frame->CurrentDocument() : nullptr;
        }
        if (document) {
            const POINT p = LayoutPoint(owner, lParam);
            const bool shift = (wParam & MK_SHIFT) != 0;
            // The cursor kind picks the action: 6 starts a border drag, 7 loads the picture alone,
            // 1 submits a form if the page's click handler allows it, anything else follows a link
            // or selects.
            switch (document->GetCursorKind(p.x, p.y)) {
                case 6: document->BeginBorderDrag(p.x, p.y); break;
                case 7:
                    LoadImageInWindow(owner, document, document->ElementAtPoint(p.x, p.y));
                    break;
                case 1:
                    if (EventAllows(document, kEventClick, p)) SubmitFormAt(window, owner, document, p, nullptr);
                    break;
                default: FollowLinkAt(window, owner, document, p, shift); break;
            }
        }
    }
    // The capture is taken even while loading, so the release still comes to this view.
    if ((wParam & MK_LBUTTON) && !g_mouse.captured) {
        g_mouse.captured = true;
        g_mouse.capturedBy = owner;
        SetCapture(window);
    }
}

void OnLeftUp(HWND window, LPARAM lParam, bool frameMode) {
    HWND owner = OwnerOf(window, frameMode);
    // WindowDocument gives the pane's frame document, or the top one.
    Document* document = Loading(owner) ? nullptr : WindowDocument(owner, window);
    if (document) {
        POINT p = LayoutPoint(owner, lParam);
        // A point dragged outside the page is clamped to its extent.
        p.x = std::clamp<LONG>(p.x, 0, document->Width());
        p.y = std::clamp<LONG>(p.y, 0, document->Height());
        document->EndBorderDrag(p.x, p.y);
        if (g_mouse.selecting) {
            document->ExtendSelection(p.x, p.y);
            g_mouse.selecting = false;
        }
    }
    // The edge timer is killed with the capture.
    if (g_mouse.captured) {
        g_mouse.captured = false;
        ReleaseCapture();
        KillTimer(owner, kSelectionTimer);
        g_mouse.edgeFlags = 0;
    }
}

// --- moving -------------------------------------------------------------------------

void HoverLink(HWND owner, Document* document, POINT p) {
    HtmlElement* element = nullptr;
    const char* fragment = nullptr;
    int32_t ismap = 0;
    const char* text = document->DescribePoint(p.x, p.y, &element, &fragment, &ismap);
    // The frame value holds the index of the link under the mouse, kNoLink meaning none.
    const int previous = g_windowList->GetFrameValue(owner) == kNoLink ? -1 : g_windowList->GetFrameValue(owner);
    const int current = element ? element->GetLinkIndex() : -1;
    const bool news = document->GetKind() == kDocNewsList || document->GetKind() == kDocNewsGroup;
    // Leaving one link for another or for none fires mouse-out first.
    if (previous >= 0 && previous != current) {
        (void)document->FireEvent(kEventMouseOut, p.x, p.y, 0, 0);
        g_windowList->SetFrameValue(owner, kNoLink);
    }
    if (!text || !element) {
        // Off the link: its address goes from the hint, and from the texts
        // that would bring the hint back.
        if (previous >= 0 || (g_windowList->GetLinkText() && *g_windowList->GetLinkText())) {
            g_windowList->SetLinkText("");
            g_windowList->SetStatusText(owner, "");
        }
        HideLinkHint();
        SetCursorOf(owner, LoadCursor(nullptr, IDC_ARROW));
        return;
    }
    // News lists show no link status.
    if (news) {
        g_windowList->SetStatusText(owner, "");
    } else if (current != previous || current < 0) {
        g_windowList->SetFrameValue(owner, static_cast<uint16_t>(current));
        if (document->FireEvent(kEventMouseOver, p.x, p.y, 0, 0)) ShowLinkStatus(owner, text, fragment);
    } else if (g_windowList->GetStatusText() == nullptr) {
        // Still on the same link: the status shows again once nothing holds status text.
        ShowLinkStatus(owner, text, fragment);
    }
    SetCursorOf(owner, LinkCursor());
}

void OnMouseMove(HWND window, WPARAM wParam, LPARAM lParam, bool frameMode) {
    // No hover work while panning.
    if (g_pan.window) return;
    HWND owner = OwnerOf(window, frameMode);
    if (Loading(owner)) {
        if (StatusLineOn()) (void)SetStatusText("");
        HideLinkHint();
        return;
    }
    Document* document = WindowDocument(owner, window);
    if (!document) {
        HideLinkHint();
        return;
    }
    const POINT p = LayoutPoint(owner, lParam);
    // Without the left button: only border, picture or link feedback.
    if (!(wParam & MK_LBUTTON)) {
        if (int border = document->HitFrameBorder(p.x, p.y)) {
            // HitFrameBorder 1 shows the left-right sizing cursor, any other nonzero value the
            // up-down one.
            SetCursorOf(owner, LoadCursor(nullptr, border == 1 ? IDC_SIZEWE : IDC_SIZENS));
            HideLinkHint();
        } else if (document->GetCursorKind(p.x, p.y) == 7) {
            SetCursorOf(owner, LinkCursor());
        } else {
            HoverLink(owner, document, p);
        }
        return;
    }
    // With the button held, the border drag follows and the edge test drives the auto-scroll
    // timer.
    document->MoveBorderDrag(p.x, p.y);
    g_windowList->SetStatusText(owner, "");
    const int flags = pointer_math::EdgeFlags(p.x, p.y, document->Width(), document->Height());
    // The 50 ms timer starts only when the point first passes an edge and stops when it comes back
    // inside.
    if (flags && !g_mouse.edgeFlags) SetTimer(owner, kSelectionTimer, 50, nullptr);
    else if (!flags && g_mouse.edgeFlags) KillTimer(owner, kSelectionTimer);
    g_mouse.edgeFlags = flags;
    // Inside the page the selection follows the mouse; past an edge the timer extends it instead.
    if (!flags && g_mouse.selecting) document->ExtendSelection(p.x, p.y);
}

// Auto-scroll while a selection is dragged past an edge.
void OnSelectionTimer(HWND owner) {
    Document* document = CurrentDocumentOfList(owner);
    if (!document) return;
    HWND window = owner;
    bool frameMode = false;
    // In a frame set the active frame's pane is scrolled and its document extended.
    if (document->HasFrames() && document->GetKind() == kDocHtml) {
        if (FrameNode* frame = static_cast<HtmlDocument*>(document)->ActiveFrame()) {
            window = frame->FrameWindow() ? frame->FrameWindow() : owner;
            frameMode = window != owner;
            document = frame->CurrentDocument();
        }
    }
    if (!document) return;
    POINT cursor;
    GetCursorPos(&cursor);
    ScreenToClient(window, &cursor);
    const int scale = g_windowList->GetScale(owner);
    // The cursor in layout points, as LayoutPoint computes them.
    int32_t x = cursor.x * 100 / scale, y = cursor.y * 100 / scale;
    // Edge bits: 1 left, 2 right, 4 top, 8 bottom; each scrolls one line that way and pins the
    // point to that edge of the page.
    const int flags = g_mouse.edgeFlags;
    if (flags & 2) {
        ScrollViewHorizontally(window, WM_HSCROLL, SB_LINEDOWN, 0, frameMode);
        x = document->Width();
    } else if (flags & 1) {
        ScrollViewHorizontally(window, WM_HSCROLL, SB_LINEUP, 0, frameMode);
        x = 0;
    }
    if (flags & 8) {
        ScrollViewVertically(window, WM_VSCROLL, SB_LINEDOWN, 0, frameMode);
        y = document->Height();
    } else if (flags & 4) {
        ScrollViewVertically(window, WM_VSCROLL, SB_LINEUP, 0, frameMode);
        y = 0;
    }
    document->ExtendSelection(x, y);
}

bool OnSetCursor(HWND window, WPARAM wParam, LPARAM lParam, bool frameMode) {
    // Only for the view itself; a child control's cursor message goes on.
    if (reinterpret_cast<HWND>(wParam) != window) return false;
    HWND owner = OwnerOf(window, frameMode);
    // Outside the client area: arrow cursor, and the status texts and hint are cleared.
    if (LOWORD(lParam) != HTCLIENT) {
        ::SetCursor(LoadCursor(nullptr, IDC_ARROW));
        g_windowList->SetStatusText(owner, "");
        (void)SetStatusText("");
        HideLinkHint();
        return true;
    }
    // Inside: the cursor last chosen for the window, or the arrow.
    HCURSOR cursor = g_windowList->GetCursor(owner);
    if (!cursor) cursor = LoadCursor(nullptr, IDC_ARROW);
    if (GetCursor() != cursor) ::SetCursor(cursor);
    return true;
}

// --- context menus ------------------------------------------------------------------

// The menu of the resource name at a point of the window's client area; its
// commands come back to the window.
void TrackViewMenu(HWND window, const char* name, POINT at) {
    HMENU menu = LoadMenuA(g_instance ? g_instance : GetModuleHandleA(nullptr), name);
    if (!menu) return;
    ClientToScreen(window, &at);
    TrackPopupMenu(GetSubMenu(menu, 0), TPM_RIGHTBUTTON, at.x, at.y, 0, window, nullptr);
    // Destroying the loaded menu after tracking also frees its submenu.
    DestroyMenu(menu);
}

void OnRightDown(HWND window, LPARAM lParam, bool frameMode) {
    HWND owner = OwnerOf(window, frameMode);
    int flags = 0;
    // The previous context is dropped first, so a menu opened while loading acts on nothing.
    g_context = ContextState();
    if (!Loading(owner)) {
        CloseDropDown(owner);
        Document* document = WindowDocument(owner, window);
        // The page menu's frame commands are the frame's under the mouse.
        if (Document* top = CurrentDocumentOfList(owner); frameMode && top && top->GetKind() == kDocHtml) {
            auto* html = static_cast<HtmlDocument*>(top);
            if (FrameNode* frame = html->FindFrameByWindow(window)) html->SetActiveFrame(frame);
        }
        // The top document is read after the frame is made active.
        g_context = {owner, window, CurrentDocumentOfList(owner), document, nullptr, nullptr};
        const POINT p = LayoutPoint(owner, lParam);
        HtmlElement* innermost = document ? document->ElementAtPoint(p.x, p.y) : nullptr;
        // Walks out from the innermost element through its parents, so a picture inside a link
        // records both the image and the link.
        for (HtmlElement* e = innermost; e; e = e->Parent()) {
            const int type = e->Type();
            if (type == kTagA || type == kTagImg) {
                LinkHit hit;
                HtmlElement* element = nullptr;
                const char* fragment = nullptr;
                int32_t ismap = 0;
                (void)document->DescribePoint(p.x, p.y, &element, &fragment, &ismap);
                UrlHandle url;
                if (element && element->RecordAs<AnchorRecord>() && element->RecordAs<AnchorRecord>()->href)
                    url = *element->RecordAs<AnchorRecord>()->href;
                g_windowList->SetContextUrl(url);
                // The link bit needs a URL and an element that is a picture or lies outside the
                // innermost one.
                if (!url.IsEmpty() && (e != innermost || type == kTagImg)) flags |= 1;
                if (type == kTagImg) {
                    flags |= 2;
                    g_context.image = e;
                } else {
                    g_context.link = e;
                }
            } else if (type == kTagInput && !e->GetImageUrl().IsEmpty()) {
                flags |= 2;
                g_context.image = e;
            }
        }
    }
    // Bits 1 link and 2 picture pick the menu resource; e.g. a linked picture gives 3,
    // ImageLinkMenu.
    const char* name = flags == 1 ? "LinkMenu" : flags == 2 ? "ImageMenu" : flags == 3 ? "ImageLinkMenu" : "DefaultMenu";
    TrackViewMenu(window, name, {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
}

// The document the menu was opened on, while its window still shows it.
Document* ContextDocument() {
    if (!g_windowList || !g_context.document || !g_windowList->IsDocumentWindow(g_context.owner)) return nullptr;
    if (CurrentDocumentOfList(g_context.owner) != g_context.top) return nullptr;
    // A frame may have gone on to another document since.
    return WindowDocument(g_context.owner, g_context.pane) == g_context.document ? g_context.document : nullptr;
}

// The image the context menu was opened on, while its page is still shown.
HtmlElement* ContextImage() {
    if (!g_context.image || !g_windowList->IsDocumentWindow(g_context.owner)) return nullptr;
    return CurrentDocumentOfList(g_context.owner) == g_context.top ? g_context.image : nullptr;
}

// The decoded image of the URL as a device-independent bitmap on the
// clipboard.
void CopyImageOfUrl(const UrlHandle& url) {
    ImageHandle image = url.IsEmpty() ? ImageHandle() : ImageOfUrl(url);
    // No URL, no image or a DIB size of 0 copies nothing.
    const uint32_t size = image.IsEmpty() ? 0 : image.Get()->GetDibSize();
    if (!size) return;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!block) return;
    auto* bytes = static_cast<uint8_t*>(GlobalLock(block));
    const bool copied = bytes && image.Get()->CopyDib(bytes, size);
    if (bytes) GlobalUnlock(block);
    // The block is freed here when copying failed or the clipboard did not take it.
    if (!copied || !SetClipboardBlock(g_context.owner, CF_DIB, block)) GlobalFree(block);
}

// The URL's data in a file the user names, its own name proposed.
void SaveImageOfUrl(const UrlHandle& url) {
    if (url.IsEmpty() || !url.GetName()) return;
    // SplitFileNameFromUrl supplies the proposed name and the filter.
    ProposedFile proposed = SplitFileNameFromUrl(url.GetName());
    char name[MAX_PATH] = {};
    // Cut to MAX_PATH; the dialog writes the chosen path back into the same buffer.
    lstrcpynA(name, proposed.name.c_str(), sizeof name);
    if (!ShowSaveFileDialog(g_context.owner, 0, IDS_IMAGE_FILE_FILTER, name, proposed.filter)) return;
    // A failed save shows an error naming the chosen file.
    if (!url->SaveToFile(name) && g_messageBoxes)
        g_messageBoxes->ShowError(g_context.owner, IDS_IMAGE_NOT_SAVED, nullptr, name);
}

LRESULT CmdCopyImage(HWND, UINT, WPARAM, LPARAM) {
    if (HtmlElement* element = ContextImage()) CopyImageOfUrl(element->GetImageUrl());
    return 0;
}

LRESULT CmdSaveImage(HWND, UINT, WPARAM, LPARAM) {
    if (HtmlElement* element = ContextImage()) SaveImageOfUrl(element->GetImageUrl());
    return 0;
}

// The background image of the document under the menu.
UrlHandle ContextBackground() {
    Document* d = ContextDocument();
    return d ? d->GetBackgroundImageUrl() : UrlHandle();
}

LRESULT CmdCopyBackground(HWND, UINT, WPARAM, LPARAM) {
    CopyImageOfUrl(ContextBackground());
    return 0;
}

LRESULT CmdSaveBackground(HWND, UINT, WPARAM, LPARAM) {
    SaveImageOfUrl(ContextBackground());
    return 0;
}

// The address of the picture under the menu, as text.
LRESULT CmdCopyImageAddress(HWND, UINT, WPARAM, LPARAM) {
    HtmlElement* element = ContextImage();
    const UrlHandle url = element ? element->GetImageUrl() : UrlHandle();
    // Copied through the main frame window; an empty name copies nothing.
    if (!url.IsEmpty() && url.GetName() && *url.GetName()) (void)CopyTextToClipboard(g_frameWindow, url.GetName());
    return 0;
}

LRESULT CmdCopyBackgroundAddress(HWND, UINT, WPARAM, LPARAM) {
    const UrlHandle url = ContextBackground();
    if (!url.IsEmpty() && url.GetName()) (void)CopyTextToClipboard(g_frameWindow, url.GetName());
    return 0;
}

// The background comes from its server again; a window that showed its
// page idle shows the load in its progress display until the page has it.
LRESULT CmdReloadBackground(HWND, UINT, WPARAM, LPARAM) {
    Document* d = ContextDocument();
    auto* html = d && d->GetKind() == kDocHtml ? static_cast<HtmlDocument*>(d) : nullptr;
    HtmlPageDocument* page = html ? html->Page() : nullptr;
    DocumentWindow* w = g_windowList->FindWindowById(g_context.owner);
    if (!page || !w) return 0;
    // Only the window's own page reports its end to the window.
    const bool ownPage = d == g_context.top && w->LoadState() == kWindowIdle;
    // A background that does not reload, or one of a frame's page or of a busy window, leaves the
    // progress display as it is.
    if (!page->ReloadBackground() || !ownPage) return 0;
    w->StartProgress(true);
    w->SetLoadState(kWindowLoading);
    w->SetLoadState(kWindowUsable);
    return 0;
}

// Loads the image the menu was opened on (its page held images back).
LRESULT CmdGetFigure(HWND, UINT, WPARAM, LPARAM) {
    HtmlElement* element = ContextImage();
    // Uses the menu's document, which may be a frame's, not its top page.
    if (element && g_context.document) LoadImageInWindow(g_context.owner, g_context.document, element);
    return 0;
}

// --- form controls ------------------------------------------------------------------

// The point of a control: its top-left corner plus 1 pixel (5 for a
// submission), as a window-relative layout point.
POINT ControlPoint(HWND owner, HWND control, int inset) {
    RECT r;
    GetWindowRect(control, &r);
    // The inset keeps the point inside the control so ElementAtPoint finds its field; screen point
    // to owner client point to layout point.
    POINT p = {r.left + inset, r.top + inset};
    ScreenToClient(owner, &p);
    return LayoutPoint(owner, MAKELPARAM(p.x, p.y));
}

int FieldTypeAt(Document* document, POINT p, HtmlElement** element) {
    *element = document->ElementAtPoint(p.x, p.y);
    FormFieldRecord* field = *element ? (*element)->GetFormField() : nullptr;
    // -1 when the point is on no form field.
    return field ? field->fieldType : -1;
}

// A reset button puts its form back through the page that lays it out.
void ResetFormOf(Document* document, HtmlElement* element) {
    Document* top = document->GetTopDocument();
    // Tries the document, then its top document: an HTML document through its page, a page
    // document directly; the first one found resets.
    for (Document* d : {document, top}) {
        if (d && d->GetKind() == kDocHtml) {
            if (HtmlPageDocument* page = static_cast<HtmlDocument*>(d)->Page()) {
                page->SubmitOrResetForm(element, false);
                return;
            }
        }
        if (d && d->GetKind() == kDocHtmlPage) {
            static_cast<HtmlPageDocument*>(d)->SubmitOrResetForm(element, false);
            return;
        }
    }
}

bool OnControlCommand(HWND window, WPARAM wParam, LPARAM lParam, bool frameMode) {
    HWND owner = OwnerOf(window, frameMode);
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    HWND control = reinterpret_cast<HWND>(lParam);
    Document* document = WindowDocument(owner, window);
    if (!document) return false;
    HtmlElement* element = nullptr;
    // No control handle and code 0: the command came from the dialog keys.
    if (!control && code == 0) {
        // Esc in a field (IDCANCEL from the dialog keys) submits nothing.
        if (id != IDOK) return id == IDCANCEL;
        // Enter in a field, as the dialog keys send it.
        if (!g_mouse.focusedControl || !IsWindow(g_mouse.focusedControl)) return false;
        // Enter submits from 5 pixels inside the field last focused.
        const POINT p = ControlPoint(owner, g_mouse.focusedControl, 5);
        if (EventAllows(document, kEventClick, p)) SubmitFormAt(window, owner, document, p, nullptr);
        return true;
    }
    if (!control) return false;
    switch (id) {
        case kIdPushButton:
            if (code == BN_CLICKED) {
                // 5 pixels in, the point lands on the button's own field.
                const POINT p = ControlPoint(owner, control, 5);
                const int type = FieldTypeAt(document, p, &element);
                // A page refusing the click stops both submit and reset, yet the message counts as
                // handled.
                if (!EventAllows(document, kEventClick, p)) return true;
                // Submit and image buttons send the form with the button's element; reset puts its
                // fields back; any other button only fires the click.
                if (type == kFieldSubmit || type == kFieldImage) SubmitFormAt(window, owner, document, p, element);
                else if (type == kFieldReset) ResetFormOf(document, element);
            }
            return true;
        case kIdTextField: case kIdTextArea: {
            const POINT p = ControlPoint(owner, control, 1);
            if (code == EN_SETFOCUS) {
                g_mouse.focusedControl = control;
                // The change flag starts clear at focus, so change fires on leaving only after an
                // edit.
                g_mouse.controlChanged = false;
                (void)document->FireEvent(kEventFocus, p.x, p.y, 0, 0);
            } else if (code == EN_KILLFOCUS) {
                if (g_mouse.controlChanged) (void)document->FireEvent(kEventChange, p.x, p.y, 0, 0);
                (void)document->FireEvent(kEventBlur, p.x, p.y, 0, 0);
                g_mouse.focusedControl = nullptr;
            } else if (code == EN_CHANGE) {
                g_mouse.controlChanged = true;
            }
            return true;
        }
        case kIdDropDown:
            // The open list is remembered so that a press elsewhere can close it.
            if (code == CBN_DROPDOWN) g_windowList->SetOpenDropDown(owner, control);
            else if (code == CBN_CLOSEUP) g_windowList->SetOpenDropDown(owner, nullptr);
            else if (code == CBN_SELCHANGE) {
                const POINT p = ControlPoint(owner, control, 1);
                (void)document->FireEvent(kEventChange, p.x, p.y, 0, 0);
            }
            return true;
        case kIdListBox:
            if (code == LBN_SELCHANGE) {
                const POINT p = ControlPoint(owner, control, 1);
                (void)document->FireEvent(kEventChange, p.x, p.y, 0, 0);
            }
            return true;
        case kIdCheckBox: case kIdRadioButton:
            if (code == BN_CLICKED) {
                const POINT p = ControlPoint(owner, control, 1);
                (void)document->FireEvent(kEventClick, p.x, p.y, 0, 0);
            }
            return true;
        default:
            return false;
    }
}

// --- panning ------------------------------------------------------------------------

void CALLBACK PanTimerCallback(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    // Runs on the multimedia timer's thread, so it only posts a step to the window's queue.
    PostMessageA(reinterpret_cast<HWND>(user), kMsgPanStep, 0, 0);
}

void StartPanning(HWND window) {
    // Any earlier panning ends first.
    StopPanning();
    // 10 ms timer resolution while panning, ended by StopPanning or on failure below.
    timeBeginPeriod(10);
    SetCapture(window);
    RECT client;
    GetClientRect(window, &client);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    // The cursor is kept inside the view while panning.
    ClipCursor(&client);
    g_pan.timer = timeSetEvent(10, 0, PanTimerCallback, reinterpret_cast<DWORD_PTR>(window), TIME_PERIODIC);
    g_pan.started = window;
    // No timer: capture, clip and resolution are undone and nothing pans.
    if (!g_pan.timer) {
        g_pan.started = nullptr;
        ReleaseCapture();
        ClipCursor(nullptr);
        timeEndPeriod(10);
    }
}

void OnMiddleUp(HWND window, WPARAM wParam, bool frameMode) {
    // With Ctrl the press already set the scale back to 100.
    if (wParam == MK_CONTROL) {
        // Ctrl alone: a frame pane asks its owner for a zoom of 100%.
        if (frameMode) PostMessageA(OwnerOf(window, frameMode), kMsgZoom, 0, view_math::AbsoluteZoom(100));
        return;
    }
    // Any other key or button held does nothing.
    if (wParam != 0) return;
    // Released with no keys: a second release over the same window stops panning, otherwise it
    // starts.
    if (g_pan.timer && g_pan.started == window) StopPanning();
    else StartPanning(window);
}

// A button, key or wheel message for the window goes first (it may end
// panning); a waiting move does not, or panning would stall while the
// mouse moves.
bool StepMessageWaiting(HWND window) {
    MSG m;
    return PeekMessageA(&m, window, WM_LBUTTONDOWN, WM_MOUSEWHEEL, PM_NOREMOVE | PM_NOYIELD) ||
           PeekMessageA(&m, window, WM_KEYFIRST, WM_KEYFIRST + 8, PM_NOREMOVE | PM_NOYIELD);
}

void OnPanStep(HWND window) {
    if (g_pan.skip) {
        g_pan.skip = false;
        return;
    }
    // Queued steps are taken out and counted, so a late timer scrolls further in one go; e.g. 3
    // queued steps give steps 4.
    int steps = 1;
    MSG m;
    while (PeekMessageA(&m, window, kMsgPanStep, kMsgPanStep, PM_REMOVE | PM_NOYIELD)) ++steps;
    if (steps > 1) g_pan.skip = true;
    // Panning stopped, or a button, key or wheel message waiting to stop it: no step.
    if (!g_pan.timer || StepMessageWaiting(window)) return;
    // The first step only sets up: it activates the MDI child, records the rectangle and centre,
    // loads the cursors and centres the mouse.
    if (g_pan.window != window) {
        char className[16] = {};
        GetClassNameA(window, className, sizeof className);
        g_pan.frame = lstrcmpA(className, "FRAMES") == 0;
        // A frame pane's MDI child is two parents up, a view's one up.
        HWND frame = g_pan.frame ? GetParent(GetParent(window)) : GetParent(window);
        if (g_mdiClient && frame) SendMessageA(g_mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(frame), 0);
        g_pan.window = window;
        GetWindowRect(window, &g_pan.rect);
        g_pan.centre = {(g_pan.rect.left + g_pan.rect.right) / 2, (g_pan.rect.top + g_pan.rect.bottom) / 2};
        HINSTANCE instance = g_instance ? g_instance : GetModuleHandleA(nullptr);
        g_pan.up = LoadCursorA(instance, "PAN_UP");
        g_pan.neutral = LoadCursorA(instance, "PAN_SUD");
        g_pan.down = LoadCursorA(instance, "PAN_DOWN");
        SetCursorPos(g_pan.centre.x, g_pan.centre.y);
        g_pan.speed = 10.0;
        g_pan.accumulator = 0.0;
        return;
    }
    POINT cursor;
    GetCursorPos(&cursor);
    // Nothing while the cursor is over another window.
    if (WindowFromPoint(cursor) != window) return;
    const int32_t dy = cursor.y - g_pan.centre.y;
    // Near the centre vertically: neutral cursor and no scroll.
    if (pointer_math::InPanDeadZone(dy)) {
        ::SetCursor(g_pan.neutral);
        return;
    }
    ::SetCursor(dy < 0 ? g_pan.up : g_pan.down);
    // The step grows with the distance from the centre, scaled by the window's height and the step
    // count.
    g_pan.accumulator += pointer_math::PanStepAmount(dy, std::abs(g_pan.rect.bottom - g_pan.rect.top), steps);
    // Only whole amounts scroll, and the rest is discarded after each scroll.
    if (std::fabs(g_pan.accumulator) >= 1.0) {
        SmoothScroll(window, static_cast<int>(g_pan.accumulator), &g_pan.speed, 5.0, g_pan.frame);
        g_pan.accumulator = 0.0;
    }
}

// Whether the message ends panning before anything else sees it.
bool StopsPanning(UINT message) {
    // Button messages, key messages from WM_KEYUP through WM_SYSDEADCHAR, and the wheel.
    if (message >= WM_LBUTTONDOWN && message <= WM_RBUTTONDBLCLK) return true;
    if (message >= WM_KEYUP && message <= WM_SYSDEADCHAR) return true;
    return message == WM_MOUSEWHEEL;
}

// --- wheel --------------------------------------------------------------------------

void OnWheel(HWND window, WPARAM wParam, bool frameMode) {
    // Signed: positive turns away from the user and scrolls up.
    const int delta = static_cast<short>(HIWORD(wParam));
    const int keys = LOWORD(wParam);
    HWND owner = OwnerOf(window, frameMode);
    if (keys == 0) {
        // A notch scrolls the set lines whatever the delta's size.
        for (int i = 0; i < g_mouse.wheelLines; ++i)
            ScrollViewVertically(window, WM_VSCROLL, delta > 0 ? SB_LINEUP : SB_LINEDOWN, 0, frameMode);
    } else if (keys == MK_CONTROL) {
        // Ctrl: each whole notch zooms by 10%, posted to the owner.
        if (int notches = g_mouse.ctrlWheel.Add(delta))
            PostMessageA(owner, kMsgZoom, 0, view_math::RelativeZoom(notches * 10));
    } else if (keys == MK_SHIFT) {
        // Shift: each whole notch moves one page in history, back for a negative count.
        const int notches = g_mouse.shiftWheel.Add(delta);
        for (int i = 0; i < std::abs(notches); ++i) {
            if (notches < 0) (void)NavigatePrevious(owner);
            else (void)NavigateNext(owner);
        }
    }
}

}  // namespace

Document* WindowDocument(HWND owner, HWND window) {
    // A pane of a frame set gets its frame's document; any other window, or a pane not found, the
    // top document.
    Document* document = CurrentDocumentOfList(owner);
    if (document && document->HasFrames() && document->GetKind() == kDocHtml) {
        if (FrameNode* frame = static_cast<HtmlDocument*>(document)->FindFrameByWindow(window))
            return frame->CurrentDocument();
    }
    return document;
}

Document* ContextMenuDocument(HWND* owner) {
    Document* d = ContextDocument();
    // The owner is given only while the context is still valid.
    if (owner) *owner = d ? g_context.owner : nullptr;
    return d;
}

HtmlElement* ContextMenuLink() {
    // The link is given only while the menu's document is still shown.
    return ContextDocument() ? g_context.link : nullptr;
}

// Binds the context-menu commands to their handlers; both image-address ids share one handler.
void RegisterViewMouseCommands() {
    static const CommandBinding bindings[] = {
        {CMD_COPY_IMAGE, CmdCopyImage},
        {CMD_SAVE_IMAGE, CmdSaveImage},
        {CMD_GET_FIGURE, CmdGetFigure},
        {CMD_SEL_RELOAD, CmdReloadBackground},
        {CMD_SEL_COPY, CmdCopyBackground},
        {CMD_SEL_SAVE, CmdSaveBackground},
        {CMD_SEL_COPY_ADDRESS, CmdCopyBackgroundAddress},
        {CMD_COPY_IMAGE_ADDRESS, CmdCopyImageAddress},
        {CMD_IMGLINK_COPY_IMAGE_ADDRESS, CmdCopyImageAddress},
    };
    RegisterCommands(bindings);
}

HWND OpenLinkInTarget(const UrlHandle& url, HWND window, Document* document, int target, const char* targetName) {
    if (!g_windowList || url.IsEmpty()) return nullptr;
    // A frame pane resolves to its parent document window.
    HWND owner = g_windowList->IsDocumentWindow(window) ? window : GetParent(window);
    // A window from GetLink takes the URL with no frame.
    HWND into = g_windowList->GetLink(owner, 4);
    if (into) {
        target = -1;
    } else {
        char name[128] = {};
        lstrcpynA(name, targetName ? targetName : "", sizeof name);
        int32_t frame = target;
        // A name starting with '_' is resolved by the document, which may set the frame number.
        if (name[0] == '_' && document) {
            document->ResolveTarget(name, &frame);
            target = frame;
        }
        into = owner;
        // A remaining name finds or opens that window; with no name, target -2 asks
        // FindOrOpenNamedWindow with neither fallback nor name.
        if (name[0]) {
            int created = 0;
            into = g_windowList->FindOrOpenNamedWindow(owner, name, &target, &created);
        } else if (target == -2) {
            int created = 0;
            into = g_windowList->FindOrOpenNamedWindow(nullptr, nullptr, &target, &created);
        }
    }
    if (!into) return nullptr;
    g_windowList->SetStatusText(into, "");
    g_windowList->SetLinkText("");
    // The referrer is the document's URL when there is a document.
    return OpenUrlInWindow(into, url, nullptr, true, 0, document ? document->GetUrl() : UrlHandle(), target);
}

void ShowLinkStatus(HWND window, const char* url, const char* fragment) {
    if (!g_windowList || !url) return;
    std::string text = url;
    // The fragment follows a '#', e.g. page.html and top show as page.html#top.
    if (fragment && *fragment) text += std::string("#") + fragment;
    // The frame's status line only with its preference on; the window's status and the link text
    // always.
    if (StatusLineOn()) (void)SetStatusText(text.c_str());
    g_windowList->SetStatusText(window, text.c_str());
    g_windowList->SetLinkText(text.c_str());
    // The hint shows after the delay; one already shown takes the new text.
    RestartLinkHintDelay();
    if (HWND hint = LinkHintWindow(); hint && IsWindowVisible(hint) && g_preferences &&
                                      g_preferences->Get(PrefInt::PopupLinkAddress))
        UpdateLinkHint(false);
}

bool HandleViewMouseMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool frameMode,
                            LRESULT* result) {
    if (!g_windowList) return false;
    *result = 0;
    // While panning, a button, key or wheel message stops it and is left unhandled.
    if (g_pan.timer && StopsPanning(message)) {
        StopPanning();
        return false;
    }
    switch (message) {
        case WM_KILLFOCUS:
            if (g_pan.timer) StopPanning();
            return false;
        // Left, move, right and middle messages go on to DefWindowProc after their handling.
        case WM_LBUTTONDOWN: OnLeftDown(window, wParam, lParam, frameMode); break;
        case WM_LBUTTONUP: OnLeftUp(window, lParam, frameMode); break;
        case WM_MOUSEMOVE: OnMouseMove(window, wParam, lParam, frameMode); break;
        case WM_SETCURSOR:
            if (!OnSetCursor(window, wParam, lParam, frameMode)) return false;
            *result = 1;
            return true;
        case WM_RBUTTONDOWN: OnRightDown(window, lParam, frameMode); break;
        case WM_MBUTTONUP: OnMiddleUp(window, wParam, frameMode); break;
        // The wheel returns with no default handling.
        case WM_MOUSEWHEEL: OnWheel(window, wParam, frameMode); return true;
        case WM_TIMER:
            // Only the selection timer is handled here.
            if (wParam != kSelectionTimer) return false;
            OnSelectionTimer(OwnerOf(window, frameMode));
            return true;
        default:
            if (message == kMsgPanStep) {
                OnPanStep(window);
                return true;
            }
            return false;
    }
    *result = DefWindowProcA(window, message, wParam, lParam);
    return true;
}

void StopPanning() {
    // The timer runs from the middle release on, before the first step
    // makes the window the panned one.
    if (g_pan.timer) {
        timeKillEvent(g_pan.timer);
        g_pan.timer = 0;
        ReleaseCapture();
        ClipCursor(nullptr);
        timeEndPeriod(10);
    }
    // Window, start and skip reset even when no timer ran.
    g_pan.window = nullptr;
    g_pan.started = nullptr;
    g_pan.skip = false;
}

HWND PannedWindow() {
    // Null unless the timer runs.
    return g_pan.timer ? g_pan.started : nullptr;
}

void SmoothScroll(HWND window, int amount, double* speed, double maxStep, bool frameMode) {
    if (amount == 0) return;
    // 1 ms timer resolution while the steps run and their time is measured.
    timeBeginPeriod(1);
    const DWORD start = timeGetTime();
    for (int32_t step : pointer_math::SmoothScrollSteps(amount, *speed, maxStep))
        ScrollViewByPixels(window, frameMode, step);
    *speed = pointer_math::NextPanSpeed(std::max(*speed, 1.0), timeGetTime() - start, amount);
    timeEndPeriod(1);
}

void InitWheelSupport() {
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    // The wheel counts as native unless the version says otherwise.
    g_mouse.nativeWheel = true;
#if defined(_MSC_VER) || defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
    // Native on NT 4 or later and on any major version 5 or later.
    if (GetVersionExA(&version))
        g_mouse.nativeWheel = (version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion >= 4) ||
                              version.dwMajorVersion >= 5;
#if defined(_MSC_VER) || defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    if (g_mouse.nativeWheel) {
        g_mouse.rollMessage = WM_MOUSEWHEEL;
        UINT lines = 3;
        // The system's lines per notch, 3 if it cannot be read.
        if (SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) g_mouse.wheelLines = static_cast<int>(lines);
        return;
    }
    // Without native wheel messages, the wheel driver's window and registered messages are looked
    // up.
    HWND driver = FindWindowA("MouseZ", "Magellan MSWHEEL");
    g_mouse.rollMessage = RegisterWindowMessageA("MSWHEEL_ROLLMSG");
    const UINT support = RegisterWindowMessageA("MSH_WHEELSUPPORT_MSG");
    const UINT lines = RegisterWindowMessageA("MSH_SCROLL_LINES_MSG");
    g_mouse.wheelLines = 3;
    // The driver reports its own lines per notch.
    if (driver && lines) g_mouse.wheelLines = static_cast<int>(SendMessageA(driver, lines, 0, 0));
    // Without the support message, the driver or its yes to it, the roll message is 0 and no wheel
    // turn is recognised.
    if (!support || !driver || !SendMessageA(driver, support, 0, 0)) g_mouse.rollMessage = 0;
}

UINT WheelRollMessage() {
    return g_mouse.rollMessage;
}

int WheelScrollLines() {
    return g_mouse.wheelLines;
}

bool TranslateDriverWheelMessage(MSG* message) {
    // Only the roll message is translated; any other message is left as it is.
    if (!message || !g_mouse.rollMessage || message->message != g_mouse.rollMessage) return false;
    POINT at = message->pt;
    // Goes to the window under the cursor, not the focused one.
    if (HWND under = WindowFromPoint(at)) message->hwnd = under;
    if (!g_mouse.nativeWheel) {
        // Driver messages carry no key state, so it is rebuilt from the keys, left and right
        // swapped when the system swaps buttons, and the delta moves from the low word to the high
        // word.
        const bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
        WORD keys = 0;
        if (GetKeyState(VK_CONTROL) & 0x8000) keys |= MK_CONTROL;
        if (GetKeyState(VK_SHIFT) & 0x8000) keys |= MK_SHIFT;
        if (GetKeyState(VK_LBUTTON) & 0x8000) keys |= swapped ? MK_RBUTTON : MK_LBUTTON;
        if (GetKeyState(VK_RBUTTON) & 0x8000) keys |= swapped ? MK_LBUTTON : MK_RBUTTON;
        if (GetKeyState(VK_MBUTTON) & 0x8000) keys |= MK_MBUTTON;
        message->wParam = MAKEWPARAM(keys, LOWORD(message->wParam));
        message->message = WM_MOUSEWHEEL;
    }
    return true;
}

LRESULT ScrollWindowByWheel(HWND window, UINT message, WPARAM wParam) {
    (void)message;
    // Turns with a key or button held are left to the window.
    if (LOWORD(wParam)) return 0;
    // A new window drops the rest of the last window's turn.
    if (window != g_mouse.wheelWindow) {
        g_mouse.wheelWindow = window;
        g_mouse.otherWheel.Clear();
    }
    const int lines = pointer_math::WheelLines(g_mouse.otherWheel.Add(static_cast<short>(HIWORD(wParam))),
                                               g_mouse.wheelLines);
    // A negative count posts line-down scrolls, a positive one line-up; 0 posts nothing.
    for (int i = 0; i < std::abs(lines); ++i) PostMessageA(window, WM_VSCROLL, lines < 1 ? SB_LINEDOWN : SB_LINEUP, 0);
    // 1: the turn was taken.
    return 1;
}

bool HandleViewControlCommand(HWND window, WPARAM wParam, LPARAM lParam, bool frameMode) {
    return g_windowList && OnControlCommand(window, wParam, lParam, frameMode);
}

void OpenKeyboardMenu(HWND window, bool frameMode, bool linkMenu) {
    if (!g_windowList) return;
    HWND owner = OwnerOf(window, frameMode);
    CloseDropDown(owner);
    Document* document = WindowDocument(owner, window);
    // The same context a right press records, so the menu's commands work alike.
    g_context = {owner, window, CurrentDocumentOfList(owner), document, nullptr, nullptr};
    if (linkMenu) {
        // The link the keys selected; without one there is nothing to offer.
        HtmlPageDocument* page = nullptr;
        if (document && document->GetKind() == kDocHtml) page = static_cast<HtmlDocument*>(document)->Page();
        HtmlElement* link = page ? page->FocusedLink() : nullptr;
        auto* anchor = link ? link->RecordAs<AnchorRecord>() : nullptr;
        // No focused link with an address: no menu.
        if (!anchor || !anchor->href || anchor->href->IsEmpty()) return;
        g_windowList->SetContextUrl(*anchor->href);
        g_context.link = link;
    }
    // The key's control character (Ctrl+M is a carriage return) waits in the
    // queue already: the menu would take it as a choice and close at once.
    MSG typed;
    // Ctrl+L is control code 12 and Ctrl+M 13, 'L' and 'M' minus '@'.
    const WPARAM control = linkMenu ? 'L' - '@' : 'M' - '@';
    // Only a matching character at the head of the queue is taken out.
    if (PeekMessageA(&typed, nullptr, WM_CHAR, WM_CHAR, PM_NOREMOVE) && typed.wParam == control)
        (void)PeekMessageA(&typed, typed.hwnd, WM_CHAR, WM_CHAR, PM_REMOVE);
    // At the window's corner: no click says where.
    TrackViewMenu(window, linkMenu ? "LinkMenu" : "DefaultMenu", {0, 0});
}
