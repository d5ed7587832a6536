/*
 * Manages one modeless progress window that any number of callers share, plus two modal prompts.
 * Each OpenProgressDialog call appends a ProgressEntry to g_progressList holding the window, a bar
 * value, a cancel flag and the bar style. The ProgressDialog functions look up the first entry for
 * a window and read or change it. SetBarState then repaints, and DrawBar paints the bar from the
 * entry it finds. The prompts run modally and end with 1 for OK and 2 for Cancel.
 */
#include "core/ProgressDialog.h"

#include <algorithm>
#include <string>

#include "core/AppGlobals.h"
#include "core/DialogRuntime.h"
#include "core/MessageBoxes.h"
#include "core/Preferences.h"
#include "core/WindowBase.h"
#include "resources/CoreIds.h"

// Null until it is set; while it is null, OpenProgressDialog answers null and every lookup finds
// nothing.
NodeList* g_progressList = nullptr;

namespace {

constexpr int kProgressHelpContext = 20105;
constexpr int kPromptHelpContext = 20113;
constexpr int kNicknameHelpContext = 20126;

// Walks the list from the front, so when several entries share one window the earliest appended
// answers. The value, cancel flag and style that ProgressDialog reads and sets are therefore
// always that first entry's.
ProgressEntry* FindEntry(HWND window) {
    if (!g_progressList || !window) return nullptr;
    for (ListNode* n = g_progressList->First(); n; n = n->Next()) {
        auto* entry = static_cast<ProgressEntry*>(n);
        if (entry->window == window) return entry;
    }
    return nullptr;
}

// The one progress window, which every entry shares.
class ProgressBox : public DialogBase {
public:
    ProgressBox() : DialogBase(kProgressHelpContext) {}

    // Keeps copies of the caption and text because OnInitDialog applies them only once the window
    // exists; null stands for empty text. OpenProgressDialog treats a null answer as failure.
    HWND Open(HWND owner, const char* caption, const char* text) {
        caption_ = caption ? caption : "";
        text_ = text ? text : "";
        return CreateModeless(g_instance, "PROGRESSDLG", owner);
    }

protected:
    // The owner-drawn bar and buttons arrive as WM_DRAWITEM; every other message here answers
    // FALSE.
    INT_PTR OnOtherMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_DRAWITEM) return OnDrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return FALSE;
    }

    INT_PTR OnInitDialog() override {
        SetWindowTextA(Handle(), caption_.c_str());
        SetDlgItemTextA(Handle(), IDC_PROGRESS_TEXT, text_.c_str());
        return TRUE;
    }

    INT_PTR OnCommand(UINT message, WPARAM wParam, LPARAM lParam) override {
        HWND dialog = Handle();
        // OK only closes the window, leaving its entries listed with their cancel flag clear.
        // Cancel sets the first entry's flag before destroying the window. Because the entries
        // keep the old handle value, IsCancelled still finds them after the window is gone.
        if (LOWORD(wParam) == IDOK) {
            DestroyWindow(dialog);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            ProgressDialog::Cancel(dialog);
            DestroyWindow(dialog);
            return TRUE;
        }
        return DialogBase::OnCommand(message, wParam, lParam);
    }

private:
    // Only the bar is painted here; every other owner-drawn control goes to HandleDraw3dButton.
    INT_PTR OnDrawItem(const DRAWITEMSTRUCT* item) {
        if (item->CtlID == IDC_PROGRESS_BAR)
            DrawBar(item);
        else
            HandleDraw3dButton(item);
        return TRUE;
    }

    // Draws a sunken edge and shrinks the rectangle inside it, then by one more pixel. It clears
    // the inside and fills the part that BarExtent picks. With no entry for the window, only the
    // cleared background shows.
    void DrawBar(const DRAWITEMSTRUCT* item) {
        HDC dc = item->hDC;
        RECT r = item->rcItem;
        DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        InflateRect(&r, -1, -1);
        // The user's colours: the interface background and the progress
        // colour of the preferences (the system's when none are loaded).
        HBRUSH background = g_preferences ? g_preferences->GetUiBackgroundBrush() : nullptr;
        FillRect(dc, &r, background ? background : GetSysColorBrush(COLOR_BTNFACE));
        ProgressEntry* entry = FindEntry(Handle());
        if (!entry) return;
        int from = 0, to = 0;
        // The inner rectangle's width is passed; for a 200-pixel bar at left 10, a percent value
        // of 30 fills from 10 to 70.
        ProgressDialog::BarExtent(r.left, r.right - r.left, entry->value, entry->percentStyle != 0, &from,
                                  &to);
        RECT filled{from, r.top, to, r.bottom};
        HBRUSH progress = g_preferences ? g_preferences->GetProgressBrush() : nullptr;
        FillRect(dc, &filled, progress ? progress : GetSysColorBrush(COLOR_HIGHLIGHT));
    }

    std::string caption_;
    std::string text_;
};

