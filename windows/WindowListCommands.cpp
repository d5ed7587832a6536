#include "windows/WindowListCommands.h"

#include <windows.h>

#include "core/AppGlobals.h"
#include "core/CommandDispatcher.h"
#include "documents/Document.h"
#include "documents/DocumentList.h"
#include "resources/CoreIds.h"
#include "windows/WindowCommands.h"
#include "windows/WindowList.h"
#include "windows/WindowSets.h"

namespace {

// The edit commands act on the field with the keyboard (the address
// field, a form field, a compose window's text): the frame's accelerators
// take Ctrl+X and Ctrl+V before the field sees them, so they reach it here.
void ToFocus(UINT message) {
    if (HWND focus = GetFocus()) SendMessageA(focus, message, 0, 0);
}

LRESULT CmdCut(HWND, UINT, WPARAM, LPARAM) {
    ToFocus(WM_CUT);
    return 0;
}

LRESULT CmdPaste(HWND, UINT, WPARAM, LPARAM) {
    ToFocus(WM_PASTE);
    return 0;
}

LRESULT CmdClear(HWND, UINT, WPARAM, LPARAM) {
    ToFocus(WM_CLEAR);
    return 0;
}

// Posted, so that the window closes after the command (and the menu or key
// that gave it) is done with it.
LRESULT CmdCloseActiveWindow(HWND, UINT, WPARAM, LPARAM) {
    HWND active = g_windowList ? g_windowList->GetActiveWindow() : nullptr;
    if (!active || !IsWindow(active)) return 0;
    HWND parent = GetParent(active);
    PostMessageA(parent && parent != g_mdiClient ? parent : active, WM_CLOSE, 0, 0);
    return 0;
}

LRESULT CmdCloseAllWindows(HWND, UINT, WPARAM, LPARAM) {
    if (g_windowList) g_windowList->CloseAll();
    return 0;
}

LRESULT CmdMinimizeAllWindows(HWND, UINT, WPARAM, LPARAM) {
    if (g_windowList) g_windowList->MinimizeAllExcept(nullptr, 0);
    return 0;
}

// A new window with the source's history, at the source's place in it.
void CloneWindow(HWND source) {
    DocumentWindow* from = g_windowList ? g_windowList->FindWindowById(source) : nullptr;
    if (!from || !from->List()) return;
    int tile = 1;
    HWND view = g_windowList->OpenNewWindow(&tile);
    DocumentWindow* to = view ? g_windowList->FindWindowById(view) : nullptr;
    if (!to || !to->List()) return;
    int count = 0;
    for (ListNode* n = from->List()->FirstEntry(); n; n = n->Next()) {
        Document* d = static_cast<HistoryEntry*>(n)->document;
        if (!d || d->GetUrl().IsEmpty()) continue;
        if (to->List()->AddDocumentOfKind(d->GetUrl(), d->GetKind(), d->GetTitle())) ++count;
    }
    to->historyCount = count;
    to->historyPosition = from->List()->GetCurrentIndex();
    RestoreHistoryPosition(view);
}

LRESULT CmdCloneWindow(HWND window, UINT, WPARAM, LPARAM) {
    CloneWindow(CommandTargetWindow(window));
    return 0;
}

LRESULT CmdCloneActiveWindow(HWND, UINT, WPARAM, LPARAM) {
    if (g_windowList) CloneWindow(g_windowList->GetActiveWindow());
    return 0;
}

}  // namespace

void RegisterWindowListCommands() {
    static const CommandBinding bindings[] = {
        {CMD_CUT, CmdCut},
        {CMD_PASTE, CmdPaste},
        {CMD_DELETE, CmdClear},
        {CMD_CLOSE, CmdCloseActiveWindow},
        {CMD_CLOSE_ALL, CmdCloseAllWindows},
        {CMD_MINIMIZE_ALL, CmdMinimizeAllWindows},
        {CMD_DOC_DUPLICATE, CmdCloneWindow},
        {CMD_CLONE_WINDOW, CmdCloneActiveWindow},
    };
    RegisterCommands(bindings);
}
