/*
 * Carries out the window commands of the program's menus, toolbars and context menus: reloading,
 * stopping, going home, opening the context menu's link here, in a new window or to a file, the
 * program's own pages, full screen and the menu bar, plus the function-key shortcuts, Find and
 * moving through a page's links and headings. RegisterWindowCommands binds each command id to a
 * Cmd handler. Most handlers first resolve their window with CommandTargetWindow and then work
 * through g_windowList and the URL-opening calls. The file-level state is shared between paired
 * calls: the frame and placement saved by ToggleFullScreen, the menu that ToggleMenuBar keeps
 * while the bar is hidden, and the window remembered by the Display pair of commands.
 */
#include "windows/WindowCommands.h"

#include <algorithm>
#include <commdlg.h>
#include <cstring>
#include <string>

#include "core/AppGlobals.h"
#include "core/CommandDispatcher.h"
#include "core/CommandLine.h"
#include "core/FileDialogs.h"
#include "core/MessageBoxes.h"
#include "core/Preferences.h"
#include "core/ProgressDialog.h"
#include "core/StringHelpers.h"
#include "core/TextRoutines.h"
#include "documents/Document.h"
#include "documents/DocumentList.h"
#include "documents/FrameTree.h"
#include "documents/HtmlDocument.h"
#include "net/UrlRecord.h"
#include "net/UrlSchemeParts.h"
#include "net/Winsock.h"
#include "resources/CoreIds.h"
#include "resources/ViewerIds.h"
#include "resources/WindowStringIds.h"
#include "windows/DocumentFrame.h"
#include "windows/HomePageDialog.h"
#include "windows/HotlistHook.h"
#include "windows/LinkHint.h"
#include "windows/MainToolbars.h"
#include "windows/Navigation.h"
#include "windows/OpenUrl.h"
#include "windows/TransferWindow.h"
#include "windows/ViewArithmetic.h"
#include "windows/ViewMouse.h"
#include "windows/WindowList.h"

