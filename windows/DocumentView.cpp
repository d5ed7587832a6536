/*
 * Runs the view window inside each document frame: it paints the current document at the window's
 * scale, scrolls it, turns keys into navigation, zoom and MDI commands, and passes the
 * application's own messages on. The class has its own DC, so the background mode, palette and
 * scale mapping set on it persist between paints, and scrolling must restore the mapping after
 * using it at one to one. The same scroll and key code serves frame panes: in frame mode the
 * window is a pane, its owner is the view, and the document is the pane's frame's. When creation
 * cannot register the view with the window list, WM_CREATE sets a flag so CreateViewWindow shows
 * no second message.
 */
#include "windows/DocumentView.h"

#include <algorithm>

#include "core/AppGlobals.h"
#include "core/CommandDispatcher.h"
#include "core/DialogRuntime.h"
#include "core/InternalMessages.h"
#include "core/MessageHandler.h"
#include "core/Preferences.h"
#include "documents/Document.h"
#include "documents/DocumentList.h"
#include "documents/DocumentMessages.h"
#include "documents/FrameTree.h"
#include "documents/HtmlDocument.h"
#include "layout/DisplayPaletteWin32.h"
#include "layout/PaintDevice.h"
#include "layout/ScreenDevice.h"
#include "resources/CoreIds.h"
#include "windows/AuthenticationDialog.h"
#include "windows/ClientPull.h"
#include "windows/FrameSetCommands.h"
#include "windows/LoadNotices.h"
#include "windows/Navigation.h"
#include "windows/OpenUrl.h"
#include "windows/Printing.h"
#include "windows/ScriptWindowList.h"
#include "windows/ViewArithmetic.h"
#include "windows/ViewMouse.h"
#include "windows/WindowCommands.h"
#include "windows/WindowList.h"
#include "windows/WindowSets.h"

