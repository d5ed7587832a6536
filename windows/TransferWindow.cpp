/*
 * Keeps a window listing fetches being saved to files, with each entry's URL, times, byte counts
 * and cell texts shown as one row of a list view in a dialog panel inside an MDI child frame.
 * AddTransfer moves the fetch's target from the loading window to the download window's handler,
 * or the frame's own handler, and appends a row. UpdateTransferRows polls each record, writes the
 * file once a fetch ends whole, and redraws only changed rows plus the selected row's details.
 * Entries, window handles and the handler are file globals, so there is one transfer window at a
 * time, and closing it drops every entry.
 */
#include "windows/TransferWindow.h"

#include <algorithm>
#include <commctrl.h>
#include <cstdio>
#include <ctime>
#include <memory>
#include <shellapi.h>
#include <vector>
#include <windowsx.h>

#include "core/AppGlobals.h"
#include "core/DialogRuntime.h"
#include "core/InternalMessages.h"
#include "core/MessageBoxes.h"
#include "core/MessageHandler.h"
#include "core/PanelTexts.h"
#include "core/TextRoutines.h"
#include "core/WindowBase.h"
#include "net/UrlRecord.h"
#include "resources/CoreIds.h"
#include "resources/ToolbarIds.h"
#include "windows/WindowList.h"

namespace {

const char kClassName[] = "TRANSFER_WINDOW";
const char kPanelTemplate[] = "TRANSWIN_CLIENT";

// One transfer: the fetch of a URL into a file.
struct TransferEntry {
    UrlHandle url;
    // Seconds since the epoch; end stays 0 until the fetch is done, so until then the speed is
    // measured up to now.
    time_t start = 0, end = 0;
    // Bytes so far and expected length; total is 0 or less while the length is unknown.
    int32_t loaded = 0, total = 0;
    // Forced to kLoadFailed once the fetch ends without the file written.
    int state = -1;  // the record's load status as last read, 1 read as 2
    std::string file;
    bool done = false;
    // Done, and how it ended: the file written whole, or not written
    // (the fetch failed or was cancelled, or the file could not be made).
    bool saved = false, cancelled = false;
    // Bytes per second, recomputed only on a pass where something changed.
    float speed = 0;
    // Set by each UpdateStatus: whether done, loaded or state differs from the previous pass.
    bool changed = false;
    HICON icon = nullptr;
    // Start at -1 so the first UpdateStatus always counts as a change.
    int previousDone = -1, previousState = -1;
    int32_t previousLoaded = -1;
    // Name, a hidden column, progress, time left and speed; column 1 is never filled and stays
    // empty.
    std::string cells[5];

    // The entry owns its shell icon.
    ~TransferEntry() {
        if (icon) DestroyIcon(icon);
    }
};

// Row i of the list view is entry i: entries are only appended, and all are cleared together.
std::vector<std::unique_ptr<TransferEntry>> g_entries;
HWND g_window = nullptr, g_panel = nullptr, g_list = nullptr;
// The fetches' target while they are listed here is the download window,
// so that the window that started one is free again at once; without it
// (it could not be made) the transfer window hears them itself.
std::unique_ptr<MessageHandler> g_ownHandler;

// Looked up on every call, since the download window can open and close while transfers run; falls
// back to the frame's own handler and is null when neither exists.
MessageHandler* TransferHandler() {
    HWND download = g_windowList ? g_windowList->DownloadWindow() : nullptr;
    MessageHandler* handler = download ? g_windowList->GetMessageHandler(download) : nullptr;
    return handler ? handler : g_ownHandler.get();
}
bool g_registered = false;
// Compared by address to tell when the selection has moved to another entry.
TransferEntry* g_lastShown = nullptr;

// Returns an icon the caller must destroy, or null for an empty name or no answer from the shell.
HICON ShellIcon(const std::string& file) {
    if (file.empty()) return nullptr;
    SHFILEINFOA info{};
    if (!SHGetFileInfoA(file.c_str(), 0, &info, sizeof info, SHGFI_ICON)) return nullptr;
    return info.hIcon;
}

// Only the low 32 bits of the size; -1 when the file's attributes cannot be read.
int32_t FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return static_cast<int32_t>(data.nFileSizeLow);
}

