// Program entry: one instance only, the command line, the objects that must
// exist before the frame window, the frame window itself, the message loop,
// and what is left to close after it.
#include <windows.h>

#include <cstdlib>
#include <memory>
#include <shellapi.h>
#include <string>
#include <vector>

#include "app/FrameCommands.h"
#include "app/FrameWindow.h"
#include "app/GlobalObjects.h"
#include "app/MessageLoop.h"
#include "app/SettingsHandOver.h"
#include "app/StartupDialogs.h"
#include "core/AppGlobals.h"
#include "core/CommandLine.h"
#include "core/DelayedMessageQueue.h"
#include "core/DialogRuntime.h"
#include "core/InternalMessages.h"
#include "core/MemoryManager.h"
#include "core/MessageBoxes.h"
#include "core/Preferences.h"
#include "core/StartupSettings.h"
#include "documents/FormControlWindows.h"
#include "html/TreeBuilder.h"
#include "html/UrlContentFeed.h"
#include "layout/FormSubmission.h"
#include "layout/InlineMedia.h"
#include "layout/UrlImages.h"
#include "mailnews/ComposeWindow.h"
#include "mailnews/MimeFormMessage.h"
#include "mailnews/NewsReader.h"
#include "net/SocketRegistry.h"
#include "net/Winsock.h"
#include "resources/CoreIds.h"
#include "resources/FormIds.h"
#include "security/SecureConnections.h"
#include "security/SecurityDialogs.h"
#include "security/SecurityPrompts.h"
#include "settings/DefaultBrowser.h"
#include "settings/PreferenceDialogs.h"
#include "windows/BrowsingCommands.h"
#include "windows/ButtonClassHook.h"
#include "windows/DdeServer.h"
#include "windows/HelpWindow.h"
#include "windows/DocumentFrame.h"
#include "windows/MainToolbars.h"
#include "windows/TimedMessageBox.h"
#include "windows/ViewMouse.h"
#include "windows/WindowCommands.h"
#include "windows/WindowList.h"
#include "windows/WindowSets.h"