// Lives as long as the program; its window comes and goes.
ProgressBox& TheProgressBox() {
    // A function-local static, built on first use. OpenProgressDialog reuses the window whenever
    // Handle() answers one.
    static ProgressBox box;
    return box;
}

// The text prompt: OK keeps the answer in the caller's buffer.
class PromptDialog : public DialogBase {
public:
    // buffer holds the starting answer and receives the typed one; size is its length in bytes,
    // terminator included.
    PromptDialog(const char* prompt, char* buffer, int size)
        : DialogBase(kPromptHelpContext), prompt_(prompt), buffer_(buffer), size_(size) {}

protected:
    INT_PTR OnInitDialog() override {
        SetDlgItemTextA(Handle(), IDC_PROMPT_TEXT, prompt_ ? prompt_ : "");
        // The buffer is shown as the starting answer, so it must be terminated whenever size is
        // positive.
        if (buffer_ && size_ > 0) SetDlgItemTextA(Handle(), IDC_PROMPT_ANSWER, buffer_);
        return TRUE;
    }

    INT_PTR OnCommand(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (LOWORD(wParam) == IDOK) {
            // GetDlgItemTextA keeps at most size - 1 characters plus the terminator. A size of 1
            // or less leaves the buffer as it was, and Cancel never touches it.
            if (buffer_ && size_ > 1) GetDlgItemTextA(Handle(), IDC_PROMPT_ANSWER, buffer_, size_);
            EndDialog(Handle(), 1);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(Handle(), 2);
            return TRUE;
        }
        return DialogBase::OnCommand(message, wParam, lParam);
    }

private:
    const char* prompt_;
    char* buffer_;
    int size_;
};

// The nickname prompt: the entry opens as soon as what is typed is one of
// the hotlist's nicknames; OK on a text that is none says so and stays.
class NicknameDialog : public DialogBase {
public:
    // Holds the opener by reference, so it must outlive the modal run; AskNickname's caller keeps
    // it alive for the whole call.
    explicit NicknameDialog(const NicknameOpener& open) : DialogBase(kNicknameHelpContext), open_(open) {}

protected:
    INT_PTR OnCommand(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (LOWORD(wParam)) {
            case IDC_NICKNAME:
                // Each edit change tries the text, and the dialog ends with 1 as soon as the
                // opener accepts it, without waiting for OK. The field's other notifications are
                // swallowed.
                if (HIWORD(wParam) == EN_UPDATE && TryOpen()) EndDialog(Handle(), 1);
                return TRUE;
            case IDOK:
                OnOk();
                return TRUE;
            case IDCANCEL:
                EndDialog(Handle(), 2);
                return TRUE;
            default:
                return DialogBase::OnCommand(message, wParam, lParam);
        }
    }

private:
    std::string Typed() const {
        // At most 49 characters are read; GetDlgItemTextA cuts longer text to that.
        char text[kMaxNicknameLength + 1] = "";
        GetDlgItemTextA(Handle(), IDC_NICKNAME, text, sizeof text);
        return text;
    }
    bool TryOpen() {
        const std::string typed = Typed();
        // Empty text or a missing opener counts as no match, and the opener is not called.
        return !typed.empty() && open_ && open_(typed.c_str());
    }
    // An empty field ends like Cancel, with 2. A rejected name shows IDS_NO_SUCH_NICKNAME with the
    // text, then selects the whole field so the next keystroke replaces it; the dialog stays open.
    void OnOk() {
        const std::string typed = Typed();
        if (typed.empty()) {
            EndDialog(Handle(), 2);  // nothing asked for, nothing opened
        } else if (TryOpen()) {
            EndDialog(Handle(), 1);
        } else {
            if (g_messageBoxes)
                g_messageBoxes->ShowError(Handle(), IDS_NO_SUCH_NICKNAME, nullptr, typed.c_str());
            HWND field = GetDlgItem(Handle(), IDC_NICKNAME);
            SetFocus(field);
            SendMessageA(field, EM_SETSEL, 0, -1);
        }
    }

