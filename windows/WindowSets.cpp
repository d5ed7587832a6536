/*
 * Saves the document windows as a window-set file and makes them again from one. Saving walks the
 * window list and turns each window into a record through RecordOf and EntryOf. It writes the
 * records to a name ending in .new and then moves that file over the set. Restoring reads the file
 * through ReadSet, which falls back to the text form, and creates one window per record before
 * ApplyRecord fills each of them. It then queues a delayed start message to each window, which
 * later leads to OpenStartupDocuments and RestoreHistoryPosition. g_store passes the session
 * keeper's save and restore calls to these functions.
 */
#include "windows/WindowSets.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/AppGlobals.h"
#include "core/CommandLine.h"
#include "core/DelayedMessageQueue.h"
#include "core/InternalMessages.h"
#include "core/MessageBoxes.h"
#include "core/Preferences.h"
#include "core/Session.h"
#include "documents/Document.h"
#include "documents/DocumentList.h"
#include "net/UrlNames.h"
#include "net/UrlRecord.h"
#include "net/UrlRegistry.h"
#include "net/UrlSchemeParts.h"
#include "resources/WindowStringIds.h"
#include "windows/DocumentFrame.h"
#include "windows/OpenUrl.h"
#include "windows/WindowCommands.h"
#include "windows/WindowList.h"
#include "windows/WindowSetFile.h"

namespace {

constexpr int kShowMinimised = 1;
constexpr int kShowMaximised = 2;
// This is the delay, in milliseconds, before each window gets its start message.
constexpr DWORD kStartDelayMs = 500;
// Address-box texts longer than this are not taken as a title.
constexpr LRESULT kMaxComboTitle = 4096;

// Only these two schemes carry a request method, so only their posted bodies are saved and
// restored.
bool IsHttp(const UrlHandle& url) {
    return url->GetScheme() == kSchemeHttp || url->GetScheme() == kSchemeHttps;
}

// Returns the text of one item in the bottom bar's address combo, or an empty string when the bar,
// combo or item is missing or the text is too long. The length is asked for first so the buffer
// holds the text plus its terminator. The result is then cut back to the length actually copied.
std::string ComboText(HWND bar, int position) {
    HWND combo = bar ? GetDlgItem(bar, kBarAddressCombo) : nullptr;
    if (!combo || position < 0) return {};
    LRESULT n = SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(position), 0);
    if (n == CB_ERR || n >= kMaxComboTitle) return {};
    std::string text(static_cast<size_t>(n) + 1, '\0');
    LRESULT got =
        SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(got == CB_ERR ? 0 : static_cast<size_t>(got));
    return text;
}

// A history place without a document or an address gives an entry with an empty url. A document
// without a title falls back to the combo item at comboPosition.
WindowSetEntry EntryOf(const HistoryEntry& entry, HWND bar, int comboPosition) {
    WindowSetEntry e;
    Document* d = entry.document;
    UrlHandle url = d ? d->GetUrl() : UrlHandle();
    const char* name = url.IsEmpty() ? nullptr : url.GetName();
    if (!name || !*name) return e;
    e.url = name;
    if (IsHttp(url)) {
        if (HttpPart* http = url->GetHttpPart(); http && http->method == kMethodPost) {
            e.posted = true;
            e.postData = http->body;
        }
    }
    e.kind = d->GetKind();
    const char* title = d->GetTitle();
    e.title = title && *title ? title : ComboText(bar, comboPosition);
    return e;
}

