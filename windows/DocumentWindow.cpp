/*
 * DocumentWindow ties one document view to its parent frame and owns the screen device, message
 * handler and document list that a load needs. It also runs the frame's bottom toolbar, the
 * optional news toolbar, the caption, the scale and the scroll bars. Create builds the object
 * first and then its owned parts, and returns null if any part fails. During a load, StartProgress
 * swaps the address combo for the progress controls, the progress setters repaint single bar
 * controls, and FieldText and Figures report the current values. SetLoadState with the idle state
 * swaps the address combo back. Preferences read in the constructor give the display flags their
 * starting values.
 */
#include "windows/DocumentWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "core/AppGlobals.h"
#include "core/CoarseClock.h"
#include "core/CommandDispatcher.h"
#include "core/MessageBoxes.h"
#include "core/MessageHandler.h"
#include "core/Preferences.h"
#include "documents/Document.h"
#include "documents/DocumentList.h"
#include "documents/ScriptHost.h"
#include "layout/ScreenDevice.h"
#include "net/UrlAuthority.h"
#include "net/UrlRecord.h"
#include "net/UrlRegistry.h"
#include "resources/BrowsingIds.h"
#include "resources/CoreIds.h"
#include "windows/DocumentBars.h"
#include "windows/DocumentView.h"
#include "windows/HistoryList.h"
#include "windows/Navigation.h"
#include "windows/OpenUrl.h"
#include "windows/ViewArithmetic.h"
#include "windows/WindowList.h"
#include "windows/ZoomField.h"

namespace {

// One-shot failure hook: 1, 2 or 3 makes the next MakeOwnedObjects skip the device, the handler or
// the list, and that call clears it again.
int g_failPart = 0;

// Gives the fallback whenever no preferences object exists, so a window can still be built before
// preferences load.
int Pref(PrefInt key, int fallback) {
    return g_preferences ? g_preferences->Get(key) : fallback;
}

// Strips spaces, tabs, CR and LF from both ends, so "  a b \n" becomes "a b"; null gives an empty
// string.
std::string Trimmed(const char* text) {
    if (!text) return std::string();
    const char* begin = text;
    while (*begin == ' ' || *begin == '\t' || *begin == '\r' || *begin == '\n') ++begin;
    const char* end = begin + std::strlen(begin);
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r' || end[-1] == '\n')) --end;
    return std::string(begin, end);
}

}  // namespace

std::string MaskedUrlText(const char* text) {
    std::string copy = text ? text : "";
    // The pushed NUL makes the terminator part of the string's own characters, so the in-place
    // masking works on a writable NUL-ended buffer.
    copy.push_back('\0');
    MaskUrlPassword(&copy[0], 5);
    // Reading back through c_str() keeps only what lies before the first NUL after masking.
    return std::string(copy.c_str());
}

// Copies at most limit characters and always terminates, so buffer must hold limit + 1 bytes; null
// text gives an empty buffer.
void CopyTextCut(char* buffer, size_t limit, const char* text) {
    size_t n = text ? std::min(std::strlen(text), limit) : 0;
    if (n) std::memcpy(buffer, text, n);
    buffer[n] = '\0';
}

void ShowUrlMessage(const UrlHandle& url, unsigned id) {
    // The URL name is masked before it is shown; nothing is shown when no message box object
    // exists.
    if (g_messageBoxes) g_messageBoxes->ShowError(nullptr, id, nullptr, MaskedUrlText(url.GetName()).c_str());
}

void FailNextDocumentWindowPart(int part) {
    // Affects only the next MakeOwnedObjects call, which resets the hook.
    g_failPart = part;
}

