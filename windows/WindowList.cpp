/*
 * Keeps the program's document windows and compose windows in two linked lists and answers lookups
 * by view handle, window number, frame or attached dialog, with a one-entry cache (cache_) that
 * most lookups try first and that Add, Remove and SetActiveWindow keep current. The active window
 * decides which frame-menu items are checked or greyed, and the menu helpers act only while the
 * named view is the active one. ShowUrl, GoToHistoryIndex, Navigate and ShowLoadedUrl hand a URL
 * to the window's DocumentList and then bring caption, scroll bars, address bar and navigation
 * commands in line with the shown document. A long run of per-window getters and setters answers a
 * fixed default for unknown windows, and ListServices passes those answers to the document side;
 * InstallDocumentWindowServices and RemoveDocumentWindowServices set and clear its hooks as a
 * pair.
 */
#include "windows/WindowList.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/AppGlobals.h"
#include "core/MemoryManager.h"
#include "core/MessageBoxes.h"
#include "core/MessageHandler.h"
#include "core/Preferences.h"
#include "core/StartupSettings.h"
#include "documents/Document.h"
#include "documents/DocumentList.h"
#include "documents/ScriptHost.h"
#include "layout/InlineMedia.h"
#include "layout/PaintDevice.h"
#include "net/UrlAuthority.h"
#include "net/UrlNames.h"
#include "net/UrlRecord.h"
#include "net/UrlRegistry.h"
#include "resources/BrowsingIds.h"
#include "resources/CoreIds.h"
#include "resources/WindowStringIds.h"
#include "windows/DocumentBars.h"
#include "windows/DocumentDispatch.h"
#include "windows/DocumentFrame.h"
#include "windows/DocumentView.h"
#include "windows/DownloadListDocument.h"
#include "windows/MainToolbars.h"
#include "windows/TransferWindow.h"
#include "windows/ViewArithmetic.h"
#include "windows/ViewMouse.h"
#include "windows/Navigation.h"

// The single list; the file-scope helpers and the services below do nothing, or answer defaults,
// while it is null.
WindowList* g_windowList = nullptr;

namespace {

// Null while there is no frame window, in which case EnableItems returns at once and every menu
// helper here changes nothing.
HMENU FrameMenu() {
    return g_frameWindow ? GetMenu(g_frameWindow) : nullptr;
}

// The main bar's buttons follow their menu items.
void EnableItems(HMENU menu, std::initializer_list<int> ids, bool on) {
    // A null menu also skips the toolbar sync, so buttons keep their old state.
    if (!menu) return;
    for (int id : ids) EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
    SyncMainToolbarButtons();
}

// The commands that act on the active window's document.
// The control by which the compose windows' bars are known.
constexpr int kComposeBarControl = 10470;
// Unlike the set DisableDocumentCommands greys in one go, this includes CMD_STOP, which that
// function handles on its own.
constexpr std::initializer_list<int> kDocumentCommands = {CMD_PRINT, CMD_SAVE_AS, CMD_SAVE_PAGE_AND_IMAGES,
                                                          CMD_LOAD_ALL_IMAGES, CMD_SOURCE, CMD_PREVIOUS,
                                                          CMD_NEXT, CMD_RELOAD, CMD_STOP};

// A view's commands follow it only while it is the active window (or when
// no window is named).
bool ActsOnMenu(HWND view) {
    // With no list at all every view counts as active, so the menu still follows the caller.
    return !view || !g_windowList || g_windowList->GetActiveWindow() == view;
}

// Answers false until the preferences exist.
bool AutoTile() {
    return g_preferences && g_preferences->Get(PrefInt::AutoTile);
}

}  // namespace

// A view that is not active changes nothing; a null view (as Remove passes) greys the document
// commands and Stop alike.
void DisableDocumentCommands(HWND view) {
    if (!ActsOnMenu(view)) return;
    HMENU menu = FrameMenu();
    EnableItems(menu,
                {CMD_PRINT, CMD_SAVE_AS, CMD_SAVE_PAGE_AND_IMAGES, CMD_LOAD_ALL_IMAGES, CMD_SOURCE, CMD_PREVIOUS,
                 CMD_NEXT, CMD_RELOAD},
                false);
    // Stop is what a busy window offers; with no window there is none.
    EnableItems(menu, {CMD_STOP}, view != nullptr);
}

void EnableDocumentCommands(HWND view) {
    // Null passes ActsOnMenu but is turned away here, since enabling needs a real window; the bulk
    // enable comes first so that UpdateNavigationCommands can then grey Previous and Next by
    // history.
    if (!ActsOnMenu(view) || !view) return;
    EnableItems(FrameMenu(), kDocumentCommands, true);
    UpdateNavigationCommands(view);
}

void UpdateNavigationCommands(HWND view) {
    if (!ActsOnMenu(view) || !view || !g_windowList) return;
    DocumentList* list = g_windowList->GetDocumentList(view);
    HMENU menu = FrameMenu();
    // A window without a document list greys both Previous and Next.
    EnableItems(menu, {CMD_PREVIOUS}, list && list->CanGoBack());
    EnableItems(menu, {CMD_NEXT}, list && list->CanGoForward());
}

void UpdateNewsMenu(int mode) {
    HMENU menu = FrameMenu();
    // Only news modes 2 and 3 enable the article moves; any other value, including the 0 used when
    // no document window is active, greys them.
    EnableItems(menu, {CMD_PREVIOUS_ARTICLE, CMD_NEXT_ARTICLE}, mode == 2 || mode == 3);
}

ComposeWindowEntry::ComposeWindowEntry(HWND window) : window(window) {
    // Allocated with nothrow, so the handler may stay null; AddComposeWindow checks for that and
    // discards the entry.
    handler.reset(new (std::nothrow) MessageHandler(window));
}

ComposeWindowEntry::~ComposeWindowEntry() {
    // The handler is taken off both URLs it may report to before the unique_ptr destroys it, and
    // the source URL drops the user count SetComposeSourceArticle added.
    if (handler) {
        if (!url.IsEmpty()) url->RemoveTarget(handler.get());
        if (!url2.IsEmpty()) url2->RemoveTarget(handler.get());
    }
    if (!sourceUrl.IsEmpty()) sourceUrl->RemoveUser(1, true);
}

WindowList::~WindowList() {
    // Deletes every document and compose entry and closes the download window's frame if it still
    // exists.
    Clear();
}

// --- lookup -----------------------------------------------------------------

DocumentWindow* WindowList::FindWindowById(HWND id) const {
    // A null id never matches; otherwise the cache answers when it holds the window, and the walk
    // returns the first match in list order.
    if (!id) return nullptr;
    if (cache_ && cache_->ViewWindow() == id) return cache_;
    return FindFirst([id](DocumentWindow& w) { return w.ViewWindow() == id; });
}

// The facade's lookup; it is the same cache-first search as FindWindowById.
DocumentWindow* WindowList::Cached(HWND id) const {
    return FindWindowById(id);
}

DocumentWindow* WindowList::FindByNumber(int number) const {
    // Numbers start at 1, and 0 stands for "no window" in links and scriptOpener, so zero or less
    // never matches.
    if (number <= 0) return nullptr;
    if (cache_ && cache_->Number() == number) return cache_;
    return FindFirst([number](DocumentWindow& w) { return w.Number() == number; });
}

DocumentWindow* WindowList::FindByFrame(HWND frame) const {
    if (!frame) return nullptr;
    return FindFirst([frame](DocumentWindow& w) { return w.Frame() == frame; });
}

// The pointer to member picks which dialog field is compared, so one walk serves the three finders
// below.
DocumentWindow* WindowList::FindByAttached(HWND DocumentWindow::*field, HWND dialog) const {
    if (!dialog) return nullptr;
    return FindFirst([field, dialog](DocumentWindow& w) { return w.*field == dialog; });
}