namespace {

// The registration and CreateViewWindow use this name, so the two always agree.
constexpr const char* kViewClass = "ZUV_MDICHILD";
// Set when WM_CREATE fails because the list could not add the window; reset by each
// CreateViewWindow and read through ViewFailedForWant.
bool g_failedForWant = false;

bool KeyDown(int key) {
    // The high bit of GetKeyState means the key was down when the current message was generated.
    return (GetKeyState(key) & 0x8000) != 0;
}

Document* CurrentDocumentOf(HWND view) {
    // Null when there is no list, the window is unknown, or the list has no current document.
    DocumentList* list = g_windowList ? g_windowList->GetDocumentList(view) : nullptr;
    return list ? list->GetCurrentDocument() : nullptr;
}

// The document a scroll acts on: the view's, or in frame mode the frame's
// whose pane the window is.
Document* ScrolledDocument(HWND window, bool frameMode, HWND* owner) {
    *owner = frameMode ? GetParent(window) : window;
    // For a pane whose frame is not found, the document is null, and the scroll does nothing but
    // the default handling.
    Document* document = CurrentDocumentOf(*owner);
    if (frameMode && document && document->HasFrames() && document->GetKind() == kDocHtml) {
        FrameNode* frame = static_cast<HtmlDocument*>(document)->FindFrameByWindow(window);
        document = frame ? frame->CurrentDocument() : nullptr;
    }
    return document;
}

int32_t ClientExtent(HWND window, bool vertical) {
    // A client rectangle starts at 0,0, so its bottom and right are the height and width in
    // pixels.
    RECT client = {};
    GetClientRect(window, &client);
    return vertical ? client.bottom : client.right;
}

// Scrolls the pixels of the view by the layout distance with the DC at one
// to one (the window's own DC keeps the view's scale otherwise).
void MoveContent(HWND window, int32_t deltaUnits, int scale, bool vertical) {
    HDC dc = GetDC(window);
    if (dc) {
        // A window extent and a viewport extent of 100 each map one unit to one pixel.
        SetWindowExtEx(dc, 100, 100, nullptr);
        SetViewportExtEx(dc, 100, 100, nullptr);
    }
    int32_t pixels = view_math::ScrollPixels(deltaUnits, scale);
    ScrollWindow(window, vertical ? 0 : pixels, vertical ? pixels : 0, nullptr, nullptr);
    if (dc) {
        // The viewport goes back to the scale while the window extent stays at 100; at scale 150,
        // 100 units then cover 150 pixels. Because the class owns its DC, this mapping stays in
        // place for later paints.
        SetViewportExtEx(dc, scale, scale, nullptr);
        ReleaseDC(window, dc);
    }
    // The uncovered strip is painted at once, before the next scroll step.
    UpdateWindow(window);
}

// The strip is 2 pixels deep, and min/max keep it inside a client area smaller than that.
void InvalidateEdgeStrip(HWND window, bool vertical, bool leadingEdge) {
    RECT client = {};
    GetClientRect(window, &client);
    RECT strip = client;
    if (vertical) {
        if (leadingEdge) strip.bottom = std::min<LONG>(client.top + 2, client.bottom);
        else strip.top = std::max<LONG>(client.bottom - 2, client.top);
    } else {
        if (leadingEdge) strip.right = std::min<LONG>(client.left + 2, client.right);
        else strip.left = std::max<LONG>(client.right - 2, client.left);
    }
    InvalidateRect(window, &strip, FALSE);
}

LRESULT Scroll(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool frameMode, bool vertical) {
    if (!g_windowList) return 0;
    HWND owner = nullptr;
    Document* document = ScrolledDocument(window, frameMode, &owner);
    if (document) {
        const int scale = g_windowList->GetScale(owner);
        int32_t content = vertical ? document->GetContentHeight() : document->GetContentWidth();
        // The horizontal unit is always 1; only the vertical bar counts in larger units.
        int32_t unit = 1;
        if (vertical)
            unit = frameMode ? ComputeScrollUnit(window, content, scale) : g_windowList->GetScrollUnit(owner);
        view_math::ScrollState state{vertical ? document->ScrollY() : static_cast<int16_t>(document->ScrollX()),
                                     view_math::LogicalSize(ClientExtent(window, vertical), scale), content, unit};
        // For scroll-bar messages the low word is the request and the high word is the thumb
        // position.
        const int request = LOWORD(wParam);
        const int32_t thumb = HIWORD(wParam);
        const int32_t amount = static_cast<int32_t>(lParam);
        // kMsgScrollBy ignores the request and moves by the amount carried in lParam.
        int32_t next = view_math::NewScrollOffset(message == kMsgScrollBy ? view_math::kScrollByAmount : request,
                                                  thumb, amount, state);
        if (next != state.offset) {
            // The strip at the leading edge is used when scrolling back toward the start, and the
            // trailing strip otherwise; it is invalidated both before and after the pixels move.
            if (frameMode) InvalidateEdgeStrip(window, vertical, next < state.offset);
            if (vertical) document->SetScrollY(next);
            else document->SetScrollX(next);
            // The bar position is in units: offset 300 with unit 3 puts the thumb at 100.
            SetScrollPos(window, vertical ? SB_VERT : SB_HORZ, next / std::max<int32_t>(unit, 1), TRUE);
            // Scrolling down from 100 to 140 passes -40, which moves the existing pixels up by
            // that distance at the scale.
            MoveContent(window, state.offset - next, scale, vertical);
            if (frameMode) {
                InvalidateEdgeStrip(window, vertical, next < state.offset);
                UpdateWindow(window);
            }
        }
    }
    // kMsgScrollBy is not a system message, so it gets no default handling.
    if (message == kMsgScrollBy) return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

// An empty range hides the bar; the bar is shown or hidden explicitly, since
// not every system hides it from the range alone.
void SetRangeAndPosition(HWND view, int bar, int32_t maximum, int32_t position) {
    const LONG_PTR style = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    const bool wasShown = (GetWindowLongPtrA(view, GWL_STYLE) & style) != 0;
    SetScrollRange(view, bar, 0, maximum, TRUE);
    // The position is set only on a non-empty range.
    if (maximum > 0) SetScrollPos(view, bar, position, TRUE);
    ShowScrollBar(view, bar, maximum > 0);
    // The view does not take the size messages of its own placement, so the
    // place a bar leaves (or covers) is painted here.
    if (wasShown != (maximum > 0)) InvalidateRect(view, nullptr, FALSE);
}

void Zoom(HWND view, LPARAM lParam) {
    if (!g_windowList) return;
    // lParam is packed by RelativeZoom or AbsoluteZoom, and ZoomTarget turns it into the new
    // scale; the bars change because the visible part in layout units changes with the scale.
    int target = view_math::ZoomTarget(g_windowList->GetScale(view), static_cast<uint32_t>(lParam));
    g_windowList->SetScale(view, target);
    UpdateScrollBars(view, CurrentDocumentOf(view));
    InvalidateRect(view, nullptr, FALSE);
}

void OnCreate(HWND view) {
    // Because the class owns its DC, the transparent background mode and the palette chosen here
    // stay in place for every later paint.
    HDC dc = GetDC(view);
    if (dc) {
        SetBkMode(dc, TRANSPARENT);
        SelectDisplayPalette(dc, false);
        ReleaseDC(view, dc);
    }
}

// Answers false when the window's object could not be made: the view is not
// created then.
bool AddToList(HWND view) {
    // Without a list, creation goes on regardless.
    if (!g_windowList) return true;
    RECT client = {};
    GetClientRect(view, &client);
    // The list is given the client size plus one in each direction.
    if (!g_windowList->Add(view, client.right + 1, client.bottom + 1)) return false;
    g_windowList->SetLoadState(view, kWindowJustMade);
    g_windowList->SetActiveWindow(view);
    // The parent frame, not the view, takes the keyboard.
    if (HWND parent = GetParent(view)) SetFocus(parent);
    return true;
}

void OnDestroy(HWND view) {
    if (!g_windowList) return;
    // Auto tile rearranges the remaining windows and returns focus to the active window's frame.
    g_windowList->Remove(view);
    if (g_preferences && g_preferences->Get(PrefInt::AutoTile) && g_mdiClient) {
        SendMessageA(g_mdiClient, WM_MDITILE, 0, 0);
        if (DocumentWindow* active = g_windowList->FindWindowById(g_windowList->GetActiveWindow()))
            SetFocus(active->Frame());
    }
}

void ActivateView(HWND view) {
    if (!g_windowList) return;
    if (HWND parent = GetParent(view)) SetFocus(parent);
    g_windowList->SetActiveWindow(view);
    // Document commands stay disabled while the window is loading.
    if (g_windowList->GetLoadState(view) != kWindowLoading) EnableDocumentCommands(view);
    else DisableDocumentCommands(view);
}

// A view a little larger than its document (a scroll bar just went away)
// shows the page's background beyond it rather than what was there.
void FillBeyondDocument(HWND view, Document& document, const RECT& units) {
    // units are layout coordinates, as PaintUnits gives them; the strip right of the document's
    // width and the strip below its height are filled, and the two overlap at the corner.
    PaintDevice* device = g_windowList ? g_windowList->GetPaintDevice(view) : nullptr;
    if (!device) return;
    if (units.right > document.Width())
        device->FillBackground({document.Width(), units.top, units.right, units.bottom});
    if (units.bottom > document.Height())
        device->FillBackground({units.left, document.Height(), units.right, units.bottom});
}

void OnPaint(HWND view) {
    // The pending size is applied first, so the document is laid out at the current size; with no
    // update rectangle the function returns before BeginPaint.
    if (g_windowList) g_windowList->ApplyPendingSize(view);
    RECT update = {};
    if (!GetUpdateRect(view, &update, FALSE)) return;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(view, &ps);
    const int scale = g_windowList ? g_windowList->GetScale(view) : 100;
    // The paint rectangle converted to layout units at the scale; an empty one ends the paint with
    // nothing drawn.
    const RECT units = PaintUnits(dc, scale);
    if (IsRectEmpty(&units)) {
        EndPaint(view, &ps);
        return;
    }
    if (Document* document = CurrentDocumentOf(view)) {
        // The clip region uses the device corners of the four layout edges.
        HRGN clip = CreateRectRgn(view_math::DeviceCorner(units.left, scale), view_math::DeviceCorner(units.top, scale),
                                  view_math::DeviceCorner(units.right, scale),
                                  view_math::DeviceCorner(units.bottom, scale));
        if (clip) SelectClipRgn(dc, clip);
        // First, while only the paint rectangle clips: the page may leave its
        // own clipping behind.
        FillBeyondDocument(view, *document, units);
        (void)document->Paint(units);
        if (clip) {
            // The clip is removed and the region deleted, because the class's own DC would
            // otherwise keep it for the next paint.
            SelectClipRgn(dc, nullptr);
            DeleteObject(clip);
        }
    } else {
        // Without a document the view is filled with the preferred background colour, or white
        // when there are no preferences.
        COLORREF background = g_preferences ? g_preferences->GetBackgroundColor() : RGB(255, 255, 255);
        HBRUSH brush = CreateSolidBrush(background);
        RECT fill = units;
        // FillRect leaves out the right and bottom edges, so each is extended by one to cover the
        // last column and row.
        ++fill.right;
        ++fill.bottom;
        FillRect(dc, &fill, brush);
        DeleteObject(brush);
    }
    EndPaint(view, &ps);
}

void MdiNext(HWND view, bool previous) {
    // A nonzero lParam in WM_MDINEXT selects the previous child rather than the next.
    if (g_mdiClient) SendMessageA(g_mdiClient, WM_MDINEXT, reinterpret_cast<WPARAM>(GetParent(view)), previous);
}

// The keys that are done once handled (result 0); false for the others.
bool FirstGroupKey(HWND window, HWND view, WPARAM key, bool ctrl, bool shift, bool frameMode) {
    switch (key) {
        case '0': case VK_ADD:
            // Ctrl makes each zoom step 100 instead of 10.
            SendMessageA(view, kMsgZoom, 0, view_math::RelativeZoom(ctrl ? 100 : 10));
            return true;
        case '9': case VK_SUBTRACT:
            SendMessageA(view, kMsgZoom, 0, view_math::RelativeZoom(ctrl ? -100 : -10));
            return true;
        case '7':
            SendMessageA(view, kMsgZoom, 0, view_math::RelativeZoom(-100));
            return true;
        case '8':
            SendMessageA(view, kMsgZoom, 0, view_math::RelativeZoom(100));
            return true;
        case '6': case VK_MULTIPLY:
            // 6 or the keypad * returns to an absolute 100.
            SendMessageA(view, kMsgZoom, 0, view_math::AbsoluteZoom(100));
            return true;
        case VK_PRIOR: case VK_NEXT: {
            bool up = key == VK_PRIOR;
            HWND target = window;
            // Shift in the view, outside frame mode, pages the window GetLink answers for 1, when
            // there is one.
            if (shift && !frameMode && g_windowList) {
                if (HWND linked = g_windowList->GetLink(view, 1)) target = linked;
            }
            if (ctrl)
                ScrollViewHorizontally(target, WM_HSCROLL, up ? SB_PAGELEFT : SB_PAGERIGHT, 0, frameMode);
            else
                ScrollViewVertically(target, WM_VSCROLL, up ? SB_PAGEUP : SB_PAGEDOWN, 0, frameMode);
            return true;
        }
        case VK_UP: case VK_DOWN:
            // Ctrl with Up or Down moves between links instead of scrolling.
            if (ctrl)
                MoveToLink(view, window, key == VK_DOWN);
            else
                ScrollViewVertically(window, WM_VSCROLL, key == VK_UP ? SB_LINEUP : SB_LINEDOWN, 0, frameMode);
            return true;
        default:
            return false;
    }
}

// Tab: the page's next (previous) link or field in document order, brought
// into view.
void TabStep(HWND window, HWND view, bool backwards, bool frameMode) {
    Document* document = WindowDocument(view, window);
    RECT focus = {};
    // MoveLinkFocus answers 0 when nothing moved and kLinkFocusWrapped when it wrapped around;
    // focus receives the new stop's rectangle.
    int moved = document ? document->MoveLinkFocus(!backwards, &focus) : 0;
    // In a frame set Tab goes on into the next frame (Shift+Tab the previous
    // one) once the active frame has no further stop that way.
    Document* shown = frameMode ? CurrentDocumentOf(view) : nullptr;
    if (shown && shown->GetKind() == kDocHtml && (moved == 0 || moved == kLinkFocusWrapped)) {
        FrameNode* next = static_cast<HtmlDocument*>(shown)->CycleActiveFrame(backwards);
        Document* there = next ? next->CurrentDocument() : nullptr;
        // The move into another frame happens only when that frame holds a different document and
        // has a pane.
        if (there && there != document && next->FrameWindow()) {
            window = next->FrameWindow();
            document = there;
            moved = document->MoveLinkFocus(!backwards, &focus);
        }
    }
    if (!document || !moved) return;
    // The visible part of the document spans from top to bottom in document coordinates.
    const int32_t top = document->ScrollY(), bottom = top + document->Height();
    int32_t dy = 0;
    if (focus.top < top) dy = focus.top - top;
    else if (focus.bottom > bottom) dy = std::min<int32_t>(focus.bottom - bottom, focus.top - top);
    if (dy != 0) ScrollViewByPixels(window, frameMode, dy);
}

void CycleImageModeOf(HWND view) {
    if (DocumentWindow* w = g_windowList ? g_windowList->FindWindowById(view) : nullptr) w->CycleImageMode();
}

// H: the address field of the bottom bar, its list of addresses dropped
// down for a choice by the keys.
void DropAddressList(HWND view) {
    DocumentWindow* w = g_windowList ? g_windowList->FindWindowById(view) : nullptr;
    HWND bar = w ? w->BottomToolbar() : nullptr;
    // Nothing happens unless the bottom bar exists and is visible.
    HWND combo = bar && IsWindowVisible(bar) ? GetDlgItem(bar, kBarAddressCombo) : nullptr;
    if (!combo) return;
    SetFocus(combo);
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
}

// Y: the document steps back by itself (a page to the place it was at
// before its last jump inside itself), never leaving it.
void StepBackInsideDocument(HWND view, HWND pane) {
    Document* document = g_windowList ? WindowDocument(view, pane) : nullptr;
    if (!document || !document->CanGoBackInside()) return;
    (void)document->GoBackInside();
    // The scroll bars and the back/forward commands are refreshed after the in-document step.
    UpdateScrollBars(view, CurrentDocumentOf(view));
    UpdateNavigationCommands(view);
}

// Reached only for keys FirstGroupKey did not take and without the 0x8000 bit.
void SecondGroupKey(HWND window, HWND view, WPARAM key, bool ctrl, bool alt, bool frameMode) {
    switch (key) {
        case VK_TAB: TabStep(window, view, KeyDown(VK_SHIFT), frameMode); break;
        case VK_END: ScrollViewVertically(window, WM_VSCROLL, SB_BOTTOM, 0, frameMode); break;
        case VK_HOME:
            if (!ctrl)
                ScrollViewVertically(window, WM_VSCROLL, SB_TOP, 0, frameMode);
            else
                (void)CommandDispatcher(view, WM_COMMAND, CMD_HOME, 0);
            break;
        case VK_LEFT: case VK_RIGHT:
            // Left and Right alone scroll sideways; with Ctrl or Alt they step through history,
            // Right going forward.
            if (!ctrl && !alt)
                ScrollViewHorizontally(window, WM_HSCROLL, key == VK_LEFT ? SB_LINELEFT : SB_LINERIGHT, 0, frameMode);
            else
                (void)NavigateInWindow(view, key == VK_RIGHT);
            break;
        // X steps forward and Z steps back.
        case 'X': case 'Z': (void)NavigateInWindow(view, key == 'X'); break;
        case 'Y': StepBackInsideDocument(view, window); break;
        case 'A': case 'Q': MoveToLink(view, window, key == 'A'); break;
        case VK_RETURN: ActivateCurrentElement(view, window, KeyDown(VK_SHIFT)); break;
        case VK_SPACE:
            if (!ctrl)
                ActivateCurrentElement(view, window, KeyDown(VK_SHIFT));
            else
                (void)CommandDispatcher(view, WM_COMMAND, CMD_HOME, 0);
            break;
        case 'S': case 'W': MoveToHeading(view, window, key == 'S'); break;
        case 'D': case 'E': MoveToElement(view, window, key == 'D'); break;
        case VK_INSERT: (void)CommandDispatcher(view, WM_COMMAND, CMD_COPY, 0); break;
        case 'F':
            if (ctrl) (void)CommandDispatcher(view, WM_COMMAND, CMD_FIND, 0);
            break;
        case 'P':
            if (ctrl) (void)CommandDispatcher(view, WM_COMMAND, CMD_PRINT, 0);
            break;
        case 'R':
            if (ctrl && g_windowList) {
                // The reload is marked as requested before ReloadWindow runs.
                g_windowList->RequestReload(view);
                (void)ReloadWindow(view);
            }
            break;
        case 'G':
            if (!ctrl) CycleImageModeOf(view);
            else if (g_windowList) g_windowList->SetDocumentMode(view, 255);
            break;
        case VK_F12:
            if (ctrl) CycleImageModeOf(view);
            break;
        case 'H': DropAddressList(view); break;
        case 'L': case 'M':
            if (ctrl) OpenKeyboardMenu(window, frameMode, key == 'L');
            break;
        case 'I':
            // Handled where the frame's Load All Images is.
            if (ctrl) (void)CommandDispatcher(view, WM_COMMAND, CMD_LOAD_ALL_IMAGES_DOC, 0);
            break;
        case VK_ESCAPE: (void)StopWindowLoad(view, false); break;
        case '1': MdiNext(view, true); break;
        case '2': MdiNext(view, false); break;
        case '3': (void)NextFrame(view, KeyDown(VK_SHIFT)); break;
        // The frame is minimised, and then MDINEXT is posted, so the next child is activated after
        // the minimise has been processed.
        case '4':
            if (g_mdiClient) {
                ShowWindow(GetParent(view), SW_MINIMIZE);
                PostMessageA(g_mdiClient, WM_MDINEXT, reinterpret_cast<WPARAM>(GetParent(view)), 0);
            }
            break;
        case '5':
            if (g_mdiClient) PostMessageA(g_mdiClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(GetParent(view)), 0);
            break;
        default: break;
    }
}

// The page's fields are the view's dialog controls: the focus moves to the
// next (wParam 0) or previous tab stop after the focused one, or, with the
// low word of lParam set, to the control wParam names.
void MoveControlFocus(HWND view, WPARAM wParam, LPARAM lParam) {
    if (LOWORD(lParam)) {
        HWND control = reinterpret_cast<HWND>(wParam);
        if (control && IsChild(view, control)) SetFocus(control);
        return;
    }
    HWND focus = GetFocus();
    // A focus outside the view counts as no starting control for GetNextDlgTabItem; a nonzero
    // wParam searches backwards.
    if (!focus || !IsChild(view, focus)) focus = nullptr;
    if (HWND next = GetNextDlgTabItem(view, focus, wParam != 0)) SetFocus(next);
}

LRESULT OnCommand(HWND view, UINT message, WPARAM wParam, LPARAM lParam) {
    // Commands the dispatcher does not take go to the view's controls as the view's own, not a
    // pane's; the answer is always 0.
    if (!CommandDispatcher(view, message, wParam, lParam)) (void)HandleViewControlCommand(view, wParam, lParam, false);
    return 0;
}

LRESULT OnInternalMessage(HWND view, UINT message, WPARAM wParam, LPARAM lParam) {
    // The order matters: authentication first, then load notices, then printing, then the cases
    // below; whatever is left reaches the message handler.
    if (message == kMsgAuthNeeded) {
        (void)RequestAuthentication(view, static_cast<uint32_t>(wParam), static_cast<uint32_t>(lParam));
        return 0;
    }
    if (IsLoadNotice(message)) return HandleLoadNotice(view, message, wParam, lParam);
    if (HandlePrintMessage(view, message, wParam, lParam)) return 0;
    switch (message) {
        case kMsgZoom:
            Zoom(view, lParam);
            return 0;
        case kMsgScrollBy:
            // A posted kMsgScrollBy carries its amount in wParam, which becomes the scroll's
            // amount argument here.
            return ScrollViewVertically(view, message, 0, static_cast<int32_t>(wParam), false);
        case 0x8005:
            if (g_windowList) g_windowList->LowerSecurityLevel(view, static_cast<int>(lParam));
            return 1;
        case kMsgOpenStartUrls:
            OpenStartupDocuments(view, static_cast<int>(wParam));
            return 0;
        case kMsgOpenScriptTarget:
            if (OpenScriptTarget(view, static_cast<uint32_t>(wParam))) return 0;
            // Cases that are not handled break and reach the message handler below.
            break;
        case kMsgScriptHistoryMove:
            if (MoveInHistoryForScript(view, wParam, lParam)) return 0;
            break;
        case kMsgClientPull:
            OnClientPull(view, static_cast<uint32_t>(wParam), static_cast<int32_t>(lParam));
            return 0;
        default:
            break;
    }
    if (g_windowList) {
        // Remaining messages go to the window's message handler, when it has one.
        if (MessageHandler* handler = g_windowList->GetMessageHandler(view))
            handler->Dispatch(message, static_cast<uint32_t>(wParam), static_cast<uint32_t>(lParam));
    }
    return 0;
}

}  // namespace

ATOM RegisterViewClass(HINSTANCE instance) {
    WNDCLASSA wc = {};
    // CS_OWNDC keeps one DC for the window's lifetime; the class has no background brush, and
    // WM_ERASEBKGND returns 0.
    wc.style = CS_DBLCLKS | CS_OWNDC | CS_SAVEBITS;
    wc.lpfnWndProc = DocumentViewProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, "ZINTU");
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kViewClass;
    return RegisterClassA(&wc);
}