DocumentWindow::DocumentWindow(int number, HWND view, int32_t width, int32_t height)
    : view_(view), frame_(GetParent(view)), number_(number) {
    RECT outer = {};
    if (frame_ && GetWindowRect(frame_, &outer)) {
        HWND client = GetParent(frame_);
        // Converts both corners of the frame rectangle from screen coordinates into those of the
        // frame's own parent.
        MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&outer), 2);
        left = outer.left;
        top = outer.top;
        // Stored sizes count both edges, so a frame spanning left 10 to right 409 gets width 400.
        this->width = outer.right - outer.left + 1;
        this->height = outer.bottom - outer.top + 1;
    }
    cursor = g_arrowCursor;
    imageFlagA_ = Pref(PrefInt::ShowFigures, 1) != 0;
    imageFlagB_ = Pref(PrefInt::LoadFigures, 1) != 0;
    showAllGroups = Pref(PrefInt::NewsShowAllGroups, 0);
    showAllMessages = Pref(PrefInt::NewsShowAllMessages, 0);
    showThreads = Pref(PrefInt::NewsShowThreads, 1);
    newsSort = Pref(PrefInt::NewsSort, 1);
    showScrollBars_ = Pref(PrefInt::ShowScrollbars, 1) != 0;
    showWindowToolbars_ = Pref(PrefInt::ShowWindowToolbars, 1) != 0;
    // Any nonzero preference value becomes mode 1.
    documentMode_ = static_cast<uint8_t>(Pref(PrefInt::DocumentMode, 0) ? 1 : 0);
}

// The device, the history and the handler are the window: without any one
// of them a load would reach a null object, so creation fails as a whole.
bool DocumentWindow::MakeOwnedObjects(int32_t w, int32_t h) {
    // Taking and clearing the hook first keeps one test failure from leaking into later windows.
    int fail = g_failPart;
    g_failPart = 0;
    // nothrow new yields null on allocation failure, which the check below turns into a false
    // result.
    if (fail != 1) device_.reset(new (std::nothrow) ScreenDevice(view_, false));
    if (fail != 2) handler_.reset(new (std::nothrow) MessageHandler(view_));
    // The list is built only after the device and the handler both exist.
    if (!device_ || !handler_) return false;
    if (fail != 3) list_.reset(new (std::nothrow) DocumentList(this, w, h));
    return list_ != nullptr;
}

std::unique_ptr<DocumentWindow> DocumentWindow::Create(int number, HWND view, int32_t width, int32_t height) {
    std::unique_ptr<DocumentWindow> window(new (std::nothrow) DocumentWindow(number, view, width, height));
    // On failure the unique_ptr deletes the half-built window, and the destructor copes with null
    // parts.
    if (!window || !window->MakeOwnedObjects(width, height)) return nullptr;
    return window;
}

DocumentWindow::~DocumentWindow() {
    // The handler is detached from the current URL before anything it serves is torn down.
    if (handler_ && !currentUrl_.IsEmpty()) currentUrl_->RemoveTarget(handler_.get());
    list_.reset();
    device_.reset();
    if (handler_) {
        // The registry is told to forget the handler while that handler still exists, just before
        // it is destroyed.
        if (UrlRegistry* registry = UrlRegistry::Instance()) registry->ForgetWindow(handler_.get());
    }
    handler_.reset();
}

Document* DocumentWindow::CurrentDocument() const {
    return list_ ? list_->GetCurrentDocument() : nullptr;
}

void DocumentWindow::PushHistoryCombo(const char* text) {
    if (!bottomBar_) return;
    std::string masked = MaskedUrlText(text);
    // Inserts at index 0, so the newest address sits at the top of the combo, with any password
    // masked.
    SendDlgItemMessageA(bottomBar_, kBarAddressCombo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(masked.c_str()));
}

void DocumentWindow::DropHistoryComboTop(int lines) {
    if (!bottomBar_) return;
    int count = static_cast<int>(SendDlgItemMessageA(bottomBar_, kBarAddressCombo, CB_GETCOUNT, 0, 0));
    // Removes up to lines entries from the top and stops early once the combo is empty; a count of
    // zero or less removes nothing.
    while (count > 0 && lines-- > 0) {
        SendDlgItemMessageA(bottomBar_, kBarAddressCombo, CB_DELETESTRING, 0, 0);
        --count;
    }
}