namespace {

// The frame's placement from before full screen; kept while the frame that
// went full screen is on it.
HWND g_fullScreenFrame = nullptr;
// Meaningful only while g_fullScreenFrame is set; leaving full screen puts the frame back with it.
WINDOWPLACEMENT g_placementBefore{};
// The frame's menu, kept while the menu bar is hidden.
HMENU g_keptMenu = nullptr;

// The high bit of GetKeyState is set while the key is down, as of the message being handled rather
// than the physical key now.
bool KeyHeld(int key) {
    return (GetKeyState(key) & 0x8000) != 0;
}

// Gives an empty handle when there is no window list, the view has no document list, or the list
// has no current document.
UrlHandle DocumentUrl(HWND view) {
    DocumentList* list = g_windowList ? g_windowList->GetDocumentList(view) : nullptr;
    Document* d = list ? list->GetCurrentDocument() : nullptr;
    return d ? d->GetUrl() : UrlHandle();
}

// The reload is requested on the view before ReloadWindow runs; ReloadWindow may still do nothing,
// for example when the user declines to post a form again.
LRESULT CmdReloadActive(HWND window, UINT, WPARAM, LPARAM) {
    if (HWND view = CommandTargetWindow(window)) {
        g_windowList->RequestReload(view);
        (void)ReloadWindow(view);
    }
    return 0;
}

LRESULT CmdReloadAll(HWND, UINT, WPARAM, LPARAM) {
    if (!g_windowList) return 0;
    // NextWindowId(true) starts the walk over the document windows and NextWindowId(false)
    // continues it, until it yields null.
    for (HWND view = g_windowList->NextWindowId(true); view; view = g_windowList->NextWindowId(false)) {
        // A window without a document (a fresh one) has nothing to reload.
        if (!DocumentUrl(view).IsEmpty()) {
            g_windowList->RequestReload(view);
            (void)ReloadWindow(view);
        }
    }
    return 0;
}

LRESULT CmdStopActive(HWND window, UINT, WPARAM, LPARAM) {
    if (HWND view = CommandTargetWindow(window)) (void)StopWindowLoad(view, false);
    return 0;
}

LRESULT CmdActiveWindowHome(HWND window, UINT, WPARAM, LPARAM) {
    (void)GoHome(CommandTargetWindow(window), true, true);
    return 0;
}

LRESULT CmdSetHome(HWND window, UINT, WPARAM, LPARAM) {
    ShowHomePageDialog(window);
    return 0;
}

// The link under the last context menu, in the window the menu was opened
// in; its own load makes way.
LRESULT CmdLinkHere(HWND window, UINT, WPARAM, LPARAM) {
    HWND view = CommandTargetWindow(window);
    DocumentWindow* w = g_windowList ? g_windowList->FindWindowById(view) : nullptr;
    UrlHandle link = g_windowList ? g_windowList->ContextUrl() : UrlHandle();
    // Without a known window or a context-menu link, nothing happens.
    if (!w || link.IsEmpty()) return 0;
    Document* document = w->CurrentDocument();
    UrlHandle referrer = document ? document->GetUrl() : UrlHandle();
    if (document) document->ClearSelection();
    g_windowList->SetStatusText(view, nullptr);
    g_windowList->SetLinkText(nullptr);
    // The window's handler is detached from the address it is loading, and the document is stopped
    // if it shows that same address, so the old load no longer feeds this window.
    UrlHandle current = w->CurrentUrl();
    if (!current.IsEmpty() && w->Handler()) current->RemoveTarget(w->Handler());
    if (document && document->GetUrl().Record() == current.Record()) document->Stop(1);
    w->ResetProgress();
    (void)OpenUrlInWindow(view, link, nullptr, link.Record() != current.Record(), 0, referrer, -1);
    return 0;
}

LRESULT CmdLinkNewWindow(HWND window, UINT, WPARAM, LPARAM) {
    HWND view = CommandTargetWindow(window);
    UrlHandle link = g_windowList ? g_windowList->ContextUrl() : UrlHandle();
    if (link.IsEmpty()) return 0;
    UrlHandle referrer = DocumentUrl(view);
    // OpenNewWindow gets tile by address; its value is not read again here.
    int tile = 1;
    HWND fresh = g_windowList->OpenNewWindow(&tile);
    if (fresh) (void)OpenUrlInWindow(fresh, link, nullptr, true, 0, referrer, -1);
    return 0;
}

// Save Link Document As: the document the link leads to goes, byte for
// byte, to a file the user names. It is fetched as a transfer, listed in
// the transfer window, and the file written once the whole of it is in;
// the window the link was in goes on showing its page.
LRESULT CmdSaveLink(HWND window, UINT, WPARAM, LPARAM) {
    HWND view = CommandTargetWindow(window);
    UrlHandle link = g_windowList ? g_windowList->ContextUrl() : UrlHandle();
    // A link without a name gives no file name to suggest, so nothing is offered.
    if (!view || link.IsEmpty() || !link.GetName()) return 0;
    // A link that was redirected before is saved from where it leads.
    UrlHandle end = link->GetRedirectTarget(true);
    const UrlHandle& target = end.IsEmpty() ? link : end;
    // The dialog fills name with the chosen path, suggesting the redirect target's name when there
    // is one; declining the dialog ends the command.
    char name[MAX_PATH] = {};
    if (!AskSaveFileForAddress(GetAncestor(view, GA_ROOT), IDS_SAVE_DOCUMENT_FILTER, target.GetName(), name))
        return 0;
    // The transfer is queued only once the transfer window is open, since it is listed there.
    if (!OpenTransferWindow()) return 0;
    AddTransfer(link, nullptr, name);
    return 0;
}

// A new window of the program's own pages; its bottom bar stays hidden.
HWND OpenSpecialPage(int kind, const char* address) {
    // The kind is set on the fresh window before its address is opened; the result is
    // OpenTypedUrl's, or null when no window could be made.
    if (!g_windowList) return nullptr;
    int tile = 1;
    HWND view = g_windowList->OpenNewWindow(&tile);
    if (!view) return nullptr;
    g_windowList->SetSpecialKind(view, kind);
    return OpenTypedUrl(view, address, address, true, 255);
}

LRESULT CmdCachePage(HWND, UINT, WPARAM, LPARAM) {
    (void)OpenSpecialPage(2, "zintu:cache");
    return 0;
}

LRESULT CmdAbout(HWND, UINT, WPARAM, LPARAM) {
    (void)OpenTypedUrl(nullptr, "zintu:about", nullptr, true, 0);
    return 0;
}

LRESULT CmdHistoryPage(HWND, UINT, WPARAM, LPARAM) {
    (void)OpenSpecialPage(4, "zintu:history");
    return 0;
}

LRESULT CmdPluginsPage(HWND, UINT, WPARAM, LPARAM) {
    (void)OpenSpecialPage(3, "zintu:plugins");
    return 0;
}

LRESULT CmdSearchWindow(HWND, UINT, WPARAM, LPARAM) {
    // With no search address in the preferences, no window is opened.
    const char* search = g_preferences ? g_preferences->Get(PrefText::FixedUrlsSearch) : nullptr;
    if (!g_windowList || !search || !*search) return 0;
    int tile = 1;
    if (HWND view = g_windowList->OpenNewWindow(&tile)) (void)OpenTypedUrl(view, search, nullptr, true, 0);
    return 0;
}

// The maker's own pages, each in a new window named for the maker.
struct MakerPage {
    int command;
    const char* address;
};
// Each entry pairs a menu command with the page it opens; CmdMakerPage looks the command up here.
constexpr MakerPage kMakerPages[] = {
    {CMD_MAKER_HOME_PAGE, "http://www.zintu.example/"},
    {CMD_MAKER_SUPPORT_PAGE, "http://www.zintu.example/support.html"},
    {CMD_MAKER_NEWS_PAGE, "http://www.zintu.example/news.html"},
};

LRESULT CmdMakerPage(HWND, UINT, WPARAM wParam, LPARAM) {
    // For WM_COMMAND the low word of wParam is the command id; every entry whose id matches opens
    // its own window, as the loop does not stop at the first.
    const int command = LOWORD(wParam);
    for (const MakerPage& page : kMakerPages) {
        if (page.command != command || !g_windowList) continue;
        int tile = 1;
        if (HWND view = g_windowList->OpenNewWindow(&tile)) (void)OpenTypedUrl(view, page.address, "Zintu", true, 0);
    }
    return 0;
}

// The transfer window comes to the front when it is open.
LRESULT CmdDownloadWindow(HWND, UINT, WPARAM, LPARAM) {
    HWND transfers = TransferWindow();
    // IsWindow guards a handle that still names a transfer window that has been closed.
    if (transfers && IsWindow(transfers)) {
        ShowWindow(transfers, SW_SHOWNORMAL);
        // WM_MDIACTIVATE sent to the MDI client makes the transfer window the active child.
        if (g_mdiClient) SendMessageA(g_mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(transfers), 0);
    }
    return 0;
}

LRESULT CmdMaximize(HWND window, UINT, WPARAM, LPARAM) {
    DocumentWindow* w = g_windowList ? g_windowList->FindWindowById(CommandTargetWindow(window)) : nullptr;
    // The MDI child to maximize is the window's frame, not its view.
    if (w && g_mdiClient) SendMessageA(g_mdiClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(w->Frame()), 0);
    return 0;
}

LRESULT CmdFullScreen(HWND, UINT, WPARAM, LPARAM) {
    ToggleFullScreen(!IsFullScreen());
    return 0;
}

// The page menu's Display pair: "links from this window" remembers the
// window whose links are to show elsewhere, "in this window" makes the
// window it is chosen in show them.
HWND g_linkSourceWindow = nullptr;

LRESULT CmdLinksFromWindow(HWND window, UINT, WPARAM, LPARAM) {
    // Only remembered here; CmdLinksInThisWindow makes use of it later.
    g_linkSourceWindow = CommandTargetWindow(window);
    return 0;
}

LRESULT CmdLinksInThisWindow(HWND window, UINT, WPARAM, LPARAM) {
    HWND view = CommandTargetWindow(window);
    HWND source = g_linkSourceWindow;
    // Nothing happens without a remembered window or once it is no longer a document window.
    if (!view || !source || !g_windowList->IsDocumentWindow(source)) return 0;
    // Chosen in the source window itself: its links show where it is again.
    g_windowList->SetLink(source, 4, source == view ? nullptr : view);
    return 0;
}

// The menu command and Ctrl+F11; a kiosk started with /NoChangeMenu keeps
// the menu bar as it is.
void SwitchMenuBar() {
    // Each call flips the bar: shown when the frame has no menu now, hidden otherwise.
    if (KioskNoChangeMenu) return;
    ToggleMenuBar(g_frameWindow && !GetMenu(g_frameWindow));
}

LRESULT CmdToggleMenu(HWND, UINT, WPARAM, LPARAM) {
    SwitchMenuBar();
    return 0;
}

// Scrolls the pane until the rectangle (document units) is inside what it
// shows, through its scroll messages so that the bars follow.
void ScrollIntoView(HWND pane, Document& d, const RECT& r) {
    // A frame pane is not a document window itself, so its scale comes from its parent view.
    const int scale = g_windowList->GetScale(g_windowList->IsDocumentWindow(pane) ? pane : GetParent(pane));
    RECT client{};
    GetClientRect(pane, &client);
    // Client pixels become document units at the view's scale, so they compare with the rectangle
    // and the scroll offsets.
    const int32_t width = view_math::LogicalSize(client.right, scale);
    const int32_t height = view_math::LogicalSize(client.bottom, scale);
    // The vertical scroll unit is at least 1, so the division below never divides by zero.
    const int32_t unit = std::max<int32_t>(g_windowList->GetScrollUnit(pane), 1);
    if (r.top < d.ScrollY() || r.bottom > d.ScrollY() + height) {
        // The target is put a third of the way down: with height 600 and r.top 2000 it gives y
        // 1800, and with unit 20 the thumb goes to position 90; near the top the value stops at 0.
        const int32_t y = std::max<int32_t>(r.top - height / 3, 0);
        SendMessageA(pane, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, y / unit), 0);
    }
    if (r.left < d.ScrollX() || r.right > d.ScrollX() + width) {
        // The same third-of-the-width rule, sent as a document-unit position.
        const int32_t x = std::max<int32_t>(r.left - width / 3, 0);
        SendMessageA(pane, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, x), 0);
    }
}

