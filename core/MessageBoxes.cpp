/*
 * Builds message boxes whose text comes from the string table. ComposeCaption and ComposeText fill
 * fixed buffers, and MessageBoxes::Show hands both to a box function with MB_TASKMODAL added.
 * Errors and information go through the function installed by SetTimedMessageBox, while questions
 * and ShowStringTableBox call MessageBoxA directly. CreateMessageBoxes must succeed before
 * g_messageBoxes is used, because it checks that the internal-error text loads. A table of up to
 * 10 status windows receives SetStatusText; destroyed windows are pruned from it before each use.
 */
#include "core/MessageBoxes.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "core/AppGlobals.h"
#include "resources/CoreStringIds.h"

// Null until CreateMessageBoxes succeeds, and null again after DestroyMessageBoxes.
MessageBoxes* g_messageBoxes = nullptr;

namespace {

constexpr size_t kBoxTextSize = 300;
constexpr size_t kLongestWhole = 53;
// A cut text keeps 50 characters and adds "...", so it needs 53 characters plus the terminator,
// which is the kCutTo + 4 of the caption and prefix buffers.
constexpr size_t kCutTo = 50;
const char kProgramName[] = "Zintu";

// Gives MessageBoxA the MessageBoxFunction signature, so it can sit in g_showTimedBox and be put
// back there.
int CallMessageBoxA(HWND owner, const char* text, const char* caption, UINT style) {
    return MessageBoxA(owner, text, caption, style);
}

// ShowError, ShowInfo and ShowTextBox go through this; SetTimedMessageBox replaces it.
MessageBoxFunction g_showTimedBox = CallMessageBoxA;

HWND OwnerOrFrame(HWND owner) {
    return owner ? owner : g_frameWindow;
}

// A caption or prefix of at most 53 characters whole, else 50 and "...".
void CutText(const char* text, char* out, size_t size) {
    // A 60-character text becomes its first 50 characters and "..."; snprintf also never writes
    // past size.
    size_t length = std::strlen(text);
    if (length <= kLongestWhole) {
        std::snprintf(out, size, "%s", text);
    } else {
        std::snprintf(out, size, "%.*s...", static_cast<int>(kCutTo), text);
    }
}

// The status-window table: up to 10 windows and the current index; the
// main window's bars enter their status field.
HWND g_statusWindows[10];
int g_statusCount = 0;
int g_statusCurrent = -1;

// Compacts the table in place and keeps the order. Each dead entry at or before the current index
// moves the index down one, so it still names the same window. For example, with A, B, C current
// at 2 and B dead, the table becomes A, C with current 1. When the current window itself is dead,
// the index moves to the entry before it, or to -1 when there is none.
void DropDeadStatusWindows() {
    int kept = 0;
    for (int i = 0; i < g_statusCount; ++i) {
        if (IsWindow(g_statusWindows[i])) {
            g_statusWindows[kept++] = g_statusWindows[i];
        } else if (i <= g_statusCurrent) {
            --g_statusCurrent;
        }
    }
    g_statusCount = kept;
    // Keeps the index inside the table; with every window gone, count is 0 and current is -1.
    if (g_statusCurrent >= g_statusCount) g_statusCurrent = g_statusCount - 1;
}

}  // namespace

void SetTimedMessageBox(MessageBoxFunction show) {
    // A null function puts MessageBoxA back.
    g_showTimedBox = show ? show : CallMessageBoxA;
}

int ShowTextBox(HWND owner, const char* text, const char* caption, UINT style) {
    return g_showTimedBox(OwnerOrFrame(owner), text, caption, style);
}

void ComposeCaption(const char* caption, char* out, size_t size) {
    // A null or empty caption shows the program name.
    if (!caption || !*caption) {
        std::snprintf(out, size, "%s", kProgramName);
        return;
    }
    CutText(caption, out, size);
}

MessageBoxes::MessageBoxes() {
    // The internal-error text doubles as the check that the string table is present at all.
    hasLanguage_ = LoadStringChecked(IDS_INTERNAL_ERROR, internalError_, sizeof internalError_) == 1;
    // ComposeText copies this text, so it must always be a terminated string, even when empty.
    if (!hasLanguage_) internalError_[0] = '\0';
}

void MessageBoxes::ComposeText(UINT id, const char* prefix, bool withId, char* text, size_t size) const {
    size_t at = 0;
    text[0] = '\0';
    // The prefix is cut like a caption and followed by an empty line ("\r\n\r\n"); the message is
    // then written at offset at.
    if (prefix && *prefix) {
        char cut[kCutTo + 4];
        CutText(prefix, cut, sizeof cut);
        std::snprintf(text, size, "%s\r\n\r\n", cut);
        at = std::strlen(text);
    }
    char message[kBoxTextSize];
    // The message is bounded by what the prefix left: a 53-character prefix plus 4 line-break
    // characters gives at = 57, leaving 243 bytes of the 300.
    if (LoadStringResource(id, message, sizeof message) > 0) {
        std::snprintf(text + at, size - at, "%s", message);
    } else if (withId) {
        // A missing id 1234 shows the internal-error text followed by " - 1234".
        std::snprintf(text + at, size - at, "%s - %u", internalError_, id);
    } else {
        std::snprintf(text + at, size - at, "%s", internalError_);
    }
}