void DocumentWindow::DropHistoryComboBottom(int lines) {
    if (!bottomBar_) return;
    int count = static_cast<int>(SendDlgItemMessageA(bottomBar_, kBarAddressCombo, CB_GETCOUNT, 0, 0));
    while (count > 0 && lines-- > 0) {
        // Each pass deletes the current last entry, count - 1, so entries go from the bottom up.
        SendDlgItemMessageA(bottomBar_, kBarAddressCombo, CB_DELETESTRING, count - 1, 0);
        --count;
    }
}

void DocumentWindow::RepaintBarControl(int id) {
    if (!bottomBar_) return;
    if (HWND control = GetDlgItem(bottomBar_, id)) InvalidateRect(control, nullptr, TRUE);
}

void DocumentWindow::ShowBarControl(int id, bool show) {
    if (HWND control = bottomBar_ ? GetDlgItem(bottomBar_, id) : nullptr)
        ShowWindow(control, show ? SW_SHOWNA : SW_HIDE);
}

bool DocumentWindow::BarControlVisible(int id) {
    HWND control = bottomBar_ ? GetDlgItem(bottomBar_, id) : nullptr;
    return control && IsWindowVisible(control);
}

void DocumentWindow::FocusFrameWhenActive() {
    // Focus moves only when the window list reports this view as its active window.
    if (g_windowList && g_windowList->GetActiveWindow() == view_ && frame_) SetFocus(frame_);
}

// Only the three known states change the cursor or the commands; any other value is just stored.
void DocumentWindow::SetLoadState(int state) {
    loadState_ = state;
    if (state == kWindowLoading) {
        cursor = g_waitCursor;
        // The wait cursor is applied at once, while the arrow cursor of the other states is only
        // stored.
        if (cursor) ::SetCursor(cursor);
        DisableDocumentCommands(view_);
    } else if (state == kWindowUsable) {
        cursor = g_arrowCursor;
        UpdateNavigationCommands(view_);
    } else if (state == kWindowIdle) {
        cursor = g_arrowCursor;
        EnableDocumentCommands(view_);
        HideProgress();
    }
}

void DocumentWindow::StartProgress(bool reset) {
    if (reset) ResetProgress();
    // Restarts at 10, which LowerSecurityLevel can only lower and Figures reports as 0.
    securityLevel_ = 10;
    // Records both the coarse clock for whole seconds and the tick count for milliseconds.
    loadStartTime = CoarseClockNow();
    loadStartTicks = GetTickCount();
    // The swap runs only while the bytes-loaded control is hidden, so repeated calls don't re-show
    // controls.
    if (bottomBar_ && !BarControlVisible(kBarBytesLoaded)) {
        for (int id : {kBarAddressCombo, kBarScale}) ShowBarControl(id, false);
        for (int id : {kBarBytesLoaded, kBarImages, kBarBytesReceived, kBarAnimationA, kBarAnimationB})
            ShowBarControl(id, true);
        InvalidateRect(bottomBar_, nullptr, TRUE);
        for (int id : {kBarStopButton, kBarProgressText}) ShowBarControl(id, true);
    }
    // Set even with no bottom bar, since FieldText and Figures read it.
    progressShown_ = true;
}

void DocumentWindow::HideProgress() {
    progressShown_ = false;
    // The reverse swap runs only while the address combo is hidden.
    if (bottomBar_ && !BarControlVisible(kBarAddressCombo)) {
        for (int id : {kBarBytesLoaded, kBarImages, kBarBytesReceived, kBarAnimationA, kBarAnimationB,
                       kBarStopButton, kBarProgressText})
            ShowBarControl(id, false);
        for (int id : {kBarAddressCombo, kBarScale}) ShowBarControl(id, true);
    }
}

void DocumentWindow::ResetProgress() {
    shortProgress_[0] = '\0';
    RepaintBarControl(kBarShortProgress);
    // -1 marks byte counts as unknown, so FieldText prints nothing for them.
    bytesLoaded = bytesTotal = -1;
    progressText_[0] = '\0';
    RepaintBarControl(kBarProgressText);
    animation_[0] = animation_[1] = 0;
    imagesDone = imagesTotal = 0;
    if (bottomBar_ && !BarControlVisible(kBarAddressCombo)) {
        // Numeric fields are repainted only while the progress controls are on screen.
        for (int id : {kBarImages, kBarBytesLoaded, kBarBytesReceived}) RepaintBarControl(id);
    }
    // Also hides progress, so StartProgress(true) clears all values and then shows the progress
    // controls again.
    HideProgress();
}