void FocusUrlField(HWND view) {
    HWND bar = g_windowList ? g_windowList->GetBottomToolbar(view) : nullptr;
    // Nothing gets the focus when the view has no bottom bar or the bar has no address field.
    if (HWND field = bar ? GetDlgItem(bar, kBarAddressCombo) : nullptr) SetFocus(field);
}

}  // namespace

// Tried in order: the window itself if it is a document window, then the view owning it as a
// frame, then the active window; null with no window list.
HWND CommandTargetWindow(HWND window) {
    if (!g_windowList) return nullptr;
    if (g_windowList->IsDocumentWindow(window)) return window;
    if (HWND view = window ? g_windowList->ViewForFrame(window) : nullptr) return view;
    return g_windowList->GetActiveWindow();
}

// A page that answered a form (posted in this run, or restored from a
// window set with its data) is posted again only when the user agrees;
// false when the user declined.
bool AgreeToPostAgain(HWND view, UrlRecord& record) {
    HttpPart* http = record.GetHttpPart();
    // Pages not got by POST, POSTs whose body is still pending, and uploads are reloaded without
    // asking.
    if (!http || http->method != kMethodPost || http->bodyPending || http->upload) return true;
    if (!g_messageBoxes || g_messageBoxes->AskOkCancel(view, IDS_SEND_FORM_AGAIN, nullptr) != IDOK)
        return false;
    // The body is copied into a local string and handed back to the record through SetPostData
    // before the reload.
    const std::string body = http->body;
    record.SetPostData(body.c_str(), true);
    return true;
}

