// The help viewer: a top-level window ("ZUV_HelpWin") with a tool bar
// ("HELPTOOLBAR") above a document view embedded through the program's own
// embedding exports, showing the HTML pages of the help folder. Context help
// and the help commands open their pages through the one HelpViewer.
#pragma once
#include <windows.h>

#include <string>

class HelpViewer {
public:
    // folder: where the help pages are (the HELP DIRECTORY setting).
    explicit HelpViewer(std::string folder);
    ~HelpViewer() = default;
    HelpViewer(const HelpViewer&) = delete;
    HelpViewer& operator=(const HelpViewer&) = delete;

    // Opens the window when it is closed (beside the given window), brings it
    // up and loads the page (a name in the help folder, "#part" allowed).
    void ShowPage(HWND origin, const char* page);
    // At exit: closes the window when it is open.
    void Close();
    // The window is going: its place is kept unless it is minimised.
    void OnClose();
    HWND Window() const { return window_; }
    HWND View() const { return view_; }
    const std::string& Folder() const { return folder_; }

private:
    bool Create(HWND origin);

    HWND window_ = nullptr;
    HWND view_ = nullptr;
    std::string folder_;
};

// Made and freed with the frame's global objects.
extern HelpViewer* g_helpViewer;
void CreateHelpViewer();
void DestroyHelpViewer();
// What context help calls to show a page (installed by the program).
void ShowHelpPage(HWND window, const char* page);

ATOM RegisterHelpWindowClass(HINSTANCE instance);
// Registers the help commands of the main menu and of the help window.
void RegisterHelpCommands();

// The help pages the program carries, written into the folder where one is
// missing; false when a page could not be written.
bool InstallHelpPages(const std::string& folder);