void OnViewActivate(HWND view) {
    ActivateView(view);
}

bool ViewFailedForWant() {
    return g_failedForWant;
}

HWND CreateViewWindow(HWND parent) {
    // The flag is reset, so only this creation's WM_CREATE can set it.
    g_failedForWant = false;
    HWND view = CreateWindowExA(WS_EX_TRANSPARENT, kViewClass, "", WS_CHILD | WS_VSCROLL | WS_HSCROLL, 0, 0, 1, 1,
                                parent, nullptr, g_instance ? g_instance : GetModuleHandleA(nullptr), nullptr);
    // The message appears only when creation failed for some reason other than the list refusing
    // the window.
    if (!view && !g_failedForWant) ShowStringMessage(GetActiveWindow(), IDS_CANNOT_CREATE_WINDOW, kViewClass, MB_ICONINFORMATION);
    return view;
}

LRESULT ScrollViewVertically(HWND window, UINT message, WPARAM request, LPARAM amount, bool frameMode) {
    return Scroll(window, message, request, amount, frameMode, true);
}

LRESULT ScrollViewHorizontally(HWND window, UINT message, WPARAM request, LPARAM amount, bool frameMode) {
    return Scroll(window, message, request, amount, frameMode, false);
}

void ScrollViewByPixels(HWND window, bool frameMode, int32_t amount) {
    (void)ScrollViewVertically(window, kMsgScrollBy, 0, amount, frameMode);
}