void DocumentWindow::SetProgressText(const char* text) {
    // An empty or null text clears the field, repainting only if something was there before.
    if (!text || !*text) {
        bool had = progressText_[0] != '\0';
        progressText_[0] = '\0';
        if (had) RepaintBarControl(kBarProgressText);
        return;
    }
    // Text equal to what is stored skips the repaint; longer text is cut to 200 characters below.
    if (std::strncmp(progressText_, text, 200) == 0 && std::strlen(text) <= 200) return;
    CopyTextCut(progressText_, 200, text);
    RepaintBarControl(kBarProgressText);
}

void DocumentWindow::SetShortProgressText(const char* text) {
    CopyTextCut(shortProgress_, 4, text);
    RepaintBarControl(kBarShortProgress);
}

int DocumentWindow::NextAnimation(bool second) {
    uint8_t& counter = animation_[second ? 1 : 0];
    // Counts 0 to 9 in a cycle: after returning 9 the counter is 10, so the next call returns 0.
    if (counter >= 10) counter = 0;
    return counter++;
}

void DocumentWindow::SetScale(int percent) {
    // An unchanged scale returns early, but 0 is always clamped and applied again.
    if (percent == scale_ && percent != 0) return;
    scale_ = static_cast<uint16_t>(view_math::ClampScale(percent));
    HDC dc = GetDC(view_);
    if (dc) {
        SetMapMode(dc, MM_ANISOTROPIC);
        // Maps 100 logical units onto scale_ pixels, so at 150 one logical unit is 1.5 pixels.
        SetWindowExtEx(dc, 100, 100, nullptr);
        SetViewportExtEx(dc, scale_, scale_, nullptr);
        ReleaseDC(view_, dc);
    }
    RECT r = {};
    GetWindowRect(view_, &r);
    int w = r.right - r.left;
    // Without this, the list would lay out under the vertical scroll bar when bars are shown.
    if (showScrollBars_) w -= GetSystemMetrics(SM_CXVSCROLL);
    w = std::max(w, 0);
    int h = r.bottom - r.top;
    if (list_) list_->SetSize(view_math::LogicalSize(w, scale_), view_math::LogicalSize(h, scale_), true);
    // Kind 5 writes the zoom text into the frame's first child window instead of the bottom
    // toolbar.
    if (specialKind_ == 5) {
        if (HWND first = GetWindow(frame_, GW_CHILD)) SetWindowTextA(first, ZoomFieldText(scale_).c_str());
    } else if (bottomBar_) {
        ShowScaleInBottomToolbar(bottomBar_);
    }
    InvalidateRect(view_, nullptr, FALSE);
}

void DocumentWindow::LowerSecurityLevel(int level) {
    // Only lowers the level: negative values clamp to 0, and the icon repaints only when the level
    // changes.
    if (level >= securityLevel_) return;
    securityLevel_ = static_cast<uint8_t>(std::max(level, 0));
    RepaintBarControl(kBarSecurityIcon);
}

namespace {

NewsUrlKindFunction& NewsUrlKindSlot() {
    // Function-local slot for the news-kind classifier; it stays null until SetNewsUrlKind sets
    // it.
    static NewsUrlKindFunction kind = nullptr;
    return kind;
}

}  // namespace

void SetNewsUrlKind(NewsUrlKindFunction kind) {
    NewsUrlKindSlot() = kind;
}