// rcNormalPosition is the restored place, so a minimised or maximised window keeps the size it
// returns to. Each coordinate and size keeps only its low 16 bits.
WindowSetRecord RecordOf(DocumentWindow& w) {
    WindowSetRecord r;
    r.number = static_cast<uint32_t>(w.Number());
    r.showScrollBars = w.ShowScrollBars();
    r.showWindowToolbars = w.ShowWindowToolbars();
    r.showAllGroups = static_cast<uint8_t>(w.showAllGroups);
    r.showAllMessages = static_cast<uint8_t>(w.showAllMessages);
    r.showThreads = static_cast<uint8_t>(w.showThreads);
    r.newsSort = static_cast<uint8_t>(w.newsSort);
    r.specialKind = static_cast<uint8_t>(w.SpecialKind());
    for (int i = 0; i < 4; ++i) r.links[i] = static_cast<uint32_t>(w.links[i]);
    WINDOWPLACEMENT place{};
    place.length = sizeof place;
    if (GetWindowPlacement(w.Frame(), &place)) {
        const RECT& rc = place.rcNormalPosition;
        r.left = static_cast<uint16_t>(rc.left);
        r.top = static_cast<uint16_t>(rc.top);
        r.width = static_cast<uint16_t>(rc.right - rc.left);
        r.height = static_cast<uint16_t>(rc.bottom - rc.top);
    }
    r.showState = IsIconic(w.Frame()) ? kShowMinimised : IsZoomed(w.Frame()) ? kShowMaximised : 0;
    // Flag A gives bit 0 and flag B gives bit 1, so A alone makes 1 and both make 3.
    r.imageMode = static_cast<uint8_t>((w.ImageFlagA() ? 1 : 0) + (w.ImageFlagB() ? 2 : 0));
    r.bottomToolbar = w.BottomToolbar() && IsWindowVisible(w.BottomToolbar());
    r.scale = static_cast<uint16_t>(w.Scale());
    r.documentMode = static_cast<uint8_t>(w.DocumentMode());
    // scriptOpener travels in the record's reserved word, and ApplyRecord puts it back.
    r.reservedWord = static_cast<uint32_t>(w.scriptOpener);
    r.homeUrl = w.homeUrl;
    if (DocumentList* list = w.List()) {
        // index starts at 1 so that GetCount() - index reverses the order: with 5 entries, the
        // first history node reads combo item 4 and the last node reads item 0.
        int index = 1;
        for (ListNode* n = list->FirstEntry(); n; n = n->Next(), ++index)
            r.history.push_back(
                EntryOf(*static_cast<HistoryEntry*>(n), w.BottomToolbar(), list->GetCount() - index));
        r.historyPosition = static_cast<uint16_t>(list->GetCurrentIndex());
    }
    return r;
}

// Casting back to int16_t restores negative places, so 0xFFF8 becomes -8. A zero width or height
// leaves the frame where it was made. A maximised record is only placed here; ApplyRecord's result
// leads to the maximising.
void PlaceFrame(HWND frame, const WindowSetRecord& r) {
    // Places partly outside the client area were kept as 16-bit values.
    int left = static_cast<int16_t>(r.left), top = static_cast<int16_t>(r.top);
    int width = r.width, height = r.height;
    if (width <= 0 || height <= 0) return;
    if (r.showState == kShowMinimised) {
        SetWindowPos(frame, nullptr, left, top, width, height, 0);
        ShowWindow(frame, SW_MINIMIZE);
    } else if (r.showState == kShowMaximised) {
        SetWindowPos(frame, nullptr, left, top, width, height, 0);
    } else {
        SetWindowPos(frame, nullptr, left, top, width, height, SWP_SHOWWINDOW);
    }
}

// Addresses are looked up in the registry together with their fragment, and entries the registry
// cannot give are skipped. An empty title is passed as null.
void AddHistory(DocumentWindow& w, const WindowSetRecord& r) {
    DocumentList* list = w.List();
    UrlRegistry* registry = UrlRegistry::Instance();
    if (!list || !registry) return;
    for (const WindowSetEntry& e : r.history) {
        if (e.url.empty()) continue;
        UrlHandle url = registry->FindWithFragment(e.url.c_str());
        if (url.IsEmpty()) continue;
        if (e.posted && IsHttp(url)) {
            url->SetHttpMethod(kMethodPost);
            // Kept, not sent: a restored answer is posted again only when
            // the user reloads it and agrees.
            url->SetPostData(e.postData.c_str(), false);
        }
        (void)list->AddDocumentOfKind(url, e.kind, e.title.empty() ? nullptr : e.title.c_str());
    }
}