// Returns 1 when OpenUrlInWindow accepted the address; 0 with no window, nothing shown, a declined
// repost or a failed open.
int ReloadWindow(HWND view) {
    DocumentWindow* w = g_windowList ? g_windowList->FindWindowById(view) : nullptr;
    UrlHandle url = DocumentUrl(view);
    if (!w || url.IsEmpty()) return 0;
    if (!AgreeToPostAgain(view, *url.Record())) return 0;
    // Both load flags are set before OpenUrlInWindow so the open sees them.
    w->loadFlagA = true;
    w->reloadRequested = true;
    return OpenUrlInWindow(view, url, nullptr, true, 0) ? 1 : 0;
}

void OpenSpecialUrl() {
    const char* special = g_preferences ? g_preferences->Get(PrefText::SpecialUrl) : nullptr;
    if (!g_windowList || !special || !*special) return;
    int tile = 1;
    // The window list chooses the window for the special address; nothing happens with an empty
    // preference.
    if (HWND view = g_windowList->ChooseWindowForUrl(0, &tile))
        (void)OpenTypedUrl(view, special, special, true, 0);
}

void OpenHomeInReusableWindow() {
    (void)GoHome(nullptr, true, false);
}

// Returns true when an entry of the active window's history already has the home page's host,
// matched by name ignoring case or by cached host address, and the window went back to it;
// otherwise the home page is opened anew and false is returned.
bool CmdHomeButton() {
    HWND view = g_windowList ? g_windowList->GetActiveWindow() : nullptr;
    DocumentList* list = view ? g_windowList->GetDocumentList(view) : nullptr;
    const char* home = g_preferences ? g_preferences->GetHomeUrl() : nullptr;
    char homeHost[256] = "";
    if (home && *home) ExtractHost(CompleteTypedUrl(home).c_str(), homeHost, sizeof homeHost);
    if (list && *homeHost) {
        // A result of 0 means no cached address, and then only the host names are compared.
        const uint32_t homeAddress = LookUpCachedHostAddress(homeHost);
        int index = 1;
        // History indexes count from 1: with the history a.example, home.example the match is
        // index 2.
        for (ListNode* n = list->FirstEntry(); n; n = n->Next(), ++index) {
            Document* d = static_cast<HistoryEntry*>(n)->document;
            char host[256] = "";
            if (d) ExtractHost(d->GetUrl().GetName(), host, sizeof host);
            if (!*host) continue;
            const bool sameAddress = homeAddress != 0 && LookUpCachedHostAddress(host) == homeAddress;
            if (!sameAddress && !EqualsNoCase(host, homeHost)) continue;
            (void)StopWindowLoad(view, false);
            (void)g_windowList->GoToHistoryIndex(view, index);
            return true;
        }
    }
    OpenHomeInReusableWindow();
    return false;
}

