/*
 * Runs the MDI child frame that holds each document window's view: it registers the frame class,
 * creates a frame and its view together, and routes the frame's messages. The window list links
 * each frame to its view, and most message handlers look that view up first. Moves, sizes,
 * minimising and maximising are written back to the list as placement state 0 (restored, with a
 * rectangle), 1 (minimised) or 2 (maximised), but only while the main frame is visible. Dropped
 * files are spread over the frame's own window, when it is idle, and over new windows. The
 * arrangement and view-source commands are bound to the dispatcher through one static table.
 */
#include "windows/DocumentFrame.h"

#include <shellapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/AppGlobals.h"
#include "core/CommandDispatcher.h"
#include "core/DialogRuntime.h"
#include "core/ExternalPrograms.h"
#include "core/MessageBoxes.h"
#include "core/Preferences.h"
#include "documents/Document.h"
#include "documents/DocumentList.h"
#include "net/UrlRecord.h"
#include "resources/CoreIds.h"
#include "resources/WindowStringIds.h"
#include "windows/DocumentView.h"
#include "windows/FrameSetCommands.h"
#include "windows/ViewMouse.h"
#include "windows/WindowCommands.h"
#include "windows/OpenUrl.h"
#include "windows/WindowList.h"

namespace {

// The registration and every WM_MDICREATE use this name, so the two always agree.
constexpr const char* kFrameClass = "ZUV_ObjWin";
// These event codes go to the current document's FireEvent when the frame gains or loses the
// keyboard focus, and only while scripting is on.
constexpr int kFocusGained = 142;
constexpr int kFocusLost = 140;

// Without a preferences object this answers false, so every step gated on a preference is skipped.
bool Pref(PrefInt key) {
    return g_preferences && g_preferences->Get(key);
}

// While the main frame is hidden, moves and sizes of frames are not written back to the window
// list.
bool MainFrameVisible() {
    return g_frameWindow && IsWindowVisible(g_frameWindow);
}

// The active window id leads to its DocumentWindow and then to its frame; the answer is null when
// there is no list or the id is unknown.
HWND ActiveFrame() {
    DocumentWindow* w = g_windowList ? g_windowList->FindWindowById(g_windowList->GetActiveWindow()) : nullptr;
    return w ? w->Frame() : nullptr;
}

void FocusActiveFrame() {
    if (HWND frame = ActiveFrame()) SetFocus(frame);
}

// WM_MDIGETACTIVE writes the active child's maximised flag into the BOOL that lParam points at;
// with no MDI client the flag stays FALSE.
bool ActiveMdiChildMaximized() {
    BOOL maximized = FALSE;
    if (g_mdiClient) SendMessageA(g_mdiClient, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized));
    return maximized != FALSE;
}

