/*
 * Restores and saves what a run keeps, through the global preferences: the frame placement, the
 * window set through an installed WindowSetKeeper, and two SessionLists in files the preferences
 * name. RestoreSession and SaveSession do nothing while g_preferences is null.
 */
#include "core/Session.h"

#include <string>

#include "core/CommandLine.h"
#include "core/DelayedMessageQueue.h"
#include "core/InternalMessages.h"
#include "core/Preferences.h"
#include "core/StartupSettings.h"
#include "core/TextFile.h"

namespace {

// Null until SetWindowSetKeeper installs one; while it is null, RestoreSession and SaveSession
// skip the window set.
WindowSetKeeper* g_windowSetKeeper = nullptr;

constexpr uint32_t kStartupTypeStartUrls = 2;
constexpr DWORD kStartUrlsDelayMs = 500;

// The rectangle and show command come from the preferences, with SW_SHOWNORMAL as the default show
// command; the other placement fields stay zero.
void ApplyFramePlacement(HWND frame) {
    if (!frame || !g_preferences) return;
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    int show = SW_SHOWNORMAL;
    g_preferences->ReadWindowPlacement(&placement.rcNormalPosition, &show, KioskFullScreen != 0);
    placement.showCmd = static_cast<UINT>(show);
    SetWindowPlacement(frame, &placement);
}

// A missing or empty file name, or a file that will not open, leaves the list as it was.
void LoadList(SessionList* list, PrefText file) {
    const char* path = g_preferences->Get(file);
    if (!list || !path || !*path) return;
    TextFile text(path, "r", TextFileShare::DenyWrite);
    if (text.IsOpen()) list->LoadFrom(text);
}

// Writes to the path plus ".new" and counts both the save and the close, then moves the new file
// over the old one. On any failure the new file is deleted and the old one stays. The block closes
// the file before the move.
void SaveList(const SessionList* list, PrefText file) {
    const char* path = g_preferences->Get(file);
    if (!list || !path || !*path) return;
    std::string fresh = std::string(path) + ".new";
    bool written;
    {
        TextFile text(fresh.c_str(), "w", TextFileShare::DenyReadWrite);
        written = text.IsOpen() && list->SaveTo(text);
        written = text.Close() && written;
    }
    if (written && MoveFileExA(fresh.c_str(), path, MOVEFILE_REPLACE_EXISTING)) return;
    DeleteFileA(fresh.c_str());
}

}  // namespace

void SetWindowSetKeeper(WindowSetKeeper* keeper) {
    g_windowSetKeeper = keeper;
}

WindowSetKeeper* GetWindowSetKeeper() {
    return g_windowSetKeeper;
}

void RestoreSession(HWND frame, bool noWindows, SessionList* typedAddresses, SessionList* history) {
    if (!g_preferences) return;
    bool windowSet = false;
    // The start-address branch posts the opening with a 500 ms delay rather than opening at once.
    // When the keeper restores the window set, the frame placement is not applied. With no keeper
    // installed, the frame still takes its saved place below.
    if (!noWindows && LoadDocumentsAtStartup()) {
        if (static_cast<uint32_t>(g_preferences->Get(PrefInt::StartupType)) == kStartupTypeStartUrls) {
            ApplyFramePlacement(frame);
            if (g_delayedMessages)
                g_delayedMessages->Add(frame, kMsgOpenStartUrls, kStartupTypeStartUrls, 0, kStartUrlsDelayMs);
            windowSet = true;
        } else if (g_windowSetKeeper) {
            g_windowSetKeeper->RestoreWindowSet(g_preferences->Get(PrefText::WindowsStorageFile));
            windowSet = true;
        }
    }
    if (!windowSet) ApplyFramePlacement(frame);
    LoadList(typedAddresses, PrefText::DirectHistoryFile);
    LoadList(history, PrefText::GlobalHistoryFile);
}

void SaveSession(const SessionList* typedAddresses, const SessionList* history) {
    if (!g_preferences) return;
    if (g_preferences->Get(PrefInt::SaveWindows) && g_windowSetKeeper)
        g_windowSetKeeper->SaveWindowSet(g_preferences->Get(PrefText::WindowsStorageFile));
    SaveList(typedAddresses, PrefText::DirectHistoryFile);
    SaveList(history, PrefText::GlobalHistoryFile);
}