// The data of a whole fetch into the user's file: written beside it first,
// then put in its place, so that the file never holds a part.
bool WriteWhole(TransferEntry& e) {
    // The part file sits beside the target with a .part suffix; on either failure it is deleted
    // and the user's file is left as it was.
    const std::string part = e.file + ".part";
    if (!e.url->SaveToFile(part.c_str())) {
        DeleteFileA(part.c_str());
        return false;
    }
    if (!MoveFileExA(part.c_str(), e.file.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(part.c_str());
        return false;
    }
    return true;
}

// Still on its way: loading or delivering.
bool Fetching(UrlRecord& record) {
    const int status = record.GetLoadStatus(true);
    return status == kLoadLoading || status == kLoadDelivering;
}

// Its data is all here to be written.
bool AtHand(UrlRecord& record) {
    // Loaded and stored somewhere along its chain, so the transfer need not start a new fetch.
    return record.GetLoadStatus(true) == kLoadLoaded && record.ChainEnd()->GetStorage() != kStoredNowhere;
}

void UpdateStatus(TransferEntry& e) {
    // Done entries keep their values; only the change check below runs for them, and it finds no
    // change.
    if (!e.done && !e.url.IsEmpty()) {
        const int here = e.url->GetLoadStatus(true);
        e.loaded = e.url->GetLoadedBytes();
        // A fetch the transfer started learns its length from the reply.
        if (e.total <= 0) e.total = e.url->GetContentLength();
        e.state = here == kLoadEmpty ? kLoadLoaded : here;
        // Any status other than loading or delivering ends the entry, whether the fetch succeeded
        // or not.
        e.done = here != kLoadLoading && here != kLoadDelivering;
        if (e.done) {
            e.end = time(nullptr);
            const int32_t length = e.url->GetContentLength();
            // A server's error page is not the document asked for.
            const int http = e.url->GetHttpStatus();
            // Whole means loaded, at least the announced length (or no length given) and an HTTP
            // status of 0 or 2xx; a 404 whose body loaded in full is not written.
            const bool whole = here == kLoadLoaded && (length <= 0 || e.loaded >= length) &&
                               (http == 0 || (http >= 200 && http < 300));
            // A cancelled fetch is never written, and WriteWhole runs only when every other test
            // passes.
            e.saved = !e.cancelled && whole && WriteWhole(e);
            if (e.saved) {
                // The count shown becomes the written file's size, 0 if it cannot be read.
                e.loaded = std::max<int32_t>(FileSize(e.file), 0);
            } else {
                e.state = kLoadFailed;
                // Cancels end silently; any other unsaved end tells the user once, since a done
                // entry is not checked again.
                if (!e.cancelled && g_messageBoxes)
                    g_messageBoxes->ShowError(g_window, IDS_TRANSFER_NOT_SAVED, nullptr, e.file.c_str());
            }
            // The fetch no longer needs us.
            if (MessageHandler* handler = TransferHandler()) e.url->RemoveTargetKeepLoad(handler);
        }
    }
    // The speed is recomputed only on a change, so a finished row's speed stays as it was at its
    // end.
    e.changed = static_cast<int>(e.done) != e.previousDone || e.loaded != e.previousLoaded ||
                e.state != e.previousState;
    if (e.changed) {
        e.previousDone = e.done;
        e.previousLoaded = e.loaded;
        e.previousState = e.state;
        time_t elapsed = (e.end ? e.end : time(nullptr)) - e.start;
        // Elapsed time under 2 seconds counts as 1, so the division never takes zero; e.g. 30 000
        // bytes after 0 s gives 30 000 bytes per second.
        if (elapsed < 2) elapsed = 1;
        e.speed = static_cast<float>(e.loaded) / static_cast<float>(elapsed);
    }
}

void ComposeCells(TransferEntry& e) {
    char text[64];
    e.cells[0] = LastPathComponent(e.file.c_str());
    int32_t total = e.total;
    // A total smaller than what has arrived is treated as unknown.
    if (total < e.loaded) total = 0;
    std::snprintf(text, sizeof text, "%.1f kB/s", e.speed / 1024.0);
    e.cells[4] = text;
    // Four cases in order: ended unsaved, running with unknown length, done (or length 0), running
    // with a known length.
    if (e.done && !e.saved) {
        e.cells[2] = e.cancelled ? "Cancelled" : "Failed";
        e.cells[3] = "None";
    } else if (total <= 0 && !e.done) {
        e.cells[3] = "?";
        e.cells[2] = FormatSizeText(e.loaded, false);
    } else if (e.done || total == 0) {
        e.cells[2] = "Done";
        e.cells[3] = "None";
    } else {
        // The 64-bit product keeps the percentage from overflowing: 3 000 000 of 6 000 000 bytes
        // gives 50%.
        std::snprintf(text, sizeof text, " %i%%", static_cast<int>(int64_t{e.loaded} * 100 / total));
        e.cells[2] = text;
        // Before the first bytes there is no speed to tell the time by.
        e.cells[3] = e.speed > 0 ? FormatTimeSpan(static_cast<int64_t>((total - e.loaded) / e.speed)) : "?";
    }
}

// Index of the first selected row, or -1 when none is selected or there is no list.
int CurrentRow() {
    return g_list ? static_cast<int>(
                        SendMessageA(g_list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED))
                  : -1;
}

// The list view keeps its own copy of the text, so a temporary string is enough.
void SetCell(int row, int column, const std::string& text) {
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = const_cast<char*>(text.c_str());
    SendMessageA(g_list, LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// Inserts only the name; the other cells come from the next UpdateTransferRows.
void AddRow(int row) {
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    std::string name = LastPathComponent(g_entries[static_cast<size_t>(row)]->file.c_str());
    item.pszText = const_cast<char*>(name.c_str());
    SendMessageA(g_list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

// The done count is refreshed every call; the other fields only when whole is set.
void ShowDetails(TransferEntry& e, bool whole) {
    SetDlgItemTextA(g_panel, IDC_TRANSFER_DONE, FormatSizeText(e.loaded, true).c_str());
    if (!whole) return;
    SetDlgItemTextA(g_panel, IDC_TRANSFER_FILE, e.file.c_str());
    SetDlgItemTextA(g_panel, IDC_TRANSFER_SOURCE, e.url.IsEmpty() ? "" : e.url.GetName());
    SetDlgItemTextA(g_panel, IDC_TRANSFER_SIZE,
                    e.total > 0 ? FormatSizeText(e.total, true).c_str() : "Unknown");
    // Falls back to the application icon when the entry has none.
    SendDlgItemMessageA(g_panel, IDC_TRANSFER_ICON, STM_SETICON,
                        reinterpret_cast<WPARAM>(e.icon ? e.icon : LoadIcon(nullptr, IDI_APPLICATION)), 0);
}

void ShowContextMenu(int x, int y) {
    const int row = CurrentRow();
    // No menu without a valid selected row.
    if (row < 0 || row >= static_cast<int>(g_entries.size())) return;
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    char label[64] = "";
    LoadStringResource(CMD_CANCEL_DOWNLOAD, label, sizeof label);
    // Cancel is greyed for a finished row.
    AppendMenuA(menu, MF_STRING | (g_entries[static_cast<size_t>(row)]->done ? MF_GRAYED : 0),
                CMD_CANCEL_DOWNLOAD, label);
    // TPM_RETURNCMD hands the choice back here instead of posting a command to the panel.
    const int chosen = TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, g_panel, nullptr);
    DestroyMenu(menu);
    if (chosen == CMD_CANCEL_DOWNLOAD) {
        CancelTransfer(row);
        UpdateTransferRows(-1);
    }
}

class TransferPanel : public DialogBase {
public:
    TransferPanel() : DialogBase(0) {}

protected:
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        LRESULT result;
        // The shared dialog front handler may consume the message before the switch sees it.
        if (DialogProcFront(Handle(), message, wParam, lParam, PanelClient, 0, &result)) return result;
        switch (message) {
            case WM_INITDIALOG:
                return TRUE;
            case WM_SIZE:
                Layout(LOWORD(lParam), HIWORD(lParam));
                return TRUE;
            case WM_CONTEXTMENU:
                // Ends the list view's own mouse mode before the menu takes over.
                SendMessageA(g_list, WM_CANCELMODE, 0, 0);
                ShowContextMenu(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
                return TRUE;
            case WM_NOTIFY: {
                const auto* note = reinterpret_cast<const NMHDR*>(lParam);
                // Only notes from the list are handled.
                if (note->idFrom != IDC_TRANSFER_LIST) return FALSE;
                if (note->code == NM_RCLICK) {
                    POINT p;
                    GetCursorPos(&p);
                    ShowContextMenu(p.x, p.y);
                } else if (note->code == LVN_ITEMCHANGED) {
                    // Refreshing the newly selected row also shows its full details.
                    UpdateTransferRows(CurrentRow());
                }
                return TRUE;
            }
            case WM_COMMAND:
                if (LOWORD(wParam) == IDC_TRANSFER_MENU) {
                    RECT r;
                    GetWindowRect(GetDlgItem(Handle(), IDC_TRANSFER_MENU), &r);
                    // The menu drops at the button's corner, 16 pixels in.
                    ShowContextMenu(r.left + 16, r.top + 16);
                    return TRUE;
                }
                if (LOWORD(wParam) == CMD_CANCEL_DOWNLOAD) {
                    CancelTransfer(CurrentRow());
                    UpdateTransferRows(-1);
                    return TRUE;
                }
                return FALSE;
            case WM_NCDESTROY:
                UnregisterModelessDialog(Handle());
                // Clears the global only while it still names this panel.
                if (g_panel == Handle()) g_panel = nullptr;
                return FALSE;
            default:
                return FALSE;
        }
    }
    // The panel object owns itself and goes with its window.
    void OnFinalMessage() override { delete this; }

private:
    // The list takes the room above the details, whose fields reach the
    // right edge.
    void Layout(int width, int height) {
        // Four detail rows of 20 pixels plus 8, and the list keeps at least 40 pixels; e.g. a
        // panel 250 high puts the details at 162.
        const int row = 20, details = 4 * row + 8;
        const int top = std::max(height - details, 40);
        MoveWindow(GetDlgItem(Handle(), IDC_TRANSFER_LIST), 2, 2, std::max(width - 4, 10), top - 6, TRUE);
        MoveWindow(GetDlgItem(Handle(), IDC_TRANSFER_ICON), 6, top, 32, 32, TRUE);
        MoveWindow(GetDlgItem(Handle(), IDC_TRANSFER_MENU), 6, top + 3 * row, 32, row - 2, TRUE);
        const int labels[] = {IDC_TRANSFER_SOURCE_LABEL, IDC_TRANSFER_FILE_LABEL, IDC_TRANSFER_SIZE_LABEL,
                              IDC_TRANSFER_DONE_LABEL};
        const int fields[] = {IDC_TRANSFER_SOURCE, IDC_TRANSFER_FILE, IDC_TRANSFER_SIZE, IDC_TRANSFER_DONE};
        for (int i = 0; i < 4; ++i) {
            MoveWindow(GetDlgItem(Handle(), labels[i]), 46, top + i * row + 2, 80, row - 4, TRUE);
            MoveWindow(GetDlgItem(Handle(), fields[i]), 130, top + i * row + 2, std::max(width - 134, 10),
                       row - 4, TRUE);
        }
    }
};

class TransferFrame : public WindowBase {
protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        LRESULT result = 0;
        if (WindowProcFront(Handle(), message, wParam, lParam, 0, &result)) return result;
        switch (message) {
            case WM_SIZE:
                if (wParam != SIZE_MINIMIZED)
                    LayoutChildPanels(Handle(), message, SIZE_RESTORED, LOWORD(lParam), HIWORD(lParam),
                                      false);
                break;
            case WM_GETMINMAXINFO:
                reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize.x = 200;
                break;
            case WM_DESTROY:
                OnDestroy();
                break;
            default:
                // Internal messages below the registered-message range go to the frame's own
                // handler, the fetches' target when there is no download window.
                if (message >= kFirstInternalMessage && message < 0xC000 && g_ownHandler) {
                    g_ownHandler->Dispatch(message, static_cast<uint32_t>(wParam),
                                           static_cast<uint32_t>(lParam));
                    return 0;
                }
                break;
        }
        return DefaultHandling(message, wParam, lParam);
    }
    LRESULT DefaultHandling(UINT message, WPARAM wParam, LPARAM lParam) override {
        // An MDI child defaults through DefMDIChildProc, not DefWindowProc.
        return DefMDIChildProcA(Handle(), message, wParam, lParam);
    }
    void OnFinalMessage() override { delete this; }

private:
    // Closing the window ends what it lists: an unfinished fetch is
    // stopped (its file is not written), and every row is forgotten.
    void OnDestroy() {
        MessageHandler* handler = TransferHandler();
        for (auto& e : g_entries) {
            // Done entries already let go of the handler in UpdateStatus, so only unfinished ones
            // are detached.
            if (!e->done && handler && !e->url.IsEmpty()) e->url->RemoveTarget(handler);
        }
        // Dropping the entries destroys their icons.
        g_entries.clear();
        // Would otherwise point at a destroyed entry.
        g_lastShown = nullptr;
        g_ownHandler.reset();
        g_window = nullptr;
        g_list = nullptr;
        // The download window closes with this one.
        if (g_windowList) g_windowList->CloseDownloadWindow();
    }
};

}  // namespace

bool RegisterTransferWindowClass(HINSTANCE instance) {
    // Registers only once per process.
    if (g_registered) return true;
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.hInstance = instance;
    wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kClassName;
    g_registered = WindowBase::RegisterWindowClass(wc) != 0;
    return g_registered;
}

HWND TransferWindow() {
    return g_window;
}

bool OpenTransferWindow() {
    if (g_window && IsWindow(g_window)) return true;
    HINSTANCE instance = g_instance ? g_instance : GetModuleHandleA(nullptr);
    if (!RegisterTransferWindowClass(instance) || !g_mdiClient) return false;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
    // The list view class must be registered before the panel template creates its list.
    InitCommonControlsEx(&controls);
    auto* frame = new TransferFrame();
    MDICREATESTRUCTA create{};
    create.szClass = kClassName;
    create.szTitle = "Transfer Window";
    create.hOwner = instance;
    create.x = 10;
    create.y = 10;
    create.cx = 500;
    create.cy = 250;
    create.style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
    create.lParam = reinterpret_cast<LPARAM>(frame);
    g_window =
        reinterpret_cast<HWND>(SendMessageA(g_mdiClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)));
    if (!g_window) {
        // The frame object never got a window to delete it, so it is freed here.
        delete frame;
        ShowStringMessage(GetActiveWindow(), IDS_CANNOT_CREATE_WINDOW, nullptr, MB_ICONINFORMATION);
        return false;
    }
    // Bound to the new window, whose default branch dispatches to it.
    g_ownHandler = std::make_unique<MessageHandler>(g_window);
    auto* panel = new TransferPanel();
    g_panel = panel->CreatePanel(kPanelTemplate, g_window, PanelClient);
    if (!g_panel || !RegisterModelessDialog(g_panel)) {
        // A panel that got a window deletes itself on its final message, so only one without a
        // window is freed here.
        if (!g_panel) delete panel;
        ShowStringMessage(g_window, IDS_CANNOT_CREATE_DIALOG, kPanelTemplate, MB_ICONHAND);
        // Destroying the frame runs OnDestroy, which resets the globals.
        DestroyWindow(g_window);
        return false;
    }
    g_list = GetDlgItem(g_panel, IDC_TRANSFER_LIST);
    SendMessageA(g_list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT);
    // Column 1 has no title and no width, so its cell is hidden.
    const struct {
        const char* title;
        int width;
    } columns[] = {{"Name", 150}, {"", 0}, {"Progress", 80}, {"Time left", 80}, {"Speed", 90}};
    for (int i = 0; i < 5; ++i) {
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.pszText = const_cast<char*>(columns[i].title);
        column.cx = columns[i].width;
        column.iSubItem = i;
        SendMessageA(g_list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
    RECT r;
    GetClientRect(g_window, &r);
    // Lays out the panel once by hand, as if the frame had been sized.
    LayoutChildPanels(g_window, WM_SIZE, SIZE_RESTORED, r.right, r.bottom, false);
    // Opens the download window, whose handler then becomes the fetches' target.
    if (g_windowList && !g_windowList->DownloadWindow()) g_windowList->OpenDownloadWindow();
    return true;
}

void AddTransfer(const UrlHandle& url, HWND loadingWindow, const std::string& fileName) {
    MessageHandler* handler = TransferHandler();
    // Nothing is listed without a name, a URL, an open window and a handler.
    if (fileName.empty() || url.IsEmpty() || !g_window || !handler) return;
    auto e = std::make_unique<TransferEntry>();
    e->url = url;
    e->start = time(nullptr);
    e->file = fileName;
    // May be 0 or less when not yet known; UpdateStatus fills it in later.
    e->total = url->GetContentLength();
    e->icon = ShellIcon(fileName);
    // The fetch reports to us from now on; the window that started it is
    // free again.
    MessageHandler* old = g_windowList ? g_windowList->GetMessageHandler(loadingWindow) : nullptr;
    if (old) {
        url->ReplaceTarget(old, handler);
    } else if (!Fetching(*url.Record()) && !AtHand(*url.Record())) {
        // Nobody fetches it yet (a link saved): the transfer starts it.
        (void)url->StartLoad(handler, UrlHandle(), false, false);
    }
    // The loading window is put back to idle whether or not it had a handler.
    if (g_windowList && loadingWindow) {
        g_windowList->ResetProgress(loadingWindow);
        g_windowList->SetLoadState(loadingWindow, kWindowIdle);
        g_windowList->SetLoadFlagA(loadingWindow, false);
        g_windowList->SetStateByte(loadingWindow, 255);
    }
    g_entries.push_back(std::move(e));
    AddRow(static_cast<int>(g_entries.size()) - 1);
    LVITEMA chosen{};
    chosen.stateMask = chosen.state = LVIS_SELECTED | LVIS_FOCUSED;
    // Selects the new row, then refreshes it in full with its details.
    SendMessageA(g_list, LVM_SETITEMSTATE, g_entries.size() - 1, reinterpret_cast<LPARAM>(&chosen));
    UpdateTransferRows(static_cast<int>(g_entries.size()) - 1);
}

void UpdateTransferRows(int row) {
    if (!g_window || !g_list) return;
    const int count = static_cast<int>(g_entries.size());
    for (int i = 0; i < count; ++i) {
        // -1 visits every row; a row number visits only that row.
        if (row != -1 && i != row) continue;
        TransferEntry& e = *g_entries[static_cast<size_t>(i)];
        const bool wasDone = e.done;
        UpdateStatus(e);
        // Once an entry ends, its icon is taken again from the written file, or cleared when
        // nothing was written.
        if (e.done && !wasDone) {
            if (e.icon) DestroyIcon(e.icon);
            e.icon = e.saved ? ShellIcon(e.file) : nullptr;
        }
        // A row asked for by number is redrawn even without a change.
        if (e.changed || row != -1) {
            ComposeCells(e);
            for (int c = 0; c < 5; ++c) SetCell(i, c, e.cells[c]);
        }
    }
    const int current = CurrentRow();
    if (current < 0 || current >= count) return;
    TransferEntry* e = g_entries[static_cast<size_t>(current)].get();
    const bool another = e != g_lastShown;
    // Details refresh on a forced update, a change of the shown entry or another selection; only a
    // change of the same entry refreshes just its done count.
    if (row != -1 || e->changed || another) ShowDetails(*e, another || row != -1);
    g_lastShown = e;
}

bool CancelTransfer(int row) {
    if (row < 0 || row >= static_cast<int>(g_entries.size())) return false;
    TransferEntry& e = *g_entries[static_cast<size_t>(row)];
    // Nothing to cancel once done, without a URL or without a target.
    if (e.done || e.url.IsEmpty() || !e.url->FirstTarget()) return false;
    e.cancelled = true;
    // The next UpdateStatus sees the fetch ended and, with cancelled set, writes nothing and shows
    // no error.
    e.url->RemoveTarget(e.url->FirstTarget());
    return true;
}

void CloseTransferWindow() {
    // An MDI child is destroyed through the client, which runs OnDestroy.
    if (g_window && IsWindow(g_window))
        SendMessageA(g_mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(g_window), 0);
}

// Columns 0 to 4 only; a row or column out of range gives an empty string.
std::string TransferCell(int row, int column) {
    if (row < 0 || row >= static_cast<int>(g_entries.size()) || column < 0 || column > 4)
        return std::string();
    char text[260] = "";
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = text;
    // Cell text longer than 259 characters comes back cut.
    item.cchTextMax = sizeof text;
    if (g_list)
        SendMessageA(g_list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
}

int TransferCount() {
    return static_cast<int>(g_entries.size());
}