int32_t ComputeScrollUnit(HWND window, int32_t contentHeight, int scale) {
    RECT r = {};
    // This uses the whole window height, including any bars and borders.
    GetWindowRect(window, &r);
    return view_math::PaneScrollUnit(r.bottom - r.top, contentHeight, scale);
}

void UpdateScrollBars(HWND view, Document* document) {
    // Nothing happens unless the view is a document window; with bars turned off, empty ranges
    // hide both bars, even without a document.
    if (!g_windowList || !g_windowList->IsDocumentWindow(view)) return;
    if (!g_windowList->GetShowScrollBars(view)) {
        SetScrollRange(view, SB_VERT, 0, 0, TRUE);
        SetScrollRange(view, SB_HORZ, 0, 0, TRUE);
        return;
    }
    if (!document) return;
    const int scale = g_windowList->GetScale(view);
    view_math::ScrollState vertical{document->ScrollY(), view_math::LogicalSize(ClientExtent(view, true), scale),
                                    document->GetContentHeight(), 1};
    // hidden is the largest scroll offset; the unit derived from it is stored for the later scroll
    // messages.
    int32_t hidden = view_math::MaximumOffset(vertical);
    int32_t unit = view_math::ScrollUnit(hidden);
    g_windowList->SetScrollUnit(view, unit);
    // Rounded up, so that the thumb at the end of the bar reaches the end.
    SetRangeAndPosition(view, SB_VERT, (hidden + unit - 1) / unit, document->ScrollY() / unit);
    view_math::ScrollState horizontal{static_cast<int16_t>(document->ScrollX()),
                                      view_math::LogicalSize(ClientExtent(view, false), scale),
                                      document->GetContentWidth(), 1};
    // With a unit of 1, the horizontal range is the hidden width itself.
    SetRangeAndPosition(view, SB_HORZ, view_math::MaximumOffset(horizontal), horizontal.offset);
}