// Fills a window made for the record; true when it is to be maximised.
bool ApplyRecord(HWND view, const WindowSetRecord& r, bool withHistory) {
    DocumentWindow* w = g_windowList->FindWindowById(view);
    if (!w) return false;
    // A number of 0 keeps the number the new window already has.
    if (r.number) w->SetNumber(static_cast<int>(r.number));
    w->SetShowScrollBars(r.showScrollBars);
    w->SetShowWindowToolbars(r.showWindowToolbars);
    w->showAllGroups = r.showAllGroups;
    w->showAllMessages = r.showAllMessages;
    w->showThreads = r.showThreads;
    w->newsSort = r.newsSort;
    w->SetSpecialKind(r.specialKind);
    for (int i = 0; i < 4; ++i) w->links[i] = static_cast<int>(r.links[i]);
    PlaceFrame(w->Frame(), r);
    // The stored mode maps onto 1 to 3: 0 gives 1, 1 gives 2, and 2 or 3 give 3, since showAll
    // also sets shown.
    bool showAll = r.imageMode >= 2;
    bool shown = (r.imageMode & 1) || showAll;
    w->SetImageMode(1 + (shown ? 1 : 0) + (showAll ? 1 : 0));
    w->SetScale(r.scale);
    w->ShowBottomToolbar(r.bottomToolbar);
    w->SetDocumentMode(r.documentMode ? 1 : 0);
    w->scriptOpener = static_cast<int>(r.reservedWord);
    g_windowList->SetWindowHomeUrl(view, r.homeUrl.c_str());
    if (withHistory) AddHistory(*w, r);
    // The count and position are kept even when the history is left out, for
    // RestoreHistoryPosition to use later.
    w->historyCount = static_cast<int32_t>(r.history.size());
    w->historyPosition = r.historyPosition;
    return r.showState == kShowMaximised;
}

// Returns 0 when there are no preferences, and 0 means the history is restored.
int StartupType() {
    return g_preferences ? g_preferences->Get(PrefInt::StartupType) : 0;
}

// Puts the main frame, which is the MDI client's parent, at the placement saved in the
// preferences.
void ApplyFramePlacement() {
    HWND frame = g_mdiClient ? GetParent(g_mdiClient) : nullptr;
    if (!frame || !g_preferences) return;
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    int show = SW_SHOWNORMAL;
    g_preferences->ReadWindowPlacement(&placement.rcNormalPosition, &show, false);
    placement.showCmd = static_cast<UINT>(show);
    SetWindowPlacement(frame, &placement);
    UpdateWindow(frame);
}

// Only a file whose first field is not a known version is read again as text; a damaged record
// file is not. Any failure after the file has opened shows the corrupt-set message, but a name
// that cannot be opened just returns false.
bool ReadSet(const char* name, std::vector<WindowSetRecord>* windows) {
    FILE* file = name && *name ? fopen(name, "rb") : nullptr;
    if (!file) return false;
    WindowSetReadResult result = ReadWindowSet(file, windows);
    if (result == WindowSetReadResult::kNotRecordFile) {
        rewind(file);
        if (ReadWindowSetText(file, windows)) result = WindowSetReadResult::kRead;
    }
    fclose(file);
    if (result != WindowSetReadResult::kRead && g_messageBoxes)
        g_messageBoxes->ShowError(nullptr, IDS_WINDOW_SET_CORRUPT, nullptr, nullptr);
    return result == WindowSetReadResult::kRead;
}

// Restoring through the keeper counts as start-up, and saving through it leaves the interface
// settings unchanged.
class WindowSetStore : public WindowSetKeeper {
public:
    void RestoreWindowSet(const char* file) override { RestoreWindowSetFile(file, true); }
    void SaveWindowSet(const char* file) override { (void)SaveWindowSetFile(file, false); }
};
WindowSetStore g_store;

}  // namespace