const char* HomePageOf(HWND view) {
    const bool isWindow = g_windowList && g_windowList->IsDocumentWindow(view);
    const char* own = isWindow ? g_windowList->GetWindowHomeUrl(view) : nullptr;
    const char* global = g_preferences ? g_preferences->GetHomeUrl() : nullptr;
    // The window's own home page wins over the global one; an empty string counts as none.
    const char* home = own && *own ? own : global;
    return home && *home ? home : nullptr;
}

HWND GoHome(HWND view, bool force, bool newWindow) {
    if (!g_windowList) return nullptr;
    const bool isWindow = g_windowList->IsDocumentWindow(view);
    const char* home = HomePageOf(view);
    if (!home) {
        if (g_messageBoxes) g_messageBoxes->ShowError(nullptr, IDS_NO_HOME_PAGE, nullptr, nullptr);
        return nullptr;
    }
    // Without force, a window already showing the completed home address is left as it is and null
    // is returned.
    if (!force && isWindow) {
        UrlHandle shown = DocumentUrl(view);
        if (!shown.IsEmpty() && shown.GetName() && CompleteTypedUrl(home) == shown.GetName()) return nullptr;
    }
    // Without a document window the page goes to a new window when newWindow asks for it, else to
    // null, which OpenTypedUrl resolves.
    HWND target = isWindow ? view : nullptr;
    if (!target && newWindow) {
        int tile = 1;
        target = g_windowList->OpenNewWindow(&tile);
        if (!target) return nullptr;
    }
    // The load running in the target window is stopped before the home page is opened there.
    if (target) (void)StopWindowLoad(target, true);
    return OpenTypedUrl(target, home, nullptr, true, 0);
}