LRESULT OnViewKeyDown(HWND window, WPARAM key, LPARAM lParam) {
    HWND view = window;
    bool frameMode = false;
    // Keys of a page with an active frame act on that frame's pane.
    if (Document* document = CurrentDocumentOf(view); document && document->GetKind() == kDocHtml) {
        if (FrameNode* frame = static_cast<HtmlDocument*>(document)->ActiveFrame()) {
            if (HWND pane = frame->FrameWindow()) {
                window = pane;
                frameMode = true;
            }
        }
    }
    const bool ctrl = KeyDown(VK_CONTROL);
    const bool shift = KeyDown(VK_SHIFT);
    // Bit 29 of a key message's lParam is set when Alt is held.
    const bool alt = (lParam & (1 << 29)) != 0;
    // Keys of the first group return 0 at once; the second group still ends in the default
    // handling.
    if (FirstGroupKey(window, view, key, ctrl, shift, frameMode)) return 0;
    // Keys with the 0x8000 bit set skip the second group and only get the default handling.
    if (!(key & 0x8000)) SecondGroupKey(window, view, key, ctrl, alt, frameMode);
    return DefWindowProcA(view, WM_KEYDOWN, key, lParam);
}

bool HandleFramePaneMessage(HWND pane, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    HWND view = GetParent(pane);
    // Answering false leaves the message to the caller; otherwise *result starts at 0.
    if (!g_windowList || !g_windowList->IsDocumentWindow(view)) return false;
    *result = 0;
    switch (message) {
        case WM_COMMAND:
            // The pane's context menu reports to the pane; its commands are
            // the window's.
            if (!CommandDispatcher(view, message, wParam, lParam)) (void)HandleViewControlCommand(pane, wParam, lParam, true);
            return true;
        // The pane takes Tab and the arrows itself when the frames' dialog
        // handling sees them.
        case WM_GETDLGCODE:
            *result = DLGC_WANTARROWS | DLGC_WANTTAB;
            return true;
        // Keys in a frame act as in the view, on the active frame.
        case WM_KEYDOWN:
            *result = OnViewKeyDown(view, wParam, lParam);
            return true;
        case WM_VSCROLL: *result = ScrollViewVertically(pane, message, wParam, lParam, true); return true;
        case WM_HSCROLL: *result = ScrollViewHorizontally(pane, message, wParam, lParam, true); return true;
        // Every other message goes to the mouse handler, whose answer decides whether it was
        // handled.
        default: return HandleViewMouseMessage(pane, message, wParam, lParam, true, result);
    }
}