namespace {

std::vector<std::string> ArgumentWords() {
    std::vector<std::string> words;
    for (int i = 0; i < __argc; ++i) words.emplace_back(__argv[i]);
    return words;
}

// The system may refuse a long queue; take the longest it accepts.
void EnlargeMessageQueue() {
    for (int size = 120; size >= 12; size -= 2)
        if (SetMessageQueue(size)) return;
}

void SetMenuChecks(HWND frame) {
    HMENU menu = GetMenu(frame);
    if (!ShowMenu()) {
        // Kept, so that the menu command can bring it back.
        SetMenu(frame, nullptr);
        DrawMenuBar(frame);
        return;
    }
    if (!menu) return;
    CheckBarMenuItems(menu);
    UpdatePreferenceMenu(menu);
    if (KioskNoChangeButtons) EnableMenuItem(menu, CMD_BUTTON_BAR_OFF, MF_BYCOMMAND | MF_GRAYED);
    DrawMenuBar(frame);
}

// The frame is gone and with it every connection: the registry goes, and
// Winsock is unloaded (nothing blocks any more).
void EndSocketLayer() {
    delete g_socketRegistry;
    g_socketRegistry = nullptr;
    (void)UnloadWinsock();
}

// Ends a start that got as far as the preferences: they are torn down (which
// marks the run as ended) before the program returns.
int EndEarly() {
    EndSocketLayer();
    DestroyMessageBoxes();
    delete g_preferences;
    g_preferences = nullptr;
    delete g_memoryManager;
    g_memoryManager = nullptr;
    return 0;
}

// The lower layers reach the higher ones only through what these install:
// the settings hand-over (preferences to the network layer), the maker of
// https connections (security for URL loading), the page content of
// loaded records (the document side), the decoded images of image
// records (the layout side) and the compose windows of mailto addresses;
// the program's message boxes become the document windows' timed box.
void InstallLayerInterfaces() {
    InstallSettingsHandOver();
    SetTimedMessageBox(ShowMessageBox);
    InstallSecureConnections();
    RegisterSecurityCommands();
    InstallPageContentFactory();
    char prompt[64] = "";
    if (LoadStringResource(IDS_SEARCHABLE_INDEX, prompt, sizeof prompt) > 0) SetIsIndexPrompt(prompt);
    InstallDocumentWindowServices();
    RegisterDocumentWindowCommands();
    RegisterBrowsingCommands();
    RegisterFrameCommands();
    InitWheelSupport();
    InstallUrlImages();
    InstallFormControlWindows();
    InstallMimeFormEncoder();
    RegisterKeygenTextMaker(&MakeFormKeyText);
    RegisterComposeCommands();
    InstallNewsReader();
    RegisterPreferenceCommands();
    RegisterDefaultBrowserCommand();
    InstallWindowSetKeeper();
    // Context help and the help commands show their pages in the viewer.
    SetHelpPageOpener(ShowHelpPage);
    RegisterHelpCommands();
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    g_instance = instance;
    // Held until the process ends: a second start finds it and leaves.
    HANDLE running = CreateMutexA(nullptr, TRUE, "Zintu Create");
    bool secondStart = !running || GetLastError() == ERROR_ALREADY_EXISTS;
    std::vector<std::string> words = ArgumentWords();
    if (secondStart) {
        // The addresses of a second start open in the running program.
        if (commandLine && *commandLine && words.size() > 1 && !IsUninstallRequest(words))
            (void)HandAddressesToRunningProgram(ParseCommandLine(words).urls);
        return 0;
    }
    // The uninstaller's run: the associations go back to what they were
    // before this program took them; 1 tells it that one could not.
    if (IsUninstallRequest(words)) return UndoDefaultBrowser();

    EnlargeMessageQueue();
    RegisterPanelMessages();
    // Media devices that no document owns tell this window when they end.
    CreateMciNotifyWindow();
    if (!previous && !RegisterWindowClasses(instance)) return 0;

    CommandLineOptions options;
    if (commandLine && *commandLine && words.size() > 1) options = ParseCommandLine(words);
    ApplyKioskFlags(options);
    StartUrls = options.urls;
    SetErrorMode(SEM_NOOPENFILEERRORBOX);
    InstallLayerInterfaces();

    g_preferences =
        new (std::nothrow) Preferences(options.iniFile.empty() ? "zintu.ini" : options.iniFile.c_str());
    g_memoryManager = new (std::nothrow) MemoryManager(0, 0);
    // The socket layer's registry lives as long as the memory manager.
    if (g_memoryManager) g_socketRegistry = new (std::nothrow) SocketRegistry;
    if (ShowSplashScreen()) ShowSplashWindow(1);
    if (g_preferences) {
        g_preferences->LoadAll();
        if (g_memoryManager) {
            g_memoryManager->SetImageBudget(g_preferences->Get(PrefInt::MemoryCacheFigures) * 1000u);
            g_memoryManager->SetDocumentBudget(g_preferences->Get(PrefInt::MemoryCacheDocuments) * 1000u);
        }
    }
    if (!CreateMessageBoxes()) {
        // The box has told the user; without the string table nothing else
        // could be shown.
        CloseSplashWindow();
        return EndEarly();
    }

    if (LastRunEndedUncleanly() && ShowProblemDialog()) {
        CloseSplashWindow();
        ShowProblemSolvingDialog(nullptr);
    }

    // The frame's object lives until the message loop has ended.
    FrameWindow frameWindow;
    HWND frame = frameWindow.Create(instance);
    if (!frame) {
        CloseSplashWindow();
        return EndEarly();
    }
    frameWindow.SetNoWindowStart(options.noWindow);
    g_accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(ACCEL_FRAME));
    SetMenuChecks(frame);
    DragAcceptFiles(frame, TRUE);
    ShowWindow(frame, show);
    UpdateWindow(frame);
    RestoreSavedSession(frame, options.noWindow || !StartUrls.empty());
    if (KioskFullScreen) {
        // Kiosk mode starts full screen, although it locks the switch for the user.
        LockWindowUpdate(frame);
        ToggleFullScreen(true, true);
        LockWindowUpdate(nullptr);
        RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
    if (!StartUrls.empty() && g_delayedMessages) g_delayedMessages->Add(frame, kMsgOpenStartUrls, 0, 0, 500);
    WriteRunState(1);
    CreateBoldGuiFont(frame);

    PostMessageA(frame, kMsgStartupFinished, 0, 0);
    int code = RunMessageLoop();
    StopSecurityAtExit();
    ReleaseBoldGuiFont();
    EndDde();
    DestroyMciNotifyWindow();
    EndSocketLayer();
    return code;
}