DocumentWindow* WindowList::FindByToolbarDialog(HWND dialog) const {
    return FindByAttached(&DocumentWindow::toolbarDialog, dialog);
}

DocumentWindow* WindowList::FindByDialog2(HWND dialog) const {
    return FindByAttached(&DocumentWindow::dialog2, dialog);
}

DocumentWindow* WindowList::FindByDialog3(HWND dialog) const {
    return FindByAttached(&DocumentWindow::dialog3, dialog);
}

HWND WindowList::WindowIdForChildA(HWND dialog) const {
    // Maps a window's dialog2 to its view; null when no window owns that dialog.
    DocumentWindow* w = FindByDialog2(dialog);
    return w ? w->ViewWindow() : nullptr;
}

HWND WindowList::WindowIdForChildB(HWND dialog) const {
    DocumentWindow* w = FindByDialog3(dialog);
    return w ? w->ViewWindow() : nullptr;
}

HWND WindowList::ViewForFrame(HWND frame) const {
    DocumentWindow* w = FindByFrame(frame);
    return w ? w->ViewWindow() : nullptr;
}

HWND WindowList::IdForNumber(int number) const {
    DocumentWindow* w = FindByNumber(number);
    return w ? w->ViewWindow() : nullptr;
}

HWND WindowList::NextWindowId(bool first) {
    // A true first restarts at the list head; later calls step from cursor_. Remove clears cursor_
    // when it points at the removed window, so the next step then answers null and the walk ends.
    cursor_ = first ? windows_.First() : (cursor_ ? cursor_->Next() : nullptr);
    return cursor_ ? static_cast<DocumentWindow*>(cursor_)->ViewWindow() : nullptr;
}

int WindowList::Count() const {
    // Counted by walking the list each time.
    int n = 0;
    ForEachWindow([&n](DocumentWindow&) { ++n; });
    return n;
}

// --- membership ---------------------------------------------------------------

bool WindowList::Add(HWND view, int32_t width, int32_t height) {
    // The new window's number is chosen by view_math::LowestFreeNumber from the numbers every
    // current window holds.
    std::vector<int> used;
    ForEachWindow([&used](DocumentWindow& w) { used.push_back(w.Number()); });
    std::unique_ptr<DocumentWindow> made = DocumentWindow::Create(view_math::LowestFreeNumber(used), view, width, height);
    // Set before the null check, so a failed Create leaves the cache empty rather than naming the
    // previous window.
    cache_ = made.get();
    if (!made) return false;
    // The list owns the window from here; Remove and Clear delete it.
    made.release()->AppendTo(windows_);
    // The new window becomes active, which also refreshes the menu's checks and greying for it.
    SetActiveWindow(view);
    return true;
}

void WindowList::Remove(HWND id) {
    DocumentWindow* gone = FindWindowById(id);
    if (gone) {
        // Saved before the delete: the link cleanup, the window scan and ScriptHost::ForgetWindow
        // all need it afterwards.
        const int number = gone->Number();
        // Undo the chain links that name the removed window, and only those:
        // a neighbour's link to a third window stays.
        for (int which = 0; which < 3; ++which) {
            // Only the three windows the removed one links to are visited for links[0..2]; a zero
            // or stale number finds no window and is skipped.
            if (DocumentWindow* other = FindByNumber(gone->links[which])) {
                for (int k = 0; k < 3; ++k) {
                    if (other->links[k] == number) other->links[k] = 0;
                }
            }
        }
        // links[3] and scriptOpener point one way, so every window is scanned for them instead of
        // only the removed window's partners.
        ForEachWindow([number](DocumentWindow& w) {
            if (w.links[3] == number) w.links[3] = 0;
            if (w.scriptOpener == number) w.scriptOpener = 0;
        });
        // The cached pointers are cleared before the delete so no later lookup or NextWindowId
        // step reaches the freed object.
        if (cache_ == gone) cache_ = nullptr;
        if (cursor_ == gone) cursor_ = nullptr;
        if (download_ == gone) {
            download_ = nullptr;
            downloadId_ = nullptr;
            // The transfers report to this window: they end with it (the
            // transfer window stops them while the window's handler is
            // still there).
            CloseTransferWindow();
        }
        // Slots are nulled, not shifted, so indexes already handed out by ChooseWindowForUrl keep
        // naming the same windows; ChooseWindowForUrl skips null slots.
        for (int i = 0; i < reusableCount_; ++i) {
            if (reusable_[i] == id) reusable_[i] = nullptr;
        }
        gone->Remove();
        delete gone;
        // Its pages are gone; the objects scripts knew the window by go too.
        if (ScriptHost* host = ScriptHost::Instance()) host->ForgetWindow(number);
    }
    // Checked apart from the lookup: an id that is active but no longer listed still clears the
    // active state and greys the menu.
    if (id && id == active_) {
        DisableDocumentCommands(nullptr);
        cache_ = nullptr;
        SetActiveWindow(nullptr);
    }
    // Memory is trimmed after every call, even for an id that matched nothing.
    if (g_memoryManager) {
        g_memoryManager->TrimImageMemory();
        g_memoryManager->TrimDocumentMemory();
    }
}

void WindowList::Clear() {
    cache_ = nullptr;
    cursor_ = nullptr;
    // Each node is unlinked before it is deleted; the compose entries' destructors detach their
    // handlers from their URLs.
    for (NodeList* list : {&windows_, &composeWindows_}) {
        while (ListNode* n = list->First()) {
            n->Remove();
            delete n;
        }
    }
    composeUrl_.clear();
    composeText2_.clear();
    // The download window is closed through its view's parent, and only while the handle is still
    // a window.
    if (downloadId_ && IsWindow(downloadId_)) DestroyWindow(GetParent(downloadId_));
    download_ = nullptr;
    downloadId_ = nullptr;
    active_ = nullptr;
    // The reusable slots keep their old handles; only the count is zeroed, and ChooseWindowForUrl
    // reads no slot at or past the count.
    reusableCount_ = 0;
}

// --- active window ---------------------------------------------------------------

void WindowList::SetActiveWindow(HWND id) {
    // active_ takes any handle, a compose window's too; cache_ then becomes null because no
    // document window matches.
    active_ = id;
    DocumentWindow* w = FindWindowById(id);
    cache_ = w;
    HMENU menu = FrameMenu();
    if (!menu) return;
    const std::initializer_list<int> barItems = {CMD_SCROLL_BARS, CMD_PROGRESS_BAR, CMD_LOCAL_BUTTON_BAR};
    // A document window: the three bar items are checked to match its settings and enabled, Send
    // and Include are greyed and the news moves follow its news mode.
    if (w) {
        CheckMenuItem(menu, CMD_SCROLL_BARS, MF_BYCOMMAND | (w->ShowScrollBars() ? MF_CHECKED : MF_UNCHECKED));
        CheckMenuItem(menu, CMD_PROGRESS_BAR, MF_BYCOMMAND | (w->BottomToolbar() ? MF_CHECKED : MF_UNCHECKED));
        CheckMenuItem(menu, CMD_LOCAL_BUTTON_BAR,
                      MF_BYCOMMAND | (w->ShowWindowToolbars() ? MF_CHECKED : MF_UNCHECKED));
        EnableItems(menu, barItems, true);
        EnableItems(menu, {CMD_SEND, CMD_INCLUDE}, false);
        EnableItems(menu, kDocumentCommands, true);
        UpdateNewsMenu(w->NewsMode());
        return;
    }
    EnableItems(menu, barItems, false);
    // Send and Include are enabled only when the active handle is a compose window; a null or
    // unknown handle greys them with every document command.
    EnableItems(menu, {CMD_SEND, CMD_INCLUDE}, FindComposeWindow(id) != nullptr);
    EnableItems(menu, kDocumentCommands, false);
    UpdateNewsMenu(0);
}