bool FindInActiveDocument(const char* text, DWORD flags) {
    DocumentWindow* w = g_windowList ? g_windowList->FindWindowById(g_windowList->GetActiveWindow()) : nullptr;
    Document* d = w ? w->CurrentDocument() : nullptr;
    if (!d || !text || !*text) return false;
    HWND pane = w->ViewWindow();
    // In an HTML page with an active frame that has a window, the search runs in that frame's
    // document and its pane.
    if (d->GetKind() == kDocHtml) {
        auto* html = static_cast<HtmlDocument*>(d);
        FrameNode* frame = html->ActiveFrame();
        if (Document* inner = frame && frame->FrameWindow() ? html->GetActiveFrameDocument() : nullptr) {
            d = inner;
            pane = frame->FrameWindow();
        }
    }
    RECT found{};
    // The flags are those of the common Find dialog: direction, case and whole word.
    if (!d->FindText(text, static_cast<int32_t>(std::strlen(text)), (flags & FR_DOWN) != 0,
                     (flags & FR_MATCHCASE) != 0, (flags & FR_WHOLEWORD) != 0, true, &found)) {
        if (g_messageBoxes) g_messageBoxes->ShowError(nullptr, IDS_SEARCH_NOT_FOUND, nullptr, nullptr);
        return false;
    }
    ScrollIntoView(pane, *d, found);
    // The match becomes the selection: its ends as points of the pane.
    const int32_t middle = (found.top + found.bottom) / 2 - d->ScrollY();
    d->BeginSelection(found.left - d->ScrollX(), middle);
    d->ExtendSelection(found.right - d->ScrollX(), middle);
    InvalidateRect(pane, nullptr, FALSE);
    return true;
}

bool IsFullScreen() {
    // Also false once the program's frame window is another one than the one that went full
    // screen.
    return g_fullScreenFrame && g_fullScreenFrame == g_frameWindow;
}