// The news bar's buttons are the News menu's commands, on this window.
void DocumentWindow::NewsBarCommand(int controlId, int notification) {
    static const struct {
        int control, command;
    } kButtons[] = {
        {IDC_NEWS_PREVIOUS, CMD_PREVIOUS_ARTICLE}, {IDC_NEWS_NEXT, CMD_NEXT_ARTICLE},
        {IDC_NEWS_REPLY, CMD_REPLY},               {IDC_NEWS_FOLLOWUP, CMD_FOLLOWUP},
        {IDC_NEWS_FORWARD, CMD_FORWARD},           {IDC_NEWS_POST, CMD_POST},
        {IDC_NEWS_MARK_UNREAD, CMD_MARK_UNREAD},   {IDC_NEWS_MARK_READ, CMD_MARK_READ},
        {IDC_NEWS_MARK_ALL_READ, CMD_CATCHUP},     {IDC_NEWS_ALL_GROUPS, CMD_LIST_ALL_GROUPS},
        {IDC_NEWS_ALL_ARTICLES, CMD_LIST_OLD_ARTICLES}, {IDC_NEWS_THREADS, CMD_SHOW_THREADS},
    };
    // Only notification 0 acts; every other control notification is ignored.
    if (notification != 0) return;
    for (const auto& b : kButtons) {
        if (b.control == controlId) (void)CommandDispatcher(frame_, WM_COMMAND, MAKEWPARAM(b.command, 0), 0);
    }
}

void DocumentWindow::SetNewsMode(int mode) {
    // Mode 4 always recomputes; any other unchanged mode returns only if the toolbar already
    // matches it.
    if (mode == newsMode_ && mode != 4) {
        bool settled = (mode == 0 && !topBar_) || (mode != 0 && topBar_ && showWindowToolbars_);
        if (settled) return;
    }
    if (mode != 4) {
        newsMode_ = mode;
    } else {
        // Telling news kinds apart belongs to the news code; without it a
        // window shows no news bar.
        Document* shown = CurrentDocument();
        const char* name = shown ? shown->GetUrl().GetName() : nullptr;
        newsMode_ = name && NewsUrlKindSlot() ? NewsUrlKindSlot()(name) : 0;
        // Classifier results outside 0 to 3 are treated as no news bar.
        if (newsMode_ < 0 || newsMode_ > 3) newsMode_ = 0;
    }
    // A news bar exists only for modes 1 to 3 while window toolbars are on; in every other case it
    // is destroyed.
    if (showWindowToolbars_ && newsMode_ >= 1 && newsMode_ <= 3) {
        if (!topBar_) topBar_ = CreateNewsToolbar(frame_, *this);
        else LayoutDocumentBar(topBar_);
    } else if (topBar_) {
        DestroyWindow(topBar_);
        topBar_ = nullptr;
    }
    UpdateNewsMenu(newsMode_);
    LayoutToolbars(true);
    FocusFrameWhenActive();
}

void DocumentWindow::SetImageMode(int mode) {
    // Mode 1 turns both flags off, mode 2 keeps only imageFlagA_, and any other mode turns both
    // on.
    if (mode == 1) {
        imageFlagA_ = imageFlagB_ = false;
    } else if (mode == 2) {
        imageFlagA_ = true;
        imageFlagB_ = false;
    } else {
        imageFlagA_ = imageFlagB_ = true;
    }
    if (Document* d = CurrentDocument()) {
        // When the document answers 109 and imageFlagB_ is set, progress is restarted and the
        // window passes through loading to usable.
        if (d->ApplyImageMode(ImageSetting()) == 109 && imageFlagB_) {
            StartProgress(true);
            SetLoadState(kWindowLoading);
            SetLoadState(kWindowUsable);
        }
    }
    if (bottomBar_) RefreshBottomToolbar(bottomBar_);
}

void DocumentWindow::SetDocumentMode(int value) {
    // A value of 255 or more toggles between 0 and 1, with any nonzero mode becoming 0; smaller
    // values are stored as given.
    if (value >= 255)
        documentMode_ = documentMode_ >= 1 ? 0 : 1;
    else
        documentMode_ = static_cast<uint8_t>(value);
    Reformat(true);
}

void DocumentWindow::Reformat(bool checkMode) {
    Document* d = CurrentDocument();
    // The document is restarted only when checkMode is set and it reports needing a new format;
    // the view is invalidated either way.
    if (checkMode && d && d->NeedsNewFormat()) {
        d->MarkForNewFormat();
        (void)d->Start(0, 0, 0);
        UpdateScrollBars(view_, d);
    }
    InvalidateRect(view_, nullptr, FALSE);
}