// --- compose windows -------------------------------------------------------------

ComposeWindowEntry* WindowList::FindComposeWindow(HWND window) const {
    if (!window) return nullptr;
    ComposeWindowEntry* found = nullptr;
    ForEachCompose([&](ComposeWindowEntry& e) {
        // The found test keeps the first match, so a later entry with the same window does not
        // replace it.
        if (!found && e.window == window) found = &e;
    });
    return found;
}

bool WindowList::AddComposeWindow(HWND window) {
    auto* entry = new (std::nothrow) ComposeWindowEntry(window);
    // An entry without a message handler is discarded, so each listed entry has one; the caller
    // sees false on either failure.
    if (!entry || !entry->handler) {
        delete entry;
        return false;
    }
    entry->AppendTo(composeWindows_);
    SetActiveWindow(window);
    return true;
}

void WindowList::RemoveComposeWindow(HWND window) {
    if (ComposeWindowEntry* e = FindComposeWindow(window)) {
        e->Remove();
        delete e;
    }
    // Unlike Remove, the menu is greyed directly and only active_ is cleared; cache_ and
    // SetActiveWindow are left alone.
    if (window && window == active_) {
        DisableDocumentCommands(nullptr);
        active_ = nullptr;
    }
}

UrlHandle WindowList::GetComposeUrl(HWND window) const {
    ComposeWindowEntry* e = FindComposeWindow(window);
    // An unknown window answers an empty handle, as the other compose getters do.
    return e ? e->url : UrlHandle();
}

UrlHandle WindowList::GetComposeUrl2(HWND window) const {
    ComposeWindowEntry* e = FindComposeWindow(window);
    return e ? e->url2 : UrlHandle();
}

void WindowList::SetComposeUrls(HWND window, const UrlHandle& url, const UrlHandle& url2) {
    ComposeWindowEntry* e = FindComposeWindow(window);
    // An unknown window is ignored.
    if (!e) return;
    e->url = url;
    e->url2 = url2;
}

void WindowList::SetComposeSourceArticle(HWND window, const void* article, const char* messageId, bool secure) {
    ComposeWindowEntry* e = FindComposeWindow(window);
    if (!e) return;
    // The previous source URL's user count is dropped first, so an entry holds at most one count
    // at a time.
    if (!e->sourceUrl.IsEmpty()) e->sourceUrl->RemoveUser(1, true);
    e->sourceUrl = UrlHandle();
    e->sourceArticle = article;
    // A message id too long for an address names no article to load.
    UrlRegistry* registry = UrlRegistry::Instance();
    // The article pointer is kept even when no URL can be made for it. With the longest id
    // accepted (4089 characters), "snews:" makes 4095 characters.
    if (!article || !messageId || std::strlen(messageId) >= 4090 || !registry) return;
    // secure picks the snews: scheme, otherwise news:.
    const std::string name = std::string(secure ? "snews:" : "news:") + messageId;
    e->sourceUrl = registry->FindWithFragment(name.c_str());
    // The found URL gains a user count, given back on the next call or in the entry's destructor.
    if (!e->sourceUrl.IsEmpty()) e->sourceUrl->AddUser();
}

const void* WindowList::GetComposeSourceArticle(HWND window) const {
    ComposeWindowEntry* e = FindComposeWindow(window);
    return e ? e->sourceArticle : nullptr;
}

UrlHandle WindowList::GetComposeSourceUrl(HWND window) const {
    ComposeWindowEntry* e = FindComposeWindow(window);
    return e ? e->sourceUrl : UrlHandle();
}

void WindowList::SetMailSendDone(HWND window, bool done) {
    // Stored as 0 or 1; an unknown window is ignored.
    if (ComposeWindowEntry* e = FindComposeWindow(window)) e->mailSent = done ? 1 : 0;
}

void WindowList::SetNewsPostDone(HWND window, bool done) {
    if (ComposeWindowEntry* e = FindComposeWindow(window)) e->newsPosted = done ? 1 : 0;
}

// An unknown window has nothing left to send.
bool WindowList::GetMailSendDone(HWND window) const {
    ComposeWindowEntry* e = FindComposeWindow(window);
    return !e || e->mailSent != 0;
}

bool WindowList::GetNewsPostDone(HWND window) const {
    ComposeWindowEntry* e = FindComposeWindow(window);
    return !e || e->newsPosted != 0;
}

// --- status texts -------------------------------------------------------------------

void WindowList::SetStatusText(HWND id, const char* text) {
    // A text equal to the shared status text returns before any copy or repaint; null is not
    // compared and always goes through.
    if (text && std::strcmp(text, statusText_) == 0) return;
    if (DocumentWindow* w = FindWindowById(id)) {
        // The window keeps its own unmasked copy of up to 500 characters, rewritten only when it
        // differs.
        if (!text || std::strncmp(w->statusText, text, 500) != 0) CopyTextCut(w->statusText, 500, text);
    }
    CopyTextCut(statusText_, 500, text);
    // Only the shared copy passes through MaskUrlPassword.
    MaskUrlPassword(statusText_, 5);
    // Counted once for each change that gets past the early return.
    ++statusRepaints_;
    RepaintStatusLine();
    if (statusWindow_ && IsWindow(statusWindow_)) InvalidateRect(statusWindow_, nullptr, TRUE);
}

void WindowList::SetLinkText(const char* text) {
    // Same early return and masking as SetStatusText, without a per-window copy or repaint.
    if (text && std::strcmp(text, linkText_) == 0) return;
    CopyTextCut(linkText_, 500, text);
    MaskUrlPassword(linkText_, 5);
}

void WindowList::SetStatusWindow(HWND window) {
    if (!window) return;
    HWND old = statusWindow_;
    // The frame, the MDI client and its children are never status windows: they are stored as
    // null, and the old status window is still repainted.
    if (window == g_frameWindow || window == g_mdiClient || (g_mdiClient && GetParent(window) == g_mdiClient))
        window = nullptr;
    statusWindow_ = window;
    if (old && IsWindow(old)) InvalidateRect(old, nullptr, TRUE);
    if (window && IsWindow(window)) InvalidateRect(window, nullptr, TRUE);
}

// --- showing URLs -------------------------------------------------------------------

namespace {

// The document is on screen: caption, scroll bars, address, navigation and
// news mode follow it.
void DocumentShown(DocumentWindow& w, bool loadedOnly) {
    Document* d = w.CurrentDocument();
    if (!d) return;
    const char* title = d->GetTitle();
    // An empty or missing title falls back to the document's URL name.
    w.SetTitle(title && *title ? title : d->GetUrl().GetName(), false);
    UpdateScrollBars(w.ViewWindow(), d);
    if (HWND bar = w.BottomToolbar())
        SetDlgItemTextA(bar, kBarAddressCombo, MaskedUrlText(d->GetUrl().GetName()).c_str());
    // ShowLoadedUrl stops here: caption, scroll bars and address follow the new document, while
    // navigation, history selection and news mode stay as they were.
    if (loadedOnly) return;
    UpdateNavigationCommands(w.ViewWindow());
    if (HWND bar = w.BottomToolbar()) {
        LRESULT count = SendDlgItemMessageA(bar, kBarAddressCombo, CB_GETCOUNT, 0, 0);
        // The selection is counted from the end of the combo: with 5 entries and history index 2
        // the selection becomes 3.
        SendDlgItemMessageA(bar, kBarAddressCombo, CB_SETCURSEL, count - w.List()->GetCurrentIndex(), 0);
    }
    int scheme = d->GetUrl()->GetScheme();
    // News and snews documents put the window in news mode 4; every other scheme sets 0.
    w.SetNewsMode(scheme == kSchemeNews || scheme == kSchemeSnews ? 4 : 0);
    // FALSE repaints the view without erasing its background first.
    InvalidateRect(w.ViewWindow(), nullptr, FALSE);
}

}  // namespace