void ToggleFullScreen(bool on, bool evenWhenLocked) {
    HWND frame = g_frameWindow;
    // Nothing happens without a frame, when already in the asked state, or under the kiosk lock
    // unless evenWhenLocked.
    if (!frame || on == IsFullScreen() || (KioskNoChangeFullScreen && !evenWhenLocked)) return;
    if (on) {
        g_placementBefore.length = sizeof g_placementBefore;
        GetWindowPlacement(frame, &g_placementBefore);
        // Set first: the frame lets itself grow past the screen only now.
        g_fullScreenFrame = frame;
        // The client area takes the whole screen; border, caption and menu
        // lie beyond its edges.
        RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        // AdjustWindowRectEx grows the screen rectangle by the frame's border, caption and menu,
        // so its left and top go negative.
        AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrA(frame, GWL_STYLE)), GetMenu(frame) != nullptr,
                           static_cast<DWORD>(GetWindowLongPtrA(frame, GWL_EXSTYLE)));
        // A maximized or minimized frame is restored first so SetWindowPos places a normal window.
        if (IsZoomed(frame) || IsIconic(frame)) ShowWindow(frame, SW_RESTORE);
        SetWindowPos(frame, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_FRAMECHANGED);
    } else {
        g_fullScreenFrame = nullptr;
        SetWindowPlacement(frame, &g_placementBefore);
    }
    // While the menu bar is hidden the kept menu gets the check mark, so it is right when the bar
    // comes back.
    HMENU menu = GetMenu(frame) ? GetMenu(frame) : g_keptMenu;
    if (menu) CheckMenuItem(menu, CMD_FULL_SCREEN, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

void UpdatePreferenceMenu(HMENU menu) {
    if (!menu || !g_preferences) return;
    static const struct {
        PrefInt setting;
        UINT item;
    } items[] = {
        {PrefInt::MenuGeneric, CMD_PREFS_GENERIC},
        {PrefInt::MenuButton, CMD_PREFS_BARS},
        {PrefInt::MenuDocument, CMD_PREFS_DOCUMENT_WINDOW},
        {PrefInt::MenuAdvanced, CMD_PREFS_ADVANCED},
        {PrefInt::MenuFont, CMD_PREFS_APPEARANCE},
        {PrefInt::MenuLinks, CMD_PREFS_LINK_PRESENTATION},
        {PrefInt::MenuMultimedia, CMD_PREFS_MULTIMEDIA},
        {PrefInt::MenuMail, CMD_PREFS_MAIL},
        {PrefInt::MenuNews, CMD_PREFS_NEWS},
        {PrefInt::MenuViewer, CMD_PREFS_ASSOCIATE},
        {PrefInt::MenuCache, CMD_PREFS_CACHE},
        {PrefInt::MenuProxy, CMD_PREFS_PROXY},
        {PrefInt::MenuSound, CMD_SOUNDS},
        {PrefInt::MenuJpeg, CMD_PREFS_JPEG},
    };
    for (const auto& i : items)
        EnableMenuItem(menu, i.item, MF_BYCOMMAND | (g_preferences->Get(i.setting) ? MF_ENABLED : MF_GRAYED));
}

void ToggleMenuBar(bool show) {
    HWND frame = g_frameWindow;
    if (!frame) return;
    // The current menu is kept before it can be removed; without one ever kept, the call does
    // nothing.
    if (HMENU current = GetMenu(frame)) g_keptMenu = current;
    if (!g_keptMenu) return;
    SetMenu(frame, show ? g_keptMenu : nullptr);
    // The Window menu lists the document windows opened while it was away.
    if (show && g_mdiClient) SendMessageA(g_mdiClient, WM_MDIREFRESHMENU, 0, 0);
    DrawMenuBar(frame);
}

// The hotlist entry of the nickname opens in the active window (a new one
// with Shift held); false when no entry has it.
static bool OpenNicknameInActiveWindow(const char* nickname) {
    HotlistHook* hotlist = GetHotlistHook();
    HWND window = g_windowList ? g_windowList->GetActiveWindow() : nullptr;
    HWND loading = nullptr;
    // False without a hotlist, without a nickname, or when no entry has it.
    return hotlist && nickname && hotlist->OpenNickname(window, nickname, &loading);
}

bool HandleShortcutKey(const MSG& message) {
    // Only WM_KEYDOWN is looked at; true means the key was taken, false leaves it to normal
    // handling.
    if (message.message != WM_KEYDOWN || !g_windowList) return false;
    const bool ctrl = KeyHeld(VK_CONTROL);
    const bool shift = KeyHeld(VK_SHIFT);
    HWND active = g_windowList->GetActiveWindow();
    switch (message.wParam) {
        case VK_F2:
            // Only Shift+F2 without Ctrl asks for a nickname.
            if (!shift || ctrl) return false;
            (void)AskNickname(g_frameWindow, OpenNicknameInActiveWindow);
            return true;
        case VK_F7:
            // Ctrl+Shift+F7 is not taken; Ctrl flips the active window's scroll bars and F7 alone
            // focuses the hotlist window.
            if (ctrl && shift) return false;
            if (ctrl) {
                if (active) g_windowList->SetShowScrollBars(active, !g_windowList->GetShowScrollBars(active));
            } else if (shift) {
                // As the hotlist command of the menu and Ctrl+F2.
                if (g_frameWindow) (void)CommandDispatcher(g_frameWindow, WM_COMMAND, CMD_HOTLIST, 0);
            } else if (HotlistHook* hotlist = GetHotlistHook()) {
                hotlist->FocusWindow();
            }
            return true;
        case VK_F8:
            // F8 with Shift is not taken; Ctrl flips the bottom bar, shown again when it is
            // missing, and F8 alone focuses the address field.
            if (shift) return false;
            if (ctrl) {
                if (active) g_windowList->ShowBottomToolbar(active, g_windowList->GetBottomToolbar(active) == nullptr);
            } else {
                FocusUrlField(active);
            }
            return true;
        case VK_F9:
            // Ctrl+Shift+F9 posts WM_CLOSE to the frame; any other F9 focuses the active window's
            // frame.
            if (ctrl && shift) {
                if (g_frameWindow) PostMessageA(g_frameWindow, WM_CLOSE, 0, 0);
            } else if (DocumentWindow* w = g_windowList->FindWindowById(active)) {
                SetFocus(w->Frame());
            }
            return true;
        case VK_F11:
            // Only Ctrl+F11 without Shift switches the menu bar.
            if (!ctrl || shift) return false;
            SwitchMenuBar();
            return true;
        default:
            return false;
    }
}

void MoveToLink(HWND view, HWND pane, bool forward) {
    Document* document = g_windowList ? WindowDocument(view, pane) : nullptr;
    if (!document) return;
    RECT focus = {};
    LinkHit hit;
    const UrlHandle url = document->SelectAdjacentLink(forward, &focus, &hit);
    const uint8_t kind = document->GetKind();
    // A missing link, a link without a name, or a news list or group clears the status and link
    // texts and the hint; only an empty address stops there, the others still scroll to the focus.
    if (url.IsEmpty() || !url.GetName() || kind == kDocNewsList || kind == kDocNewsGroup) {
        g_windowList->SetStatusText(view, "");
        g_windowList->SetLinkText("");
        if (g_preferences && g_preferences->Get(PrefInt::StatusLine)) (void)SetStatusText("");
        HideLinkHint();
        if (url.IsEmpty()) return;
    } else {
        ShowLinkStatus(view, url.GetName(), hit.fragment);
        // The address hint pops up only when the preference asks for it.
        if (g_preferences && g_preferences->Get(PrefInt::PopupLinkAddress)) UpdateLinkHint(true);
    }
    ScrollIntoView(pane, *document, focus);
}

namespace {

// Headings and runs of text: selected and scrolled into view only.
void MoveToText(HWND view, HWND pane, bool headings, bool forward) {
    Document* document = g_windowList ? WindowDocument(view, pane) : nullptr;
    RECT focus = {};
    // Nothing scrolls when there is no document or no further heading or text run in that
    // direction.
    if (document && document->SelectAdjacentText(headings, forward, &focus)) ScrollIntoView(pane, *document, focus);
}

}  // namespace

void MoveToHeading(HWND view, HWND pane, bool forward) {
    MoveToText(view, pane, true, forward);
}

void MoveToElement(HWND view, HWND pane, bool forward) {
    MoveToText(view, pane, false, forward);
}

void ActivateCurrentElement(HWND view, HWND pane, bool newWindow) {
    Document* document = g_windowList ? WindowDocument(view, pane) : nullptr;
    if (!document) return;
    LinkHit hit;
    const UrlHandle url = document->ActivateFocused(&hit);
    // An element that yields no address has nothing to open.
    if (url.IsEmpty()) return;
    // A place of the same page: the page has already moved there.
    if (url.Record() == document->GetUrl().Record() && hit.fragment && *hit.fragment) return;
    HideLinkHint();
    // A new window passes fixed target values; otherwise the link's own frame target and target
    // name choose the window.
    if (newWindow)
        (void)OpenLinkInTarget(url, view, document, -2, "");
    else
        (void)OpenLinkInTarget(url, view, document, hit.targetFrame, hit.target);
}

void RegisterWindowCommands() {
    // Several ids share a handler, such as the menu and document-menu versions of reload, stop and
    // home, and the link and image-link versions of the link commands.
    static const CommandBinding bindings[] = {
        {CMD_RELOAD, CmdReloadActive},        {CMD_DOC_RELOAD, CmdReloadActive},
        {CMD_RELOAD_ALL, CmdReloadAll},       {CMD_STOP, CmdStopActive},
        {CMD_DOC_STOP, CmdStopActive},        {CMD_HOME, CmdActiveWindowHome},
        {CMD_DOC_HOME, CmdActiveWindowHome},  {CMD_SET_HOME, CmdSetHome},
        {CMD_LINK_GET, CmdLinkHere},          {CMD_IMGLINK_GET, CmdLinkHere},
        {CMD_LINK_GET_NEW, CmdLinkNewWindow}, {CMD_IMGLINK_GET_NEW, CmdLinkNewWindow},
        {CMD_SHOW_CACHE, CmdCachePage},       {CMD_SHOW_HISTORY, CmdHistoryPage},
        {CMD_SHOW_PLUGINS, CmdPluginsPage},   {CMD_SHOW_DOWNLOAD, CmdDownloadWindow},
        {CMD_SAVE_LINK_AS, CmdSaveLink},      {CMD_NEW_SEARCH_WINDOW, CmdSearchWindow},
        {CMD_MAXIMIZE, CmdMaximize},          {CMD_FULL_SCREEN, CmdFullScreen},
        {CMD_ABOUT, CmdAbout},
        {CMD_MAKER_HOME_PAGE, CmdMakerPage},  {CMD_MAKER_SUPPORT_PAGE, CmdMakerPage},
        {CMD_MAKER_NEWS_PAGE, CmdMakerPage},
        {CMD_TOGGLE_MENU, CmdToggleMenu},
        {CMD_LINKS_FROM_WINDOW, CmdLinksFromWindow}, {CMD_IN_THIS_WINDOW, CmdLinksInThisWindow},
    };
    RegisterCommands(bindings);
    // The main toolbar's commands are registered next, right after this table.
    RegisterMainToolbarCommands();
}
