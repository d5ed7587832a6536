/*
 * Handles addresses the program does not load itself. UrlRoadFactsOf gathers the facts a route is
 * chosen from, and FollowOutsideRoad carries out the chosen route. A route may start a terminal or
 * mail program with a checked argument, fill the next compose window through the registered
 * opener, hand the address to the shell, or show an error. The compose and mail-file openers are
 * held in file-scope pointers; while one is unset, its action does nothing. OpenIfMailFile claims
 * any path ending in ".pst", whether or not an opener is set.
 */
#include "windows/OutsideUrls.h"

#include <shellapi.h>
#include <string>

#include "core/AppGlobals.h"
#include "core/ExternalPrograms.h"
#include "core/MessageBoxes.h"
#include "core/Preferences.h"
#include "core/StringHelpers.h"
#include "core/Win32Utilities.h"
#include "net/UrlErrorBoxes.h"
#include "net/UrlRecord.h"
#include "net/UrlReloadPolicy.h"
#include "resources/BrowsingIds.h"
#include "resources/CoreIds.h"
#include "windows/WindowList.h"

namespace {

// The host buffer passed to GetHost is this size plus one for the terminator.
constexpr size_t kLongestHost = 200;
// The command a compose window is opened with for a mailto address.
constexpr int kComposeForMailtoUrl = 0x8320;

void ShowError(HWND owner, UINT id) {
    if (g_messageBoxes) g_messageBoxes->ShowError(owner, id, nullptr, nullptr);
}

// An empty setting counts as unset, so callers test only for null.
const char* Setting(PrefText setting) {
    const char* value = g_preferences ? g_preferences->Get(setting) : nullptr;
    return value && *value ? value : nullptr;
}

// A telnet or tn3270 session: the host without its port goes to the
// program. A host with anything but letters, digits and ".-:[]" is refused
// before anything is started.
void StartTerminal(HWND owner, const UrlHandle& url, PrefText program, UINT noHost, UINT noProgram) {
    char host[kLongestHost + 1] = "";
    // A failed read and an empty host both end with the noHost message.
    if (!url->GetHost(host, sizeof host, false) || !*host) {
        ShowError(owner, noHost);
        return;
    }
    const char* command = Setting(program);
    if (!command) {
        ShowError(owner, noProgram);
        return;
    }
    // The host check comes after the program lookup, so a missing program is reported first even
    // for a bad host.
    if (!IsSafeOutsideHost(host)) {
        ShowUrlError(owner, IDS_UNSAFE_OUTSIDE_ARGUMENT, url);
        return;
    }
    RunProgramWithArgument(command, host, SW_SHOWNORMAL, true);
}

void StartMailProgram(HWND owner, const UrlHandle& url) {
    const char* name = url.GetName();
    std::string text = name ? name : "";
    if (!IsSafeOutsideArgument(text)) {
        ShowUrlError(owner, IDS_UNSAFE_OUTSIDE_ARGUMENT, url);
        return;
    }
    RunProgramWithArgument(Setting(PrefText::MailExternalApplication), text.c_str(), SW_SHOWNORMAL, true);
}

// The system's own handler of a scheme the user trusts; a failure is told
// with the system's reason.
void OpenExternally(HWND owner, const UrlHandle& url) {
    HINSTANCE result = ShellExecuteA(owner, nullptr, url.GetName(), nullptr, "", SW_HIDE);
    // ShellExecuteA returns a value above 32 on success. Anything else is an error, and its system
    // reason text becomes the message prefix; empty text passes null.
    if (reinterpret_cast<UINT_PTR>(result) > 32) return;
    const std::string text = GetLastErrorText();
    ShowUrlErrorWithPrefix(owner, IDS_UNKNOWN_ADDRESS_TYPE, url, text.empty() ? nullptr : text.c_str());
}

ComposeWindowOpener g_composeOpener = nullptr;

// A mailto address (and the text after its '#') fills the next compose
// window's fields; a posting address its news groups (Po&st's command).
void OpenCompose(const UrlHandle& url, int command) {
    // With no window list or no registered opener, the address is dropped without a message.
    if (!g_windowList || !g_composeOpener) return;
    // The address and fragment are stored on the window list before the opener runs, ready for the
    // window it opens.
    g_windowList->SetComposeUrl(url.GetName());
    g_windowList->SetComposeText2(url.GetFragment());
    (void)g_composeOpener(g_frameWindow, command);
}

}  // namespace

void SetComposeWindowOpener(ComposeWindowOpener opener) {
    g_composeOpener = opener;
}

static MailFileOpener g_mailFileOpener = nullptr;

void SetMailFileOpener(MailFileOpener opener) {
    g_mailFileOpener = opener;
}

bool OpenIfMailFile(const char* path) {
    const size_t n = path ? std::char_traits<char>::length(path) : 0;
    // n <= 4 rejects ".pst" alone and anything shorter: "a.pst" (5) passes. True means the path
    // was claimed even when no opener is registered.
    if (n <= 4 || !EqualsNoCase(path + n - 4, ".pst")) return false;
    if (g_mailFileOpener) (void)g_mailFileOpener(path);
    return true;
}

UrlRoadFacts UrlRoadFactsOf(const UrlHandle& url, bool carriesMailForm) {
    UrlRoadFacts f;
    f.scheme = url->GetScheme();
    f.proxyForScheme = HasProxyForScheme(f.scheme);
    // Scripting counts as on only for a nonzero preference. With no preferences, scripting reads
    // off and trustedExternal reads false.
    f.scriptingOn = g_preferences && g_preferences->Get(PrefInt::Scripting) != 0;
    f.carriesMailForm = carriesMailForm;
    f.mailProgramSet = Setting(PrefText::MailExternalApplication) != nullptr;
    const char* name = url.GetName();
    // Trust is looked up by the address's whole name.
    f.trustedExternal = g_preferences && name && g_preferences->IsTrustedExternalProtocol(name);
    return f;
}

// Each listed road answers true once it is acted on, including the error roads, because the user
// has been told. Only a road outside this list returns false.
bool FollowOutsideRoad(HWND owner, UrlRoad road, const UrlHandle& url) {
    switch (road) {
        case UrlRoad::Telnet:
            StartTerminal(owner, url, PrefText::TelnetApp, IDS_NO_TELNET_HOST, IDS_NO_TELNET_APP);
            return true;
        case UrlRoad::Tn3270:
            StartTerminal(owner, url, PrefText::Tn3270App, IDS_NO_TN3270_HOST, IDS_NO_TN3270_APP);
            return true;
        case UrlRoad::MailProgram:
            StartMailProgram(owner, url);
            return true;
        case UrlRoad::MailCompose:
            OpenCompose(url, kComposeForMailtoUrl);
            return true;
        case UrlRoad::NewsCompose:
            OpenCompose(url, CMD_POST);
            return true;
        case UrlRoad::NeedsProxy:
            ShowUrlError(owner, IDS_NEEDS_PROXY, url);
            return true;
        case UrlRoad::External:
            OpenExternally(owner, url);
            return true;
        case UrlRoad::Unknown:
            ShowUrlError(owner, IDS_UNKNOWN_ADDRESS_TYPE, url);
            return true;
        default:
            return false;
    }
}