int WindowList::ShowUrl(HWND id, const UrlHandle& url, int32_t startArg, bool asPlugin) {
    DocumentWindow* w = FindWindowById(id);
    if (!w || !w->List()) return kHistoryCannotShow;
    // A URL that a frame of the current frame set is already loading is shown there, with no new
    // history entry.
    if (ShowInFrame(*w, url)) return kHistoryShown;
    int code = w->List()->CreateDocument(url, startArg, asPlugin);
    switch (code) {
        // The user is told and the window goes idle; DocumentShown is skipped.
        case kHistoryCannotShow:
            ShowUrlMessage(url, IDS_UNKNOWN_DOCUMENT);
            w->SetLoadState(kWindowIdle);
            return code;
        // The user is told but the load state is left as it is.
        case kHistoryNoData:
            ShowUrlMessage(url, IDS_UNKNOWN_DOCUMENT);
            return code;
        // The load is started and the function returns before DocumentShown, since there is
        // nothing new on screen yet.
        case kHistoryLoading: case kHistoryIncomplete:
            w->StartProgress(true);
            w->SetLoadState(kWindowLoading);
            (void)url->StartLoad(w->Handler(), UrlHandle(), false, false);
            return code;
        case kStartWaiting: case kStartRelayout: case kHistoryLoadsRunning:
            // A busy window keeps its state; only an idle one gets progress and becomes usable.
            if (w->LoadState() == kWindowIdle) {
                w->StartProgress(true);
                w->SetLoadState(kWindowUsable);
            }
            break;
        // The load is started but, unlike the loading case, the kept document is shown at once.
        case kHistoryReload:
            w->StartProgress(true);
            w->SetLoadState(kWindowLoading);
            (void)url->StartLoad(w->Handler(), UrlHandle(), false, false);
            break;
        case kHistoryMovedInside:
            w->ResetProgress();
            w->SetLoadState(kWindowIdle);
            break;
        // Every other code goes straight on to DocumentShown.
        default:
            break;
    }
    DocumentShown(*w, false);
    return code;
}

bool WindowList::ShowInFrame(DocumentWindow& w, const UrlHandle& url) {
    Document* d = w.CurrentDocument();
    const int target = w.CurrentUrlTarget();
    // A negative target means no frame was given; the window's current URL and the frame's URL
    // must both be the same record as url.
    if (target < 0 || !d || !d->HasFrames() || w.CurrentUrl().Record() != url.Record()) return false;
    // The frame was given the URL with the window's current one.
    if (d->GetFrameUrlForId(target).Record() != url.Record()) return false;
    // The load's first and last decision both come here: the frame's new
    // document is made once, and takes the rest of the data as it comes.
    if (!w.shownInFrame) {
        w.shownInFrame = true;
        d->ShowFrameUrl(target, 0);
    }
    // A loading window becomes usable; any other state is left.
    if (w.LoadState() == kWindowLoading) w.SetLoadState(kWindowUsable);
    return true;
}

int WindowList::GoToHistoryIndex(HWND id, int index) {
    DocumentWindow* w = FindWindowById(id);
    if (!w || !w->List()) return kHistoryNothing;
    int code = w->List()->GoToIndex(index);
    // These codes leave the window as it was and skip DocumentShown.
    if (code == kHistoryCannotShow || code == kHistoryNoData || code == kHistoryNothing ||
        code == kHistoryLoading)
        return code;
    // Target -1: the history entry's URL is shown in the whole window.
    if (Document* d = w->CurrentDocument()) w->SetCurrentUrl(d->GetUrl(), -1);
    // A reload starts the new current URL's load into the window's handler before the document is
    // shown.
    if (code == kHistoryReload) {
        w->StartProgress(true);
        w->SetLoadState(kWindowLoading);
        (void)w->CurrentUrl()->StartLoad(w->Handler(), UrlHandle(), false, false);
    }
    DocumentShown(*w, false);
    return code;
}

int WindowList::Navigate(HWND id, bool forward) {
    DocumentWindow* w = FindWindowById(id);
    if (!w || !w->List()) return kHistoryNothing;
    // The load the window waits for is not the page it goes to.
    UrlHandle url = w->CurrentUrl();
    Document* before = w->CurrentDocument();
    // The handler is taken off the pending URL, and the shown document is stopped only when it is
    // the one that URL loads.
    if (!url.IsEmpty() && w->Handler()) url->RemoveTarget(w->Handler());
    if (before && before->GetUrl().Record() == url.Record()) before->Stop(1);
    // Progress and the loading state are set before the move and settled below by its code: a
    // reload keeps Loading, incomplete or running loads make it Usable, every other code returns
    // to Idle with progress reset.
    w->StartProgress(true);
    w->SetLoadState(kWindowLoading);
    int code = forward ? w->List()->GoForward(false) : w->List()->GoBack(false);
    Document* d = w->CurrentDocument();
    switch (code) {
        case kHistoryIncomplete: case kHistoryShown: case kHistoryReload:
        case kHistoryLoadsRunning: case kHistoryMovedInside:
            if (d) w->SetCurrentUrl(d->GetUrl(), -1);
            DocumentShown(*w, false);
            break;
        default:
            break;
    }
    // A reload with no current document falls through to the idle branch.
    if (code == kHistoryReload && d) {
        (void)d->GetUrl()->StartLoad(w->Handler(), UrlHandle(), false, false);
    } else if (code == kHistoryIncomplete || code == kHistoryLoadsRunning) {
        w->SetLoadState(kWindowUsable);
    } else {
        w->ResetProgress();
        w->SetLoadState(kWindowIdle);
    }
    return code;
}

int WindowList::ShowLoadedUrl(HWND id, const UrlHandle& url, bool asPlugin) {
    DocumentWindow* w = FindWindowById(id);
    if (!w || !w->List()) return kHistoryCannotShow;
    // The current history entry's document is replaced rather than a new entry added.
    int code = w->List()->ReplaceCurrentDocument(url, asPlugin);
    if (code == kHistoryNoData || code == kHistoryCannotShow) return code;
    DocumentShown(*w, true);
    return code;
}

// --- window choice ---------------------------------------------------------------

void WindowList::TileAfterOpening(int* tileFlag) {
    // A null flag never tiles. A flag of 0 is set to 1 without tiling; any later call tiles when
    // AutoTile is on, so a caller starting at 0 and opening three windows tiles on the second and
    // third.
    if (!tileFlag) return;
    if (*tileFlag == 0) {
        *tileFlag = 1;
    } else if (AutoTile()) {
        CmdTileWindows();
    } else {
        *tileFlag = 1;
    }
}

HWND WindowList::OpenNewWindow(int* tileFlag) {
    HWND id = CreateDocumentWindow(true, false, true);
    if (!id) {
        // Failure is reported to the user and answers null; the tile flag is left untouched.
        if (g_messageBoxes) g_messageBoxes->ShowError(nullptr, IDS_NEW_WINDOW_FAILED, nullptr, nullptr);
        return nullptr;
    }
    TileAfterOpening(tileFlag);
    return id;
}

HWND WindowList::ChooseWindowForUrl(int index, int* tileFlag) {
    // Index 0 rebuilds the snapshot of reusable windows: the active window first, then the rest in
    // list order, each idle, of special kind 0 and not minimised, up to kMaxReusable.
    if (index == 0) {
        reusableCount_ = 0;
        auto take = [&](DocumentWindow* w) {
            if (!w || reusableCount_ >= kMaxReusable) return;
            if (w->LoadState() != kWindowIdle || w->SpecialKind() != 0 || IsIconic(w->Frame())) return;
            reusable_[reusableCount_++] = w->ViewWindow();
        };
        DocumentWindow* active = FindWindowById(active_);
        take(active);
        ForEachWindow([&](DocumentWindow& w) {
            if (&w != active) take(&w);
        });
    }
    // Later indexes pick from that snapshot; a slot past the count, emptied by Remove or no longer
    // listed opens a new window. With the active window busy and two idle windows A and B, index 0
    // answers A, 1 answers B and 2 opens a new one.
    if (index >= 0 && index < kMaxReusable && index < reusableCount_ && reusable_[index] &&
        FindWindowById(reusable_[index]))
        return reusable_[index];
    return OpenNewWindow(tileFlag);
}