    static constexpr int kMaxNicknameLength = 49;
    const NicknameOpener& open_;
};

}  // namespace

// Unlinks itself first so the list never holds a deleted node. The window is destroyed only while
// the handle still names a live window.
ProgressEntry::~ProgressEntry() {
    Remove();  // owners may delete an entry that is still listed
    if (window && IsWindow(window)) DestroyWindow(window);
}

HWND ProgressWindow() {
    return TheProgressBox().Handle();
}

// When a window is already open, the new caption and text are ignored and the window is only
// brought forward; otherwise it is created and shown. The entry is appended only once a window
// exists, so a creation failure frees the entry, reports the template name and answers null. Each
// successful call adds one entry, and each needs its own ReleaseProgressDialog.
HWND OpenProgressDialog(HWND owner, const char* caption, const char* text, int percentStyle) {
    if (!g_progressList) return nullptr;
    auto* entry = new ProgressEntry;
    entry->percentStyle = percentStyle;
    ProgressBox& box = TheProgressBox();
    HWND window = box.Handle();
    if (window) {
        SetForegroundWindow(window);
        SetFocus(window);
    } else {
        window = box.Open(owner, caption, text);
        if (!window) {
            delete entry;
            ReportDialogFailure("PROGRESSDLG");
            return nullptr;
        }
        ShowWindow(window, SW_SHOW);
    }
    entry->window = window;
    entry->AppendTo(*g_progressList);
    return window;
}

void ReleaseProgressDialog(HWND window) {
    if (!g_progressList || !window) return;
    // Searches from the back, so among several entries for one window the last appended goes
    // first, the reverse of the order OpenProgressDialog added them. Deleting the entry unlinks it
    // and destroys the window if it is still alive.
    for (ListNode* n = g_progressList->Last(); n; n = n->Prev()) {
        auto* entry = static_cast<ProgressEntry*>(n);
        if (entry->window == window) {
            delete entry;
            return;
        }
    }
}

namespace ProgressDialog {

// The value is cut to 8 bits, so 300 is kept as 44. The repaint asks for no erase because DrawBar
// clears the inside itself.
void SetBarState(HWND window, unsigned value) {
    if (ProgressEntry* e = FindEntry(window)) {
        e->value = static_cast<uint8_t>(value);
        InvalidateRect(window, nullptr, FALSE);
    }
}

unsigned GetBarState(HWND window) {
    ProgressEntry* e = FindEntry(window);
    return e ? e->value : 0;
}

int IsCancelled(HWND window) {
    ProgressEntry* e = FindEntry(window);
    return e ? e->cancelled : 0;
}

// Marks only the first entry for the window and hides the window rather than destroying it;
// ProgressBox's Cancel button destroys it right afterwards.
void Cancel(HWND window) {
    if (ProgressEntry* e = FindEntry(window)) {
        e->cancelled = 1;
        ShowWindow(window, SW_HIDE);
    }
}

int IsPercentStyle(HWND window) {
    ProgressEntry* e = FindEntry(window);
    return e ? e->percentStyle : 0;
}

// In percent style the fill runs from the left edge to value percent of the width. Otherwise value
// counts steps: a block a twentieth of the width moves right by that much per step and wraps every
// 20 steps. With width 200 and value 23, the block runs from left+30 to left+40.
void BarExtent(int left, int width, unsigned value, bool percentStyle, int* from, int* to) {
    if (percentStyle) {
        // A value past 100 would paint beyond the bar.
        *from = left;
        *to = left + width * static_cast<int>(std::min(value, 100u)) / 100;
    } else {
        *from = left + width * static_cast<int>((value % 20) * 5) / 100;
        *to = *from + width * 5 / 100;
    }
}

}  // namespace ProgressDialog

// The caller's buffer changes only on OK; the answer is RunModal's, which OnCommand sets to 1 or
// 2.
INT_PTR AskText(HWND owner, const char* prompt, char* buffer, int bufferSize) {
    PromptDialog dialog(prompt, buffer, bufferSize);
    return dialog.RunModal(g_instance, "ASKTEXT", owner);
}

INT_PTR AskNickname(HWND owner, const NicknameOpener& open) {
    NicknameDialog dialog(open);
    return dialog.RunModal(g_instance, "ASKNICKNAME", owner);
}