void DocumentWindow::SetShowScrollBars(bool on) {
    showScrollBars_ = on;
    if (!on) {
        // A 0..0 range removes both scroll bars.
        SetScrollRange(view_, SB_VERT, 0, 0, TRUE);
        SetScrollRange(view_, SB_HORZ, 0, 0, TRUE);
    } else if (!CurrentDocument()) {
        // With no document, a 0..1 range keeps the bars visible.
        SetScrollRange(view_, SB_VERT, 0, 1, TRUE);
        SetScrollRange(view_, SB_HORZ, 0, 1, TRUE);
    }
    if (g_frameWindow) {
        if (HMENU menu = GetMenu(g_frameWindow))
            CheckMenuItem(menu, CMD_SCROLL_BARS, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
    }
    UpdateScrollBars(view_, CurrentDocument());
}

void DocumentWindow::SetShowWindowToolbars(bool on) {
    showWindowToolbars_ = on;
    // The news bar is re-evaluated through mode 4 only while a document is shown.
    if (CurrentDocument()) SetNewsMode(4);
    if (g_frameWindow) {
        if (HMENU menu = GetMenu(g_frameWindow))
            CheckMenuItem(menu, CMD_LOCAL_BUTTON_BAR, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
    }
}

void DocumentWindow::ShowBottomToolbar(bool on) {
    HMENU menu = g_frameWindow ? GetMenu(g_frameWindow) : nullptr;
    auto check = [&](bool checked) {
        if (menu) CheckMenuItem(menu, CMD_PROGRESS_BAR, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
    };
    if (!bottomBar_) {
        // A bar is only created when requested and specialKind_ is 0.
        if (on && specialKind_ == 0) bottomBar_ = CreateBottomToolbar(frame_, *this);
        if (!bottomBar_) {
            // With no bar made, the menu check still follows the request.
            check(on);
            return;
        }
        SetWindowPos(bottomBar_, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (HWND stop = GetDlgItem(bottomBar_, kBarStopButton)) EnableWindow(stop, TRUE);
        check(true);
        // A newly created bar gets the address list filled and the current URL, masked, in its
        // combo.
        if (list_) list_->FillAddressList();
        if (Document* d = CurrentDocument())
            SetDlgItemTextA(bottomBar_, kBarAddressCombo, MaskedUrlText(d->GetUrl().GetName()).c_str());
        LayoutToolbars(true);
        FocusFrameWhenActive();
        return;
    }
    // An existing bar that is requested again only gets its menu check set.
    if (on) {
        check(true);
        return;
    }
    DestroyWindow(bottomBar_);
    bottomBar_ = nullptr;
    check(false);
    LayoutToolbars(true);
    FocusFrameWhenActive();
}

void DocumentWindow::LayoutToolbars(bool reposition) {
    if (!frame_) return;
    RECT client = {};
    GetClientRect(frame_, &client);
    RECT topRect = {}, bottomRect = {};
    if (topBar_) {
        LayoutDocumentBar(topBar_);
        GetWindowRect(topBar_, &topRect);
    }
    if (bottomBar_) {
        LayoutDocumentBar(bottomBar_);
        GetWindowRect(bottomBar_, &bottomRect);
    }
    int topHeight = topRect.bottom - topRect.top;
    int bottomHeight = bottomRect.bottom - bottomRect.top;
    if (reposition) {
        // The bottom bar sits at the client bottom and is one pixel wider than the client width.
        if (bottomBar_)
            SetWindowPos(bottomBar_, nullptr, 0, client.bottom - bottomHeight, client.right + 1, bottomHeight,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        if (topBar_)
            SetWindowPos(topBar_, nullptr, 0, 0, bottomBar_ ? client.right + 1 : client.right, topHeight,
                         SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The view fills the space between the bars, clamped at 0; with client bottom 500, a 30-pixel
    // top bar and a 24-pixel bottom bar, it starts at y 30 with height 446.
    int viewHeight = std::max<int>(client.bottom - topHeight - bottomHeight, 0);
    SetWindowPos(view_, nullptr, 0, topHeight, client.right, viewHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    UpdateScrollBars(view_, CurrentDocument());
}

void DocumentWindow::AddToGlobalHistory(const std::string& title) {
    const char* url = currentUrl_.IsEmpty() ? nullptr : currentUrl_.GetName();
    // Needs a history list, a non-empty current URL name and a non-empty title; otherwise nothing
    // is recorded.
    if (!g_historyList || !url || !*url || title.empty()) return;
    std::string masked = title;
    MaskUrlPassword(&masked[0], 5);
    // The title is masked before it is stored, with the current time as its stamp.
    g_historyList->Add(url, masked.c_str(), std::time(nullptr));
}

void DocumentWindow::SetTitle(const char* urlText, bool force) {
    // Kind 6 never changes the caption.
    if (specialKind_ == 6) return;
    std::string text = Trimmed(urlText);
    // A new text is recorded and added to history; the same text goes on only when force is set.
    if (!hasTitleUrl_ || text != titleUrl_) {
        titleUrl_ = text;
        hasTitleUrl_ = true;
        AddToGlobalHistory(text);
    } else if (!force) {
        return;
    }
    bool showSize = Pref(PrefInt::ShowWindowSize, 0) != 0;
    // An empty text leaves the caption unchanged unless the window size is shown.
    if (text.empty() && !(force && showSize) && titleUrl_.empty()) {
        // Nothing to name the window by.
        if (!showSize) return;
    }
    char caption[600];
    if (showSize)
        std::snprintf(caption, sizeof caption, "%.480s (%d:%d)", text.c_str(), width, height);
    else
        std::snprintf(caption, sizeof caption, "%.499s", text.c_str());
    MaskUrlPassword(caption, 5);
    if (frame_) SetWindowTextA(frame_, caption);
}

// States 1 and 2 only record the state and keep the stored rectangle; any other state stores the
// rectangle and sets state 0.
void DocumentWindow::SetPlacement(int state, int l, int t, int w, int h) {
    sizePending_ = true;
    // Compared with the old size before any update, so a real size change forces the caption to
    // show the new size.
    bool resized = w != width || h != height;
    if (state == 1 || state == 2) {
        showState = state;
    } else {
        showState = 0;
        left = l;
        top = t;
        width = w;
        height = h;
    }
    SetTitle(titleUrl_.c_str(), resized);
}

void DocumentWindow::SetPlacementXY(int l, int t) {
    // Unlike SetPlacement, this neither marks a size as pending nor touches the caption.
    left = l;
    top = t;
}

void DocumentWindow::ApplyPendingSize() {
    // Consumes the flag set by SetPlacement, so each placement resizes the list at most once.
    if (!sizePending_) return;
    sizePending_ = false;
    RECT client = {};
    GetClientRect(view_, &client);
    // The client size in layout units, rounded up (client + 1 at 100 %); the
    // scroll bars measure what is visible the same way.
    if (list_) list_->SetSize(view_math::LogicalSize(client.right, scale_), view_math::LogicalSize(client.bottom, scale_),
                              false);
}

void DocumentWindow::SetSpecialKind(int kind) {
    specialKind_ = kind;
    // A nonzero kind drops the bottom bar, and ShowBottomToolbar won't build a new one while the
    // kind stays nonzero.
    if (kind != 0 && bottomBar_) ShowBottomToolbar(false);
}

void DocumentWindow::ApplyDisplaySettings(bool scrollBars, bool bottomBar, bool windowBars, int scale) {
    // Scroll bars come first because SetScale subtracts the scroll bar width according to
    // showScrollBars_.
    SetShowScrollBars(scrollBars);
    const bool ownBars = specialKind_ != 6;
    if (ownBars) {
        ShowBottomToolbar(bottomBar);
        SetShowWindowToolbars(windowBars);
    }
    SetScale(scale);
    // Forced: the caption may have to show or drop the window's size even
    // though its text is the same.
    if (ownBars) SetTitle(titleUrl_.c_str(), true);
}

void DocumentWindow::CreateScriptObjects(bool on) {
    // Turning scripts on does nothing here; turning them off stops all scripts in the list and has
    // the host forget this window's number.
    if (on) return;
    if (list_) list_->StopAllScripts(0);
    if (ScriptHost* host = ScriptHost::Instance()) host->ForgetWindow(number_);
}

void DocumentWindow::SetCurrentUrl(const UrlHandle& url, int target) {
    currentUrl_ = url;
    currentTarget_ = target;
    // A new current URL always clears shownInFrame.
    shownInFrame = false;
    if (target >= 0) {
        // A non-negative target also tells the document which frame waits for this URL.
        if (Document* d = CurrentDocument()) d->SetFrameAwaitedUrl(target, url);
    }
}

void DocumentWindow::SetTargetUrl(const UrlHandle& url, int target) {
    // A negative target applies to the whole window; for a frame target with no document shown,
    // the URL is dropped.
    if (target < 0) {
        targetUrl_ = url;
    } else if (Document* d = CurrentDocument()) {
        d->SetFrameAwaitedUrl(target, url);
    }
}

UrlHandle DocumentWindow::GetUrlById(uint32_t id) {
    // The window's current URL is checked first, then the document's URLs; an empty handle means
    // no match.
    if (!currentUrl_.IsEmpty() && currentUrl_->GetId(true) == id) return currentUrl_;
    if (Document* d = CurrentDocument()) return d->GetUrlIfId(id, true);
    return UrlHandle();
}

std::string DocumentWindow::FieldText(int controlId) const {
    char text[64] = "";
    switch (controlId) {
        case kBarProgressText: return progressText_;
        case kBarShortProgress: return shortProgress_;
        case kBarBytesLoaded:
            // Needs a known, positive total; 64-bit math keeps the product from overflowing, so
            // 512 of 2048 gives "25%", capped at 100.
            if (bytesLoaded >= 0 && bytesTotal > 0)
                std::snprintf(text, sizeof text, "%d%%",
                              static_cast<int>(std::min<int64_t>(100, int64_t{bytesLoaded} * 100 / bytesTotal)));
            break;
        case kBarImages:
            // Shows for example "3/10", and only once some images are known.
            if (imagesTotal) std::snprintf(text, sizeof text, "%u/%u", imagesDone, imagesTotal);
            break;
        case kBarBytesReceived:
            if (bytesLoaded >= 0) std::snprintf(text, sizeof text, "%d", static_cast<int>(bytesLoaded));
            break;
        case kBarAnimationB:
            // Elapsed whole seconds since StartProgress, for example "12s", shown only while
            // progress is shown.
            if (progressShown_) std::snprintf(text, sizeof text, "%us", CoarseClockNow() - loadStartTime);
            break;
        default: break;
    }
    return text;
}

BarFigures DocumentWindow::Figures() const {
    BarFigures f;
    // Load figures are filled only while progress is shown; otherwise they keep BarFigures'
    // defaults.
    if (progressShown_) {
        f.bytesLoaded = bytesLoaded;
        f.contentLength = bytesTotal;
        f.secondsLoading = static_cast<int64_t>(CoarseClockNow() - loadStartTime);
        // The coarse clock moves once a second, late by up to a second.
        f.millisecondsLoading = static_cast<int64_t>(GetTickCount() - loadStartTicks);
        // Taken from the second animation counter, kept to the range 0 to 9.
        f.activityStep = animation_[1] % 10;
    }
    f.imagesDone = imagesDone;
    f.imagesFound = imagesTotal;
    // The starting level 10 set by StartProgress is reported as 0.
    f.securityLevel = securityLevel_ == 10 ? 0 : securityLevel_;
    f.documentMode = documentMode_;
    return f;
}

void DocumentWindow::StopLoading() {
    (void)StopWindowLoad(view_, false);
}

void DocumentWindow::OpenTypedAddress(const std::string& text) {
    (void)OpenTypedUrl(view_, text.c_str(), text.c_str(), true, 0);
}

void DocumentWindow::ShowHistoryEntry(int index) {
    // Moves this view to the given history index through the window list; nothing happens without
    // one.
    if (g_windowList) (void)g_windowList->GoToHistoryIndex(view_, index);
}