// The window rectangle comes in screen coordinates; mapping two points converts both corners into
// the parent's client coordinates.
RECT RectInClient(HWND frame) {
    RECT r = {};
    GetWindowRect(frame, &r);
    MapWindowPoints(nullptr, GetParent(frame), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Width and height count both edges: left 10 and right 410 record a width of 401.
void RecordPlacement(HWND frame, HWND view, int state) {
    RECT r = RectInClient(frame);
    g_windowList->SetWindowPlacementById(view, state, r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
}

// Nothing is fired without preferences, without a list, or with scripting off; the event's result
// is ignored.
void NotifyFocus(HWND view, int code) {
    if (!g_preferences || !g_windowList || !g_preferences->Get(PrefInt::Scripting)) return;
    DocumentList* list = g_windowList->GetDocumentList(view);
    if (Document* d = list ? list->GetCurrentDocument() : nullptr) (void)d->FireEvent(code, 0, 0, 0, 0);
}

// The active window's frame takes the keyboard, unless one of its own
// windows (a page's field) has it already.
void FocusActiveWindowFrame(HWND frame, HWND view) {
    if (g_windowList->GetActiveWindow() != view) return;
    const HWND focus = GetFocus();
    // IsChild also covers windows nested deeper inside the frame, so a focused field keeps the
    // keyboard.
    if (focus != frame && !IsChild(frame, focus)) SetFocus(frame);
}

void OnFrameMove(HWND frame, HWND view) {
    // A minimised or maximised frame's position is not its restored placement, so it is not
    // recorded.
    if (!view || !MainFrameVisible() || IsIconic(frame) || IsZoomed(frame)) return;
    RECT r = RectInClient(frame);
    // Only x and y change here; the recorded size stays as it was.
    g_windowList->SetPlacementXY(view, r.left, r.top);
    FocusActiveWindowFrame(frame, view);
    // A frame dragged above the client area comes back to its top edge.
    if (r.top < 0) SetWindowPos(frame, nullptr, r.left, 0, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
}

void OnFrameSize(HWND frame, HWND view, WPARAM type) {
    if (!view) return;
    // Other size types, such as SIZE_MAXSHOW, skip the toolbar layout but still reach
    // KeepInsideContent; only minimising returns early.
    if (type == SIZE_RESTORED || type == SIZE_MAXIMIZED) {
        g_windowList->LayoutToolbarsById(view, false);
        if (MainFrameVisible()) {
            if (type == SIZE_RESTORED) RecordPlacement(frame, view, 0);
            else g_windowList->SetWindowPlacementById(view, 2, 0, 0, 0, 0);
        }
        FocusActiveWindowFrame(frame, view);
    } else if (type == SIZE_MINIMIZED) {
        if (MainFrameVisible()) g_windowList->SetWindowPlacementById(view, 1, 0, 0, 0, 0);
        return;
    }
    KeepInsideContent(view);
}

// The full name of a dropped file, however long.
std::string DroppedFileName(HDROP drop, UINT index) {
    // With a null buffer DragQueryFileA answers the length without the terminating null; the
    // buffer gets one more byte, and the resize to the copied count drops the null again.
    UINT length = DragQueryFileA(drop, index, nullptr, 0);
    std::string name(length + 1, '\0');
    UINT got = DragQueryFileA(drop, index, &name[0], length + 1);
    name.resize(got);
    return name;
}

// Goes through the main frame's MdiClientCommand when that frame exists, otherwise straight to the
// MDI client; the result is always 0, as a command handler's answer.
LRESULT MdiArrange(UINT message) {
    if (g_frameWindow) MdiClientCommand(g_frameWindow, message);
    else if (g_mdiClient) SendMessageA(g_mdiClient, message, 0, 0);
    return 0;
}

LRESULT CmdCascade(HWND, UINT, WPARAM, LPARAM) {
    // After the children are rearranged, the keyboard goes back to the active window's frame.
    MdiArrange(WM_MDICASCADE);
    FocusActiveFrame();
    return 0;
}

LRESULT CmdTile(HWND, UINT, WPARAM, LPARAM) {
    CmdTileWindows();
    FocusActiveFrame();
    return 0;
}

LRESULT CmdArrangeIcons(HWND, UINT, WPARAM, LPARAM) {
    return MdiArrange(WM_MDIICONARRANGE);
}

LRESULT CmdViewSource(HWND, UINT, WPARAM, LPARAM) {
    // Answers 1 when the viewer started and 0 otherwise.
    return ViewSourceOfActiveWindow() ? 1 : 0;
}

}  // namespace

// After a resize the document stays within its content: a view scrolled to
// the right (or bottom) end keeps that end at its edge.
void KeepInsideContent(HWND view) {
    DocumentList* list = g_windowList->GetDocumentList(view);
    Document* d = list ? list->GetCurrentDocument() : nullptr;
    if (!d) return;
    // Example: content width 1000, view width 400 and ScrollX 700 give 1100 > 1000, so the scroll
    // becomes 600. Content narrower than the view clamps the scroll to 0. A view at offset 0 is
    // left alone.
    if (d->ScrollX() != 0 && d->ScrollX() + d->Width() > d->GetContentWidth()) {
        int32_t target = std::max<int32_t>(d->GetContentWidth() - d->Width(), 0);
        d->SetScrollX(target);
        InvalidateRect(view, nullptr, FALSE);
    }
    if (d->ScrollY() != 0 && d->ScrollY() + d->Height() > d->GetContentHeight()) {
        int32_t target = std::max<int32_t>(d->GetContentHeight() - d->Height(), 0);
        d->SetScrollY(target);
        InvalidateRect(view, nullptr, FALSE);
    }
    UpdateScrollBars(view, d);
}

ATOM RegisterDocumentFrameClass(HINSTANCE instance) {
    WNDCLASSA wc = {};
    // CS_DBLCLKS lets the frame receive double clicks; the background brush uses the COLOR_WINDOW
    // + 1 convention.
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = DocumentFrameProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, "ZINTU");
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kFrameClass;
    return RegisterClassA(&wc);
}

bool RegisterDocumentWindowClasses(HINSTANCE instance) {
    // Both classes are registered even when the first registration fails; only the answer reflects
    // either failure.
    bool frame = RegisterDocumentFrameClass(instance) != 0;
    bool view = RegisterViewClass(instance) != 0;
    return frame && view;
}

void RegisterDocumentWindowCommands() {
    // The table is static because RegisterCommands receives it; the three source commands share
    // one handler.
    static const CommandBinding bindings[] = {
        {CMD_CASCADE, CmdCascade},
        {CMD_TILE, CmdTile},
        {CMD_ARRANGE_ICONS, CmdArrangeIcons},
        {CMD_SOURCE, CmdViewSource},
        {CMD_VIEW_SOURCE, CmdViewSource},
        {CMD_FRAME_SOURCE, CmdViewSource},
    };
    RegisterCommands(bindings);
}

HWND CreateDocumentWindow(bool setIdle, bool autoTile, bool show) {
    // Without a client or a list nothing is created at all.
    if (!g_mdiClient || !g_windowList) return nullptr;
    MDICREATESTRUCTA create = {};
    create.szClass = kFrameClass;
    // The same title text appears in the failure message below.
    create.szTitle = "...";
    create.hOwner = g_instance ? g_instance : GetModuleHandleA(nullptr);
    create.x = create.y = create.cx = create.cy = CW_USEDEFAULT;
    create.style = WS_CHILD | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
    if (show) create.style |= WS_VISIBLE;
    // A new child opens maximised when the active one is maximised, so the MDI client stays in
    // maximised mode.
    if (ActiveMdiChildMaximized()) create.style |= WS_MAXIMIZE;
    HWND frame = reinterpret_cast<HWND>(SendMessageA(g_mdiClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)));
    if (!frame) {
        ShowStringMessage(GetActiveWindow(), IDS_CANNOT_CREATE_WINDOW, create.szTitle, MB_ICONINFORMATION);
        return nullptr;
    }
    // When show is false the frame is hidden right after creation.
    if (!show) ShowWindow(frame, SW_HIDE);
    HWND view = CreateViewWindow(frame);
    if (!view) {
        // When the view fails, the frame is destroyed again so no frame is left without a view;
        // CreateViewWindow has already reported its own failure.
        SendMessageA(g_mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(frame), 0);
        return nullptr;
    }
    // The scale is 100 when there are no preferences.
    g_windowList->SetScale(view, g_preferences ? g_preferences->Get(PrefInt::Scale) : 100);
    bool barShown = false;
    // barShown is true only when the bar was asked for and now exists; in that case the toolbar
    // layout below is skipped.
    if (Pref(PrefInt::ShowProgressDialog)) {
        g_windowList->ShowBottomToolbar(view, true);
        barShown = g_windowList->GetBottomToolbar(view) != nullptr;
    }
    if (g_preferences && !g_preferences->Get(PrefInt::ShowScrollbars)) {
        SetScrollRange(view, SB_VERT, 0, 0, TRUE);
        SetScrollRange(view, SB_HORZ, 0, 0, TRUE);
    }
    if (show) ShowWindow(view, SW_SHOW);
    if (autoTile && Pref(PrefInt::AutoTile)) {
        CmdTileWindows();
        FocusActiveFrame();
    }
    // Accepting drops is what routes WM_DROPFILES to this frame's procedure.
    DragAcceptFiles(frame, TRUE);
    if (!barShown) g_windowList->LayoutToolbarsById(view, true);
    if (setIdle) g_windowList->SetLoadState(view, kWindowIdle);
    // The first placement is recorded as restored, whether or not the main frame is visible.
    RecordPlacement(frame, view, 0);
    // The history takes the view's size now: a document made before the
    // first paint lays out at the width it is shown at.
    g_windowList->ApplyPendingSize(view);
    // The view handle is the window's id in the list.
    return view;
}

int OpenDroppedFiles(HWND frame, HDROP drop) {
    if (!g_windowList) return 0;
    // A drop on the main frame has no window of its own: each file gets a
    // new one.
    HWND view = frame ? g_windowList->ViewForFrame(frame) : nullptr;
    // A frame the list does not know opens nothing.
    if (frame && !view) return 0;
    const bool idle = view && g_windowList->GetLoadState(view) == kWindowIdle;
    // The index 0xFFFFFFFF makes DragQueryFileA answer the number of files.
    const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    if (count == 0) return 0;
    // Example: 3 files on an idle window give wanted = 2, so file 0 goes here and files 1 and 2 go
    // to new windows. With 40 files and no idle window, 30 windows take files 0 to 29 and the rest
    // are not opened.
    int wanted = static_cast<int>(std::min<UINT>(count, kMaxDroppedWindows));
    if (idle) --wanted;
    std::vector<HWND> opened;
    for (int i = 0; i < wanted; ++i) {
        int tile = 0;
        // A window that cannot be made has been reported; no more are tried.
        HWND id = g_windowList->OpenNewWindow(&tile);
        if (!id) break;
        opened.push_back(id);
    }
    // Tiling depends on how many windows were wanted, not on how many actually opened.
    if (wanted > 0 && Pref(PrefInt::AutoTile)) {
        CmdTileWindows();
        FocusActiveFrame();
    }
    // The next index walks the files in order: the idle window takes file 0, and each new window
    // takes the next file until the files run out.
    UINT next = 0;
    if (idle) (void)OpenLocalFileAsUrl(view, DroppedFileName(drop, next++).c_str());
    for (HWND id : opened) {
        if (next >= count) break;
        (void)OpenLocalFileAsUrl(id, DroppedFileName(drop, next++).c_str());
    }
    // The idle window that received a file is not counted.
    return static_cast<int>(opened.size());
}

void CmdTileWindows() {
    MdiArrange(WM_MDITILE);
}

bool ViewSourceOfActiveWindow() {
    if (!g_windowList) return false;
    Document* d = FrameDocument(g_windowList->GetActiveWindow());
    if (!d) return false;
    UrlHandle url = d->GetUrl();
    if (url.IsEmpty()) return false;
    std::string path = url->GetLocalFilePath(true);
    // When the URL has no local file yet, StoreInCacheFile writes one, and the path is asked for
    // again.
    if (path.empty() && url->StoreInCacheFile()) path = url->GetLocalFilePath(true);
    if (path.empty()) return false;
    // The viewer defaults to write.exe when the preference is missing or empty.
    const char* viewer = g_preferences ? g_preferences->Get(PrefText::SourceViewer) : nullptr;
    // The wait cursor shows while the viewer starts, and the previous cursor is put back
    // afterwards.
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    // The file lies in the user's folder, whose name may hold blanks: the
    // shared runner quotes it, and tells the user when the viewer fails.
    bool started =
        RunProgramWithArgument(viewer && *viewer ? viewer : "write.exe", path.c_str(), SW_SHOWNORMAL) != 0;
    SetCursor(old);
    return started;
}

LRESULT CALLBACK DocumentFrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT ignored = 0;
    (void)WindowProcFront(frame, message, wParam, lParam, kViewHelpContext, &ignored);
    // This is null for a frame the list does not know; each case that needs a view then skips.
    HWND view = g_windowList ? g_windowList->ViewForFrame(frame) : nullptr;
    // The frame has the keyboard while its view pans: a key ends panning.
    if (PannedWindow() && message >= WM_KEYUP && message <= WM_SYSDEADCHAR) StopPanning();
    switch (message) {
        case WM_CREATE: break;
        case WM_DESTROY:
            // Returns 0 without the default MDI child handling.
            if (g_frameWindow) DrawMenuBar(g_frameWindow);
            return 0;
        case WM_MOVE:
            FocusActivePanel(frame);
            OnFrameMove(frame, view);
            break;
        case WM_SIZE:
            LayoutChildPanels(frame, message, wParam, LOWORD(lParam), HIWORD(lParam), false);
            OnFrameSize(frame, view, wParam);
            break;
        case WM_SETFOCUS:
            // The focus event fires, and the view becomes the active window, before the default
            // MDI handling runs.
            NotifyFocus(view, kFocusGained);
            if (view) g_windowList->SetActiveWindow(view);
            return DefMDIChildProcA(frame, message, wParam, lParam);
        case WM_KILLFOCUS:
            NotifyFocus(view, kFocusLost);
            // Returns 0 without the default handling.
            return 0;
        case WM_GETMINMAXINFO: {
            // In full screen a maximised window's caption sits above the
            // screen: it may be that much taller.
            LRESULT result = DefMDIChildProcA(frame, message, wParam, lParam);
            // Example: with a 20-pixel caption, the largest height the frame can be dragged to
            // grows by 20.
            if (IsFullScreen()) reinterpret_cast<MINMAXINFO*>(lParam)->ptMaxTrackSize.y += GetSystemMetrics(SM_CYCAPTION);
            return result;
        }
        case WM_KEYDOWN:
            // OnViewKeyDown itself redirects the key to an active frame pane when the page has
            // one.
            if (view) return OnViewKeyDown(view, wParam, lParam);
            break;
        case WM_MOUSEWHEEL:
            // The frame has the focus, so the wheel comes here: the view
            // scrolls (or zooms) with it.
            if (view) return SendMessageA(view, message, wParam, lParam);
            break;
        case WM_COMMAND:
            // Commands the dispatcher does not take go to the default MDI child procedure.
            if (CommandDispatcher(frame, message, wParam, lParam)) return 0;
            return DefMDIChildProcA(frame, message, wParam, lParam);
        case WM_MDIACTIVATE:
            if (g_frameWindow) DrawMenuBar(g_frameWindow);
            // lParam names the child being activated, so the view is activated only when this
            // frame gains activation, not when it loses it.
            if (reinterpret_cast<HWND>(lParam) == frame && view) OnViewActivate(view);
            break;
        case WM_DROPFILES:
            // Without a view, the drop goes to the default handling instead.
            if (!view) break;
            (void)OpenDroppedFiles(frame, reinterpret_cast<HDROP>(wParam));
            // DragFinish releases the drop handle once every file name has been read.
            DragFinish(reinterpret_cast<HDROP>(wParam));
            return 0;
        default:
            return DefMDIChildProcA(frame, message, wParam, lParam);
    }
    return DefMDIChildProcA(frame, message, wParam, lParam);
}