HWND WindowList::FindOrOpenWindowFor(int number, int* tileFlag) {
    HWND found = nullptr;
    // Every window with the number runs TileAfterOpening, and the last match is the one answered.
    ForEachWindow([&](DocumentWindow& w) {
        if (w.Number() != number) return;
        TileAfterOpening(tileFlag);
        found = w.ViewWindow();
    });
    if (found) return found;
    HWND id = OpenNewWindow(tileFlag);
    // A new window takes the wanted number in place of the one Add gave it.
    if (DocumentWindow* w = FindWindowById(id)) w->SetNumber(number);
    return id;
}

HWND WindowList::FindOrOpenNamedWindow(HWND defaultWindow, const char* name, int* target, int* created) {
    *created = 0;
    if (name && *name) {
        // A window with the given name is answered as is, with target and created untouched.
        if (DocumentWindow* w = FindFirst([name](DocumentWindow& w) { return w.Name() == name; }))
            return w->ViewWindow();
        // With IgnoreTarget set an unknown name goes to the default window, even when that is
        // null, and created stays 0.
        if (g_preferences && g_preferences->Get(PrefInt::IgnoreTarget)) return defaultWindow;
        *created = 1;
        *target = -1;
        // Starting from 1, TileAfterOpening tiles as soon as AutoTile is on.
        int tile = 1;
        HWND id = OpenNewWindow(&tile);
        if (DocumentWindow* w = FindWindowById(id)) w->SetName(name);
        return id;
    }
    *target = -1;
    // Without a name the default window is used; only when there is none is a new one opened.
    if (defaultWindow) return defaultWindow;
    *created = 1;
    int tile = 1;
    return OpenNewWindow(&tile);
}

void WindowList::OpenDownloadWindow() {
    HWND id = CreateDocumentWindow(false, false, false);
    DocumentWindow* w = FindWindowById(id);
    // Set before the null check, so a failed open leaves no download window recorded.
    download_ = w;
    downloadId_ = w ? id : nullptr;
    if (!w) return;
    // Special kind 1 keeps the window out of ChooseWindowForUrl's reusable snapshot.
    w->SetSpecialKind(1);
    w->ShowBottomToolbar(false);
    UrlRegistry* registry = UrlRegistry::Instance();
    if (!registry) return;
    UrlHandle url = registry->FindWithFragment("zintu:download");
    if (url.IsEmpty()) return;
    // Marked loaded before ShowUrl, so the window needs no network load for this address.
    url->SetLoadStatus(kLoadLoaded);
    (void)ShowUrl(id, url, 0, false);
}

void WindowList::CloseDownloadWindow() {
    // The close is posted to the view's parent; Remove then clears download_ and closes the
    // transfer window.
    if (downloadId_ && IsWindow(downloadId_)) PostMessageA(GetParent(downloadId_), WM_CLOSE, 0, 0);
}

// --- whole list ---------------------------------------------------------------------

void WindowList::CloseAll() {
    // Nothing happens without message boxes or unless the user answers OK.
    if (!g_messageBoxes || g_messageBoxes->AskOkCancel(nullptr, IDS_CLOSE_ALL_WINDOWS, nullptr) != IDOK) return;
    ForEachWindow([this](DocumentWindow& w) {
        // Closes are posted, not sent, so the lists are not changed during the walk; the download
        // window is spared.
        if (&w != download_) PostMessageA(w.Frame(), WM_CLOSE, 0, 0);
    });
    ForEachCompose([](ComposeWindowEntry& e) { PostMessageA(e.window, WM_CLOSE, 0, 0); });
}

void WindowList::MinimizeAllExcept(const HWND* keep, int count) {
    // A zero or negative count keeps no window, so every document window is minimised.
    const HWND* end = keep + std::max(count, 0);
    ForEachWindow([&](DocumentWindow& w) {
        if (std::find(keep, end, w.ViewWindow()) == end) ShowWindow(w.Frame(), SW_MINIMIZE);
    });
    // Minimised, not closed: closing would drop what is being written.
    ForEachCompose([](ComposeWindowEntry& e) { ShowWindow(e.window, SW_MINIMIZE); });
}

void WindowList::RepaintAll(bool recompute) {
    ForEachWindow([recompute](DocumentWindow& w) {
        // With recompute the scroll bars follow the current document before the repaint.
        if (recompute) UpdateScrollBars(w.ViewWindow(), w.CurrentDocument());
        InvalidateRect(w.ViewWindow(), nullptr, FALSE);
    });
}