int MessageBoxes::Show(MessageBoxFunction show, HWND owner, UINT id, const char* caption, const char* prefix,
                       bool withId, UINT style) const {
    char title[kCutTo + 4];
    char text[kBoxTextSize];
    ComposeCaption(caption, title, sizeof title);
    ComposeText(id, prefix, withId, text, sizeof text);
    // MB_TASKMODAL is added to every caller's style.
    return show(OwnerOrFrame(owner), text, title, MB_TASKMODAL | style);
}

void MessageBoxes::ShowError(HWND owner, UINT id, const char* caption, const char* prefix) const {
    Show(g_showTimedBox, owner, id, caption, prefix, true, MB_ICONEXCLAMATION | MB_OK);
}

void MessageBoxes::ShowInfo(HWND owner, UINT id, const char* caption) const {
    Show(g_showTimedBox, owner, id, caption, nullptr, false, MB_ICONINFORMATION | MB_OK);
}

int MessageBoxes::AskOkCancel(HWND owner, UINT id, const char* caption) const {
    // Questions bypass the installed timed box, so they do not close by themselves, and the answer
    // comes from the user.
    return Show(CallMessageBoxA, owner, id, caption, nullptr, false, MB_ICONQUESTION | MB_OKCANCEL);
}

int MessageBoxes::AskYesNo(HWND owner, UINT id, const char* caption, const char* prefix,
                           bool withCancel) const {
    // A question whose text is missing shows the internal-error text alone.
    char message[kBoxTextSize];
    // When the question's text is missing, the prefix is dropped, so the box shows only the
    // internal-error text that ComposeText falls back to.
    if (!LoadStringChecked(id, message, sizeof message)) prefix = nullptr;
    UINT buttons = withCancel ? MB_YESNOCANCEL : MB_YESNO;
    return Show(CallMessageBoxA, owner, id, caption, prefix, false, MB_ICONQUESTION | buttons);
}

int MessageBoxes::ShowStringTableBox(HWND owner, UINT textId, UINT captionId, UINT style) const {
    // LoadStringA cuts a caption to 50 characters plus the terminator.
    char caption[51];
    char text[kBoxTextSize + 1];
    if (LoadStringResource(captionId, caption, sizeof caption) <= 0) std::strcpy(caption, kProgramName);
    if (LoadStringResource(textId, text, sizeof text) <= 0) std::strcpy(text, "Warning");
    // The owner is passed as given and no MB_TASKMODAL is added, unlike Show.
    return MessageBoxA(owner, text, caption, style);
}

bool CreateMessageBoxes() {
    auto* boxes = new MessageBoxes();
    if (boxes->HasLanguage()) {
        g_messageBoxes = boxes;
        return true;
    }
    // The object is deleted on failure, so g_messageBoxes stays null.
    delete boxes;
    // Without the string table no message can be shown: say so in plain
    // words and end start-up (there is no main window to close yet).
    MessageBoxA(g_frameWindow, "Could not load language. Out of resource memory.", kProgramName,
                MB_OK | MB_ICONEXCLAMATION);
    return false;
}

void DestroyMessageBoxes() {
    delete g_messageBoxes;
    g_messageBoxes = nullptr;
}

int LoadStringResource(UINT id, char* buffer, int size) {
    // A null buffer or a non-positive size answers 0 and writes nothing.
    if (!buffer || size <= 0) return 0;
    // Cleared first, so a failed load leaves an empty string.
    buffer[0] = '\0';
    int length = LoadStringA(GetModuleHandleA(nullptr), id, buffer, size);
    return length > 0 ? length : 0;
}

int LoadStringChecked(UINT id, char* buffer, int size) {
    return LoadStringResource(id, buffer, size) > 0 ? 1 : 0;
}

int SetStatusText(const char* text) {
    DropDeadStatusWindows();
    // Answers 0 when no status window is current or the text is null.
    if (g_statusCurrent < 0 || !text) return 0;
    return SetWindowTextA(g_statusWindows[g_statusCurrent], text) ? 1 : 0;
}

void RegisterStatusWindow(HWND window) {
    // The table is pruned even when window is null.
    DropDeadStatusWindows();
    if (!window) return;
    // A window already in the table becomes current without moving.
    for (int i = 0; i < g_statusCount; ++i) {
        if (g_statusWindows[i] == window) {
            g_statusCurrent = i;
            return;
        }
    }
    // With 10 entries, entry 0 (the oldest) is shifted out and the new window takes index 9.
    if (g_statusCount == 10) {
        // The oldest makes room.
        for (int i = 1; i < g_statusCount; ++i) g_statusWindows[i - 1] = g_statusWindows[i];
        --g_statusCount;
    }
    g_statusWindows[g_statusCount] = window;
    g_statusCurrent = g_statusCount++;
}