LRESULT CALLBACK DocumentViewProc(HWND view, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // The front handler, and after it the mouse handler, may consume the message before the switch
    // sees it.
    if (WindowProcFront(view, message, wParam, lParam, kViewHelpContext, &result)) return result;
    if (HandleViewMouseMessage(view, message, wParam, lParam, false, &result)) return result;
    switch (message) {
        case WM_CREATE:
            OnCreate(view);
            if (!AddToList(view)) {
                g_failedForWant = true;
                // Returning -1 from WM_CREATE makes CreateWindowExA fail and answer null.
                return -1;
            }
            return DefWindowProcA(view, message, wParam, lParam);
        case WM_DESTROY:
            // A job printing the window's document ends before the document.
            EndPrintJobOfWindow(view);
            // The window's entry in the list is removed only after its print job has ended.
            OnDestroy(view);
            return DefWindowProcA(view, message, wParam, lParam);
        case WM_MOVE: FocusActivePanel(view); return 0;
        case WM_SIZE:
            LayoutChildPanels(view, message, wParam, LOWORD(lParam), HIWORD(lParam), false);
            return DefWindowProcA(view, message, wParam, lParam);
        case WM_SETFOCUS: FocusClientPanel(view); return 0;
        case WM_PAINT:
            OnPaint(view);
            return DefWindowProcA(view, message, wParam, lParam);
        // Nothing is erased here.
        case WM_ERASEBKGND: return 0;
        case WM_CHILDACTIVATE:
            ActivateView(view);
            return DefWindowProcA(view, message, wParam, lParam);
        // Without DefWindowProc these messages produce no WM_SIZE or WM_MOVE for the view's own
        // placement changes.
        case WM_WINDOWPOSCHANGING: case WM_WINDOWPOSCHANGED: return 0;
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTTAB;
        case WM_NEXTDLGCTL:
            MoveControlFocus(view, wParam, lParam);
            return DefWindowProcA(view, message, wParam, lParam);
        case WM_NCLBUTTONDOWN:
            // A press on the view's scroll bars closes its open lists too.
            CloseViewDropDowns(view);
            return DefWindowProcA(view, message, wParam, lParam);
        case WM_KEYDOWN: return OnViewKeyDown(view, wParam, lParam);
        case WM_COMMAND: return OnCommand(view, message, wParam, lParam);
        case WM_HSCROLL: return ScrollViewHorizontally(view, message, wParam, lParam, false);
        case WM_VSCROLL: return ScrollViewVertically(view, message, wParam, lParam, false);
        case WM_MBUTTONDOWN:
            // Ctrl with the middle button goes back to 100 %.
            if (wParam & MK_CONTROL) SendMessageA(view, kMsgZoom, 0, view_math::AbsoluteZoom(100));
            return 0;
        case WM_PARENTNOTIFY:
            // Without a list, child notifications are answered with 0 and no default handling.
            return g_windowList ? DefWindowProcA(view, message, wParam, lParam) : 0;
        case MM_MCINOTIFY:
            // A play of the window's inline media ended.
            if (DocumentWindow* w = g_windowList ? g_windowList->FindWindowById(view) : nullptr) {
                if (auto* screen = dynamic_cast<ScreenDevice*>(w->Device()))
                    screen->OnMediaNotify(static_cast<MCIDEVICEID>(LOWORD(lParam)), wParam);
            }
            return 0;
        default:
            break;
    }
    // 0x8000 to 0xBFFF is the WM_APP range, where the application's own messages lie.
    if (message >= 0x8000 && message < 0xC000) return OnInternalMessage(view, message, wParam, lParam);
    return DefWindowProcA(view, message, wParam, lParam);
}