void WindowList::RefreshAllToolbars() {
    ForEachWindow([](DocumentWindow& w) {
        for (HWND bar : {w.TopToolbar(), w.BottomToolbar()}) {
            // A window without a top or bottom bar skips that bar.
            if (!bar) continue;
            RefreshBottomToolbar(bar);
            LayoutDocumentBar(bar);
            RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        }
    });
    ForEachCompose([](ComposeWindowEntry& e) {
        // Each child of a compose window that holds the bar control is redrawn with its children.
        for (HWND c = e.window ? GetWindow(e.window, GW_CHILD) : nullptr; c; c = GetWindow(c, GW_HWNDNEXT)) {
            if (GetDlgItem(c, kComposeBarControl)) RedrawWindow(c, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
        }
    });
}

void WindowList::UpdateAllColors() {
    ForEachWindow([](DocumentWindow& w) {
        // A view whose DC cannot be had is skipped.
        if (HDC dc = GetDC(w.ViewWindow())) {
            UpdateColors(dc);
            ReleaseDC(w.ViewWindow(), dc);
        }
    });
}

void WindowList::RepaintProgressAll() {
    ForEachWindow([](DocumentWindow& w) {
        if (HWND bar = w.BottomToolbar()) {
            // Only the speed and time controls of each bottom bar are repainted.
            for (int id : {IDC_BAR_SPEED, IDC_BAR_TIME}) InvalidateRect(GetDlgItem(bar, id), nullptr, FALSE);
        }
    });
}

void WindowList::SetImageModeAll(int mode) {
    ForEachWindow([mode](DocumentWindow& w) { w.SetImageMode(mode); });
}

void WindowList::SetMaxHistoryAll(int n) {
    ForEachWindow([n](DocumentWindow& w) {
        // Zero or negative limits become 1, so each history keeps at least its current entry.
        if (DocumentList* list = w.List()) list->SetMaxEntries(std::max(1, n));
    });
}

void WindowList::NotifyUrlChangedAll(const UrlHandle& url) {
    ForEachWindow([&url](DocumentWindow& w) {
        if (DocumentList* list = w.List()) list->NotifyUrlChanged(url);
    });
}

void WindowList::SetScriptObjectsAll(bool on) {
    ForEachWindow([on](DocumentWindow& w) { w.CreateScriptObjects(on); });
    // Off frees the engine; on, the next page with a script loads it.
    if (ScriptHost* host = ScriptHost::Instance(); host && !on) (void)host->SetEnabled(false);
}

void WindowList::ApplyDisplaySettingsAll(bool scrollBars, bool bottomBar, bool windowBars, int scale) {
    ForEachWindow([&](DocumentWindow& w) { w.ApplyDisplaySettings(scrollBars, bottomBar, windowBars, scale); });
}

void WindowList::RefreshViewerWindows() {
    // Collected first: deciding again may open or close windows.
    std::vector<HWND> waiting;
    ForEachWindow([&waiting](DocumentWindow& w) {
        // Only idle windows that still hold a toolbar dialog are collected.
        if (w.LoadState() == kWindowIdle && w.toolbarDialog) waiting.push_back(w.ViewWindow());
    });
    for (HWND view : waiting) {
        DocumentWindow* w = FindWindowById(view);
        // Looked up again because an earlier window's dispatch may have closed this one.
        if (!w || !w->toolbarDialog) continue;
        HWND dialog = w->toolbarDialog;
        // The field is cleared before the dialog is destroyed so nothing reads a handle that is
        // going away.
        w->toolbarDialog = nullptr;
        if (IsWindow(dialog)) DestroyWindow(dialog);
        w = FindWindowById(view);
        if (!w || w->CurrentUrl().IsEmpty()) continue;
        // The URL is copied before the dispatch, which may change the window's current one.
        const UrlHandle url = w->CurrentUrl();
        if (DocumentDispatch* dispatch = GetDocumentDispatch()) dispatch->DocumentLoaded(view, url);
    }
}

// --- facade ---------------------------------------------------------------------------

int WindowList::GetScale(HWND id) const {
    DocumentWindow* w = Cached(id);
    // An unknown window answers a scale of 100.
    return w ? w->Scale() : 100;
}

void WindowList::SetScale(HWND id, int percent) {
    if (DocumentWindow* w = Cached(id)) w->SetScale(percent);
}

// The unit divides scroll positions, so an unknown window answers 1.
int WindowList::GetScrollUnit(HWND id) const {
    DocumentWindow* w = Cached(id);
    return w ? std::max(w->scrollUnit, 1) : 1;
}

void WindowList::SetScrollUnit(HWND id, int unit) {
    // Stored as at least 1, matching the getter.
    if (DocumentWindow* w = Cached(id)) w->scrollUnit = std::max(unit, 1);
}

int WindowList::GetLoadState(HWND id) const {
    DocumentWindow* w = Cached(id);
    return w ? w->LoadState() : 0;
}

void WindowList::SetLoadState(HWND id, int state) {
    if (DocumentWindow* w = Cached(id)) w->SetLoadState(state);
}

void WindowList::StartProgress(HWND id, bool reset) {
    if (DocumentWindow* w = Cached(id)) w->StartProgress(reset);
}

void WindowList::ResetProgress(HWND id) {
    if (DocumentWindow* w = Cached(id)) w->ResetProgress();
}

void WindowList::HideProgress(HWND id) {
    if (DocumentWindow* w = Cached(id)) w->HideProgress();
}

int WindowList::GetWindowNumber(HWND id) const {
    DocumentWindow* w = Cached(id);
    return w ? w->Number() : 0;
}

void WindowList::SetWindowNumber(HWND id, int number) {
    if (DocumentWindow* w = Cached(id)) w->SetNumber(number);
}

DocumentList* WindowList::GetDocumentList(HWND id) const {
    DocumentWindow* w = Cached(id);
    return w ? w->List() : nullptr;
}

PaintDevice* WindowList::GetPaintDevice(HWND id) const {
    DocumentWindow* w = Cached(id);
    return w ? w->Device() : nullptr;
}

MessageHandler* WindowList::GetMessageHandler(HWND id) const {
    if (DocumentWindow* w = Cached(id)) return w->Handler();
    ComposeWindowEntry* e = FindComposeWindow(id);
    return e ? e->handler.get() : nullptr;
}

UrlHandle WindowList::GetWindowUrl(HWND id) const {
    DocumentWindow* w = Cached(id);
    return w ? w->CurrentUrl() : UrlHandle();
}

void WindowList::SetCurrentUrl(HWND id, const UrlHandle& url, int target) {
    if (DocumentWindow* w = Cached(id)) w->SetCurrentUrl(url, target);
}

void WindowList::SetTargetUrl(HWND id, const UrlHandle& url, int target) {
    if (DocumentWindow* w = Cached(id)) w->SetTargetUrl(url, target);
}

bool WindowList::GetShowScrollBars(HWND id) const {
    DocumentWindow* w = Cached(id);
    // An unknown window answers true.
    return w ? w->ShowScrollBars() : true;
}

void WindowList::SetShowScrollBars(HWND id, bool on) {
    if (DocumentWindow* w = Cached(id)) w->SetShowScrollBars(on);
}

void WindowList::ShowBottomToolbar(HWND id, bool on) {
    if (DocumentWindow* w = Cached(id)) w->ShowBottomToolbar(on);
}

HWND WindowList::GetBottomToolbar(HWND id) const {
    DocumentWindow* w = Cached(id);
    return w ? w->BottomToolbar() : nullptr;
}

void WindowList::LayoutToolbarsById(HWND id, bool reposition) {
    if (DocumentWindow* w = Cached(id)) w->LayoutToolbars(reposition);
}

void WindowList::SetTitle(HWND id, const char* urlText, bool force) {
    if (DocumentWindow* w = Cached(id)) w->SetTitle(urlText, force);
}

void WindowList::SetWindowPlacementById(HWND id, int showState, int left, int top, int width, int height) {
    if (DocumentWindow* w = Cached(id)) w->SetPlacement(showState, left, top, width, height);
}

void WindowList::SetPlacementXY(HWND id, int left, int top) {
    if (DocumentWindow* w = Cached(id)) w->SetPlacementXY(left, top);
}

void WindowList::ApplyPendingSize(HWND id) {
    if (DocumentWindow* w = Cached(id)) w->ApplyPendingSize();
}

void WindowList::LowerSecurityLevel(HWND id, int level) {
    if (DocumentWindow* w = Cached(id)) w->LowerSecurityLevel(level);
}

int WindowList::GetSecurityLevel(HWND id) const {
    DocumentWindow* w = Cached(id);
    return w ? w->SecurityLevel() : 0;
}

void WindowList::SetNewsMode(HWND id, int mode) {
    if (DocumentWindow* w = Cached(id)) w->SetNewsMode(mode);
}

int WindowList::GetNewsMode(HWND id) const {
    DocumentWindow* w = Cached(id);
    return w ? w->NewsMode() : 0;
}

void WindowList::SetImageMode(HWND id, int mode) {
    if (DocumentWindow* w = Cached(id)) w->SetImageMode(mode);
}

int WindowList::GetImageSetting(HWND id) const {
    DocumentWindow* w = Cached(id);
    // An unknown window answers 3, the same fallback ListServices uses.
    return w ? w->ImageSetting() : 3;
}

void WindowList::SetDocumentMode(HWND id, int value) {
    if (DocumentWindow* w = Cached(id)) w->SetDocumentMode(value);
}

int WindowList::GetDocumentMode(HWND id) const {
    DocumentWindow* w = Cached(id);
    return w ? w->DocumentMode() : 0;
}

bool WindowList::GetLoadFlagA(HWND id) const {
    DocumentWindow* w = Cached(id);
    return w && w->loadFlagA;
}

void WindowList::SetLoadFlagA(HWND id, bool on) {
    DocumentWindow* w = Cached(id);
    if (!w) return;
    w->loadFlagA = on;
    // Clearing the flag also drops any reload request.
    if (!on) w->reloadRequested = false;
}

void WindowList::RequestReload(HWND id) {
    if (DocumentWindow* w = Cached(id)) w->reloadRequested = true;
}

void WindowList::SetSpecialKind(HWND id, int kind) {
    if (DocumentWindow* w = Cached(id)) w->SetSpecialKind(kind);
}

int WindowList::GetSpecialKind(HWND id) const {
    DocumentWindow* w = Cached(id);
    return w ? w->SpecialKind() : 0;
}

// The news options are plain numbers of the window.
void WindowList::SetNumberField(HWND id, int32_t DocumentWindow::*field, int value) {
    // The pointer to member picks the news field, so one setter and getter serve them all.
    if (DocumentWindow* w = Cached(id)) w->*field = value;
}

int WindowList::NumberField(HWND id, int32_t DocumentWindow::*field, int fallback) const {
    DocumentWindow* w = Cached(id);
    return w ? w->*field : fallback;
}

int WindowList::GetNewsSort(HWND id) const {
    // The fallback comes from the NewsSort preference, or 1 without preferences.
    return NumberField(id, &DocumentWindow::newsSort, g_preferences ? g_preferences->Get(PrefInt::NewsSort) : 1);
}

void WindowList::SetLink(HWND id, int which, HWND other) {
    DocumentWindow* w = Cached(id);
    // which runs 1 to 4 and maps to links[0..3]; other values are ignored.
    if (!w || which < 1 || which > 4) return;
    DocumentWindow* o = FindWindowById(other);
    // The other window's number is stored, not its handle; an unknown other stores 0 and so clears
    // the link.
    w->links[which - 1] = o ? o->Number() : 0;
}

HWND WindowList::GetLink(HWND id, int which) const {
    DocumentWindow* w = Cached(id);
    if (!w || which < 1 || which > 4) return nullptr;
    // Null when the link is 0 or the linked number no longer belongs to a window.
    return IdForNumber(w->links[which - 1]);
}

void WindowList::SetStateByte(HWND id, uint8_t value) {
    if (DocumentWindow* w = Cached(id)) w->stateByte = value;
}

int WindowList::GetStateByte(HWND id) const {
    DocumentWindow* w = Cached(id);
    return w ? w->stateByte : 0;
}

void WindowList::SetStateWord(HWND id, int32_t value) {
    if (DocumentWindow* w = Cached(id)) w->stateWord = value;
}

int32_t WindowList::GetStateWord(HWND id) const {
    DocumentWindow* w = Cached(id);
    // An unknown window answers 1.
    return w ? w->stateWord : 1;
}

HCURSOR WindowList::GetCursor(HWND id) const {
    DocumentWindow* w = Cached(id);
    return w ? w->cursor : nullptr;
}

void WindowList::SetCursor(HWND id, HCURSOR cursor) {
    if (DocumentWindow* w = Cached(id)) w->cursor = cursor;
}

int WindowList::GetCurrentUrlTarget(HWND id) const {
    DocumentWindow* w = Cached(id);
    // The target is cut to 16 bits, so -1 answers 0xFFFF (65535), the same as an unknown window.
    return w ? static_cast<uint16_t>(w->CurrentUrlTarget()) : 0xFFFF;
}

UrlHandle WindowList::GetUrlById(HWND id, uint32_t recordId) const {
    DocumentWindow* w = Cached(id);
    return w ? w->GetUrlById(recordId) : UrlHandle();
}

void WindowList::SetBytesLoaded(HWND id, int32_t bytes) {
    if (DocumentWindow* w = Cached(id)) w->bytesLoaded = bytes;
}

int32_t WindowList::GetBytesLoaded(HWND id) const {
    DocumentWindow* w = Cached(id);
    return w ? w->bytesLoaded : 0;
}

void WindowList::SetBytesTotal(HWND id, int32_t bytes) {
    if (DocumentWindow* w = Cached(id)) w->bytesTotal = bytes;
}

int32_t WindowList::GetBytesTotal(HWND id) const {
    DocumentWindow* w = Cached(id);
    return w ? w->bytesTotal : 0;
}

uint32_t WindowList::GetLoadStartTime(HWND id) const {
    DocumentWindow* w = Cached(id);
    return w ? w->loadStartTime : 0;
}

int WindowList::NextAnimation(HWND id, bool second) {
    DocumentWindow* w = Cached(id);
    return w ? w->NextAnimation(second) : 0;
}

void WindowList::SetImageCounts(HWND id, uint16_t done, uint16_t total) {
    DocumentWindow* w = Cached(id);
    if (!w) return;
    w->imagesDone = done;
    w->imagesTotal = total;
}

void WindowList::GetImageCounts(HWND id, uint16_t* done, uint16_t* total) const {
    DocumentWindow* w = Cached(id);
    // For an unknown window the outputs are left as they were.
    if (!w) return;
    if (done) *done = w->imagesDone;
    if (total) *total = w->imagesTotal;
}

void WindowList::SetProgressText(HWND id, const char* text) {
    if (DocumentWindow* w = Cached(id)) w->SetProgressText(text);
}

const char* WindowList::GetProgressText(HWND id) const {
    DocumentWindow* w = Cached(id);
    return w ? w->ProgressText() : nullptr;
}

void WindowList::SetShortProgressText(HWND id, const char* text) {
    if (DocumentWindow* w = Cached(id)) w->SetShortProgressText(text);
}

const char* WindowList::GetShortProgressText(HWND id) const {
    DocumentWindow* w = Cached(id);
    return w ? w->ShortProgressText() : nullptr;
}

bool WindowList::GetProgressShown(HWND id) const {
    DocumentWindow* w = Cached(id);
    return w && w->ProgressShown();
}

void WindowList::SetMaxHistory(HWND id, int n) {
    DocumentWindow* w = Cached(id);
    if (w && w->List()) w->List()->SetMaxEntries(std::max(1, n));
}

bool WindowList::GetReloadRequested(HWND id) const {
    DocumentWindow* w = Cached(id);
    return w && w->reloadRequested;
}

namespace {

const char* NullWhenEmpty(const std::string& text) {
    // An empty string stands for "not set" and is answered as null.
    return text.empty() ? nullptr : text.c_str();
}

}  // namespace

void WindowList::SetLoginUserName(HWND id, const char* name) {
    // Null is stored as an empty string, which the getter answers as null.
    if (DocumentWindow* w = Cached(id)) w->loginUserName = name ? name : "";
}

const char* WindowList::GetLoginUserName(HWND id) const {
    DocumentWindow* w = Cached(id);
    return w ? NullWhenEmpty(w->loginUserName) : nullptr;
}

void WindowList::SetProxyUserName(HWND id, const char* name) {
    if (DocumentWindow* w = Cached(id)) w->proxyUserName = name ? name : "";
}

const char* WindowList::GetProxyUserName(HWND id) const {
    DocumentWindow* w = Cached(id);
    return w ? NullWhenEmpty(w->proxyUserName) : nullptr;
}

void WindowList::SetWindowHomeUrl(HWND id, const char* url) {
    DocumentWindow* w = Cached(id);
    if (!w) return;
    std::string text = url ? url : "";
    // Spaces, tabs, CR and LF are trimmed from both ends: "  home \n" is stored as "home", and an
    // all-blank text as empty, which the getter answers as null.
    size_t begin = text.find_first_not_of(" \t\r\n");
    size_t end = text.find_last_not_of(" \t\r\n");
    w->homeUrl = begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

const char* WindowList::GetWindowHomeUrl(HWND id) const {
    DocumentWindow* w = Cached(id);
    return w ? NullWhenEmpty(w->homeUrl) : nullptr;
}

void WindowList::ApplyToWindow(HWND id, const char* text) {
    // One byte short of the buffer's size is given to CopyTextCut.
    if (DocumentWindow* w = Cached(id)) CopyTextCut(w->textBuffer, sizeof w->textBuffer - 1, text);
}

const char* WindowList::GetTextBuffer(HWND id) const {
    DocumentWindow* w = Cached(id);
    return w ? w->textBuffer : nullptr;
}

void WindowList::SetOpenDropDown(HWND id, HWND dropDown) {
    if (DocumentWindow* w = Cached(id)) w->openDropDown = dropDown;
}

HWND WindowList::GetOpenDropDown(HWND id) const {
    DocumentWindow* w = Cached(id);
    return w ? w->openDropDown : nullptr;
}

void WindowList::SetFrameValue(HWND id, uint16_t value) {
    if (DocumentWindow* w = Cached(id)) w->frameValue = value;
}

uint16_t WindowList::GetFrameValue(HWND id) const {
    DocumentWindow* w = Cached(id);
    // An unknown window answers 0xFFFF.
    return w ? w->frameValue : 0xFFFF;
}

void WindowList::SetToolbarDialog(HWND id, HWND dialog) {
    if (DocumentWindow* w = Cached(id)) w->toolbarDialog = dialog;
}

HWND WindowList::GetToolbarDialog(HWND id) const {
    DocumentWindow* w = Cached(id);
    return w ? w->toolbarDialog : nullptr;
}

void WindowList::SetCachePageFlag(HWND id, bool on) {
    if (DocumentWindow* w = Cached(id)) w->cachePageFlag = on;
}

bool WindowList::GetCachePageFlag(HWND id) const {
    DocumentWindow* w = Cached(id);
    return w && w->cachePageFlag;
}

bool WindowList::GetSizePending(HWND id) const {
    DocumentWindow* w = Cached(id);
    return w && w->SizePending();
}

// --- the document side's services ------------------------------------------------------

namespace {

// The scale of the document window a pane belongs to: a frame's pane (and
// a pane of a frame set inside a frame) lies below the view, which alone
// keeps the window's zoom.
int ScaleOfPane(HWND window) {
    if (!g_windowList) return 100;
    // Parents are walked until a document window is met; a window with none above it answers 100.
    for (HWND w = window; w; w = GetParent(w)) {
        if (g_windowList->IsDocumentWindow(w)) return g_windowList->GetScale(w);
    }
    return 100;
}

// When the list is null each service answers a default; GetWindowNumber answers 1 then, while
// WindowList answers 0 for an unknown window.
class ListServices : public DocumentWindowServices {
public:
    DocumentList* GetDocumentList(HWND window) override {
        return g_windowList ? g_windowList->GetDocumentList(window) : nullptr;
    }
    void LowerSecurityLevel(HWND window, uint8_t level) override {
        if (g_windowList) g_windowList->LowerSecurityLevel(window, level);
    }
    int GetScale(HWND window) override { return ScaleOfPane(window); }
    int GetImageMode(HWND window) override { return g_windowList ? g_windowList->GetImageSetting(window) : 3; }
    int GetDocumentMode(HWND window) override { return g_windowList ? g_windowList->GetDocumentMode(window) : 0; }
    bool GetLoadFlagA(HWND window) override { return g_windowList && g_windowList->GetLoadFlagA(window); }
    void SetLoadFlagA(HWND window, bool on) override {
        if (g_windowList) g_windowList->SetLoadFlagA(window, on);
    }
    int GetLoadState(HWND window) override { return g_windowList ? g_windowList->GetLoadState(window) : 0; }
    void SetLoadState(HWND window, int state) override {
        if (g_windowList) g_windowList->SetLoadState(window, state);
    }
    void StartProgress(HWND window) override {
        if (g_windowList) g_windowList->StartProgress(window, true);
    }
    uint32_t GetWindowUrlId(HWND window) override {
        if (!g_windowList) return 0;
        UrlHandle url = g_windowList->GetWindowUrl(window);
        // 0 when the window has no URL.
        return url.IsEmpty() ? 0 : url->GetId(true);
    }
    int GetWindowNumber(HWND window) override { return g_windowList ? g_windowList->GetWindowNumber(window) : 1; }
    // False without a list, while WindowList itself answers true for an unknown window.
    bool GetShowScrollBars(HWND window) override { return g_windowList && g_windowList->GetShowScrollBars(window); }
    void UpdateScrollBars(HWND window) override {
        if (!g_windowList) return;
        DocumentList* list = g_windowList->GetDocumentList(window);
        ::UpdateScrollBars(window, list ? list->GetCurrentDocument() : nullptr);
    }
    void ScrollViewVertically(HWND window, int32_t dy) override {
        if (!g_windowList || !window) return;
        // A frame's pane scrolls as the window that shows it does.
        const bool pane = !g_windowList->IsDocumentWindow(window);
        // Only a pane whose direct parent is a document window scrolls; any other owner returns
        // here.
        HWND owner = pane ? GetParent(window) : window;
        if (!g_windowList->IsDocumentWindow(owner)) return;
        const int scale = g_windowList->GetScale(owner);
        // dy is turned into pixels at the owner's scale, and the content moves up for a positive
        // dy.
        ScrollWindow(window, 0, -view_math::ScrollPixels(dy, scale), nullptr, nullptr);
        if (!pane) {
            DocumentList* list = g_windowList->GetDocumentList(window);
            ::UpdateScrollBars(window, list ? list->GetCurrentDocument() : nullptr);
        } else if (Document* d = WindowDocument(owner, window)) {
            // The unit is at least 1, so the division below never divides by zero.
            const int32_t unit = std::max<int32_t>(ComputeScrollUnit(window, d->GetContentHeight(), scale), 1);
            SetScrollPos(window, SB_VERT, d->ScrollY() / unit, TRUE);
        }
        // The strip the scroll uncovered is painted at once.
        UpdateWindow(window);
    }
    bool HandlePaneMessage(HWND pane, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        return HandleFramePaneMessage(pane, message, wParam, lParam, result);
    }
    void ScrollViewBy(HWND window, int32_t dx, int32_t dy) override {
        if (!g_windowList) return;
        const bool pane = !g_windowList->IsDocumentWindow(window);
        // Each axis is scrolled only when its amount is nonzero.
        if (dx) (void)::ScrollViewHorizontally(window, kMsgScrollBy, 0, dx, pane);
        if (dy) (void)::ScrollViewVertically(window, kMsgScrollBy, 0, dy, pane);
    }
    void RelayoutDevice(PaintDevice& device, bool refresh) override {
        HWND window = static_cast<HWND>(device.Window());
        // Only an invalidation without erase; nothing happens without refresh or a window.
        if (window && refresh) InvalidateRect(window, nullptr, FALSE);
    }
};

// One static instance whose address SetDocumentWindowServices receives.
ListServices g_services;

// The end of the last play of a media document takes its window back to
// what it showed before.
void MediaEnded(HWND view) {
    DocumentWindow* w = g_windowList ? g_windowList->FindWindowById(view) : nullptr;
    Document* d = w ? w->CurrentDocument() : nullptr;
    // Only a media document goes back; other kinds of document are left showing.
    if (d && d->GetKind() == kDocMedia) (void)NavigatePrevious(view);
}

int ScaleOfWindow(void* window) {
    // Adapts the device's untyped window to ScaleOfPane.
    return ScaleOfPane(static_cast<HWND>(window));
}

}  // namespace

void InstallDocumentWindowServices() {
    // Each hook set here is set to null by RemoveDocumentWindowServices.
    SetDocumentWindowServices(&g_services);
    SetMediaEndedHandler(MediaEnded);
    PaintDevice::SetScaleLookup(ScaleOfWindow);
    SetDocumentMaker(kDocDownloadList, MakeDownloadListDocument);
}

void RemoveDocumentWindowServices() {
    SetDocumentWindowServices(nullptr);
    SetMediaEndedHandler(nullptr);
    PaintDevice::SetScaleLookup(nullptr);
    SetDocumentMaker(kDocDownloadList, nullptr);
}

Document* MakeDownloadListDocument(PaintDevice* device, MessageHandler* handler, const UrlHandle& url,
                                   int32_t width, int32_t height, int32_t frameId) {
    // Allocated with nothrow, so a failed allocation answers null.
    return new (std::nothrow) DownloadListDocument(device, handler, url, width, height, frameId);
}