// A name passed in takes precedence over the preference, and the download window is left out of
// the set.
int SaveWindowSetFile(const char* name, bool uiSettings) {
    if (!g_windowList) return 0;
    std::string path = name && *name ? name : "";
    if (path.empty() && g_preferences && g_preferences->Get(PrefText::WindowsStorageFile))
        path = g_preferences->Get(PrefText::WindowsStorageFile);
    if (path.empty()) return 0;
    std::vector<WindowSetRecord> windows;
    HWND download = g_windowList->DownloadWindow();
    for (HWND view = g_windowList->NextWindowId(true); view; view = g_windowList->NextWindowId(false)) {
        if (view == download) continue;
        if (DocumentWindow* w = g_windowList->FindWindowById(view)) windows.push_back(RecordOf(*w));
    }
    // The old set stays until the new one is written whole.
    std::string fresh = path + ".new";
    FILE* file = fopen(fresh.c_str(), "wb");
    if (!file) return 0;
    bool written = WriteWindowSet(file, windows);
    // The result of fclose counts, because buffered bytes are written out at close. Any failure
    // deletes the .new file and leaves the old set in place.
    written = fclose(file) == 0 && written;
    if (!written || !MoveFileExA(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(fresh.c_str());
        return 0;
    }
    if (g_preferences) {
        // Only a name passed by the caller is stored, and only after the move has succeeded.
        if (name && *name) g_preferences->Set(PrefText::WindowsStorageFile, name);
        HWND frame = g_mdiClient ? GetParent(g_mdiClient) : nullptr;
        if (uiSettings && frame) {
            // What the menu chose for this run becomes the setting.
            g_preferences->Set(PrefInt::ShowMenu, GetMenu(frame) ? 1 : 0);
            for (PrefInt bar : {PrefInt::StatusLine, PrefInt::ToolbarType, PrefInt::ButtonType,
                                PrefInt::ButtonBorder, PrefInt::ButtonColor})
                g_preferences->Set(bar, g_preferences->Get(bar));
        }
    }
    return 1;
}

void RestoreWindowSetFile(const char* name, bool atStartup) {
    std::vector<WindowSetRecord> windows;
    if (g_windowList && ReadSet(name, &windows)) {
        std::vector<HWND> views;
        // Every window is made before any record is applied. If a window cannot be made, fewer
        // views exist and the records beyond them are ignored.
        for (size_t i = 0; i < windows.size(); ++i) {
            HWND view = CreateDocumentWindow(true, false, true);
            if (!view) break;
            views.push_back(view);
        }
        // History is added whenever this is not start-up, and at start-up only when the type is 0.
        const bool withHistory = !atStartup || StartupType() == 0;
        HWND maximise = nullptr;
        for (size_t i = 0; i < views.size(); ++i) {
            // When several records were maximised, the last one of them is maximised.
            if (ApplyRecord(views[i], windows[i], withHistory))
                if (DocumentWindow* w = g_windowList->FindWindowById(views[i])) maximise = w->Frame();
        }
        if (maximise && g_mdiClient)
            SendMessageA(g_mdiClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(maximise), 0);
    }
    // These steps run even when reading failed. At start-up the frame takes its saved place, and
    // the start message goes to every window the list holds, not only to the restored ones.
    if (atStartup) ApplyFramePlacement();
    const int type = StartupType();
    if (atStartup && type != 0 && type != 1) return;
    if (!g_delayedMessages || !g_windowList) return;
    for (HWND view = g_windowList->NextWindowId(true); view; view = g_windowList->NextWindowId(false))
        g_delayedMessages->Add(view, kMsgOpenStartUrls, static_cast<WPARAM>(atStartup ? type : 0), 0,
                               kStartDelayMs);
}

void OpenStartupDocuments(HWND view, int mode) {
    // Command-line addresses take precedence over every mode.
    if (!StartUrls.empty()) {
        OpenStartUrls(view);
        return;
    }
    if (!g_windowList) return;
    DocumentWindow* w = g_windowList->FindWindowById(view);
    if (mode == 0) {
        if (w) RestoreHistoryPosition(view);
    } else if (mode == 1) {
        (void)GoHome(view, true, false);
    } else if (mode == 2) {
        int tile = 0;
        HWND fresh = g_windowList->OpenNewWindow(&tile);
        DocumentWindow* made = fresh ? g_windowList->FindWindowById(fresh) : nullptr;
        if (!made) return;
        if (g_mdiClient)
            SendMessageA(g_mdiClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(made->Frame()), 0);
        (void)GoHome(fresh, true, false);
    }
}

bool OpenIfWindowSetFile(const char* path) {
    const size_t n = path ? std::strlen(path) : 0;
    // n <= 4 rejects a bare ".win"; for "set.WIN" the last four characters match in any case.
    if (n <= 4 || lstrcmpiA(path + n - 4, ".win") != 0) return false;
    if (g_windowList) g_windowList->MinimizeAllExcept(nullptr, 0);
    RestoreWindowSetFile(path, false);
    return true;
}

// Position 3 of 5 goes to entry 3, while position 7 of 5, or a negative position, goes to entry 5,
// the last one.
void RestoreHistoryPosition(HWND view) {
    DocumentWindow* w = g_windowList ? g_windowList->FindWindowById(view) : nullptr;
    if (!w) return;
    const int position = w->historyPosition, count = w->historyCount;
    (void)g_windowList->GoToHistoryIndex(view, position >= 0 && position < count ? position : count);
}

void InstallWindowSetKeeper() {
    SetWindowSetKeeper(&g_store);
}

void RemoveWindowSetKeeper() {
    SetWindowSetKeeper(nullptr);
}
