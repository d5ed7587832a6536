/*
 * Asks the user for a name and password when a server, proxy or news server refuses a window's
 * request, then retries the request with them. RequestAuthentication runs one modal dialog at a
 * time: while g_busy is set, any further request is posted back to its window after kRetryDelayMs
 * with the same mode and record id. OnInitDialog fills the title, the prompt and the user field;
 * on OK the fields go into retry_, which RequestAuthentication reads once the dialog has ended,
 * and on Cancel the load stops and the server's reply may be shown. While the dialog is open, the
 * window's toolbarDialog points at it.
 */
#include "windows/AuthenticationDialog.h"

#include <string>

#include "core/AppGlobals.h"
#include "core/InternalMessages.h"
#include "core/MessageBoxes.h"
#include "core/MessageHandler.h"
#include "core/Preferences.h"
#include "core/WindowBase.h"
#include "net/UrlNames.h"
#include "net/UrlRecord.h"
#include "resources/BrowsingIds.h"
#include "windows/DocumentDispatch.h"
#include "windows/Navigation.h"
#include "windows/WindowList.h"

namespace {

// One dialog at a time: later requests wait for it.
bool g_busy = false;
constexpr uint32_t kRetryDelayMs = 300;
constexpr int kLongestPrompt = 100;

bool IsProxyMode(uint32_t mode) {
    return mode == kAuthProxy || mode == kAuthProxyAgain;
}

UINT PromptId(uint32_t mode) {
    static const UINT prompts[] = {IDS_AUTH_SERVER,     IDS_AUTH_SERVER_AGAIN, IDS_AUTH_PROXY,
                                   IDS_AUTH_PROXY_AGAIN, IDS_AUTH_NEWS,        IDS_AUTH_NEWS_AGAIN};
    // Indexed by mode, so the table order must match the six mode values; a mode beyond
    // kAuthNewsAgain falls back to the first prompt.
    return prompts[mode <= kAuthNewsAgain ? mode : 0];
}

// The proxy that serves addresses of the scheme, as the settings name it.
const char* ProxyOfScheme(int scheme) {
    // Null without preferences; the dialog title then falls back to the address.
    if (!g_preferences) return nullptr;
    switch (scheme) {
        case kSchemeFtp: return g_preferences->GetFtpProxy();
        case kSchemeGopher: return g_preferences->GetGopherProxy();
        case kSchemeWais: return g_preferences->GetWaisProxy();
        // HTTPS and snews share the HTTPS proxy; every other scheme, HTTP included, uses the HTTP
        // proxy.
        case kSchemeHttps: case kSchemeSnews: return g_preferences->Get(PrefText::HttpsProxy);
        default: return g_preferences->GetHttpProxy();
    }
}

class AuthenticationDialog : public DialogBase {
public:
    AuthenticationDialog(HWND view, uint32_t mode, UrlHandle url)
        : DialogBase(HELP_AUTHENTICATION), view_(view), mode_(mode), url_(std::move(url)) {}

protected:
    INT_PTR OnInitDialog() override {
        HWND dialog = Handle();
        if (DocumentWindow* w = g_windowList->FindWindowById(view_)) w->toolbarDialog = dialog;
        const char* proxy = IsProxyMode(mode_) ? ProxyOfScheme(url_->GetScheme()) : nullptr;
        // An empty proxy setting also falls back to the address name.
        SetWindowTextA(dialog, proxy && *proxy ? proxy : url_.GetName());
        // A first request forgets the name typed for an earlier one.
        if (mode_ == kAuthServer || mode_ == kAuthNews) g_windowList->SetLoginUserName(view_, "");
        if (mode_ == kAuthProxy) g_windowList->SetProxyUserName(view_, "");
        char prompt[kLongestPrompt + 1] = "";
        LoadStringResource(PromptId(mode_), prompt, sizeof prompt);
        SetDlgItemTextA(dialog, IDC_AUTH_PROMPT, prompt);
        // The fields take no more than is kept, so nothing typed is cut
        // silently.
        SendDlgItemMessageA(dialog, IDC_AUTH_USER, EM_LIMITTEXT, kLongestUserName, 0);
        SendDlgItemMessageA(dialog, IDC_AUTH_PASSWORD, EM_LIMITTEXT, kLongestPassword, 0);
        // The remembered proxy or login name; in modes other than the proxy modes, the FTP user
        // named in the address is used only when no name is remembered.
        const char* user = IsProxyMode(mode_) ? g_windowList->GetProxyUserName(view_)
                                              : g_windowList->GetLoginUserName(view_);
        // Nothing typed yet for an FTP server: the user its address names.
        const std::string ftpUser = IsProxyMode(mode_) ? std::string() : url_->GetFtpUser();
        if ((!user || !*user) && !ftpUser.empty()) user = ftpUser.c_str();
        SetDlgItemTextA(dialog, IDC_AUTH_USER, user ? user : "");
        return TRUE;
    }

    INT_PTR OnCommand(UINT message, WPARAM wParam, LPARAM lParam) override {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        // An edit control ran out of memory: an error box is shown and the dialog stays open.
        if ((id == IDC_AUTH_USER || id == IDC_AUTH_PASSWORD) && code == EN_ERRSPACE) {
            if (g_messageBoxes) g_messageBoxes->ShowError(Handle(), IDS_OUT_OF_MEMORY, nullptr, nullptr);
            return TRUE;
        }
        // Only a notification code of 0 accepts; any other code from OK goes to the base handler.
        if (id == IDOK && code == 0) {
            Accept();
            return TRUE;
        }
        if (id == IDCANCEL) {
            Cancel();
            return TRUE;
        }
        return DialogBase::OnCommand(message, wParam, lParam);
    }

private:
    // Room for longest characters plus the terminator; the string is cut to the count
    // GetDlgItemTextA returns, so a return of 0 gives an empty string.
    std::string Field(int id, int longest) const {
        std::string text(static_cast<size_t>(longest) + 1, '\0');
        int n = GetDlgItemTextA(Handle(), id, &text[0], longest + 1);
        text.resize(static_cast<size_t>(n > 0 ? n : 0));
        return text;
    }

    void Accept() {
        const std::string user = Field(IDC_AUTH_USER, kLongestUserName);
        const std::string password = Field(IDC_AUTH_PASSWORD, kLongestPassword);
        // Only the name is kept in the window list; the password stays in retry_ alone.
        if (IsProxyMode(mode_)) g_windowList->SetProxyUserName(view_, user.c_str());
        else g_windowList->SetLoginUserName(view_, user.c_str());
        retry_ = {user, password};
        End(IDOK);
    }

    void Cancel() {
        (void)StopWindowLoad(view_, true);
        g_windowList->SetLoadState(view_, kWindowIdle);
        // Without preferences, strategy 2 applies. Strategy 0 always shows the server's reply, 2
        // only when its status is 400 or higher, and any other value never does.
        const int strategy = g_preferences ? g_preferences->Get(PrefInt::HttpErrorStrategy) : 2;
        const bool hasReply = url_->GetHttpStatus() >= 400;
        if (strategy == 0 || (strategy == 2 && hasReply)) ShowReply();
        // The name is forgotten, so the next request starts with an empty field.
        if (IsProxyMode(mode_)) g_windowList->SetProxyUserName(view_, "");
        else g_windowList->SetLoginUserName(view_, "");
        End(IDCANCEL);
    }

    // The server's own answer (its page about the refusal) in the window.
    void ShowReply() {
        if (DocumentDispatch* dispatch = GetDocumentDispatch()) {
            dispatch->DocumentStarting(view_, url_);
            dispatch->DocumentLoaded(view_, url_);
        } else {
            (void)g_windowList->ShowUrl(view_, url_, 0, false);
        }
    }

    void End(int result) {
        // Cleared only while it still points at this dialog, so a handle set meanwhile by another
        // dialog stays.
        if (DocumentWindow* w = g_windowList->FindWindowById(view_); w && w->toolbarDialog == Handle())
            w->toolbarDialog = nullptr;
        EndDialog(Handle(), result);
    }

public:
    // Public so RequestAuthentication can read it after RunModal returns.
    struct Credentials {
        std::string user, password;
    } retry_;

private:
    HWND view_;
    uint32_t mode_;
    UrlHandle url_;
};

}  // namespace

INT_PTR RequestAuthentication(HWND view, uint32_t mode, uint32_t recordId) {
    DocumentWindow* w = g_windowList ? g_windowList->FindWindowById(view) : nullptr;
    if (!w) return 0;
    if (g_busy) {
        // Reposted with the same mode and record id, to be tried again after 300 ms; this call
        // returns 0.
        if (MessageHandler* handler = w->Handler()) (void)handler->PostDelayed(kMsgAuthNeeded, mode, recordId, kRetryDelayMs);
        return 0;
    }
    UrlHandle url = w->GetUrlById(recordId);
    if (url.IsEmpty()) return 0;
    AuthenticationDialog dialog(view, mode, url);
    // Set only for the modal run and cleared right after it, whatever the result.
    g_busy = true;
    HINSTANCE instance = g_instance ? g_instance : GetModuleHandleA(nullptr);
    INT_PTR result = dialog.RunModal(instance, "AUTHENTICATE", w->Frame());
    g_busy = false;
    // The window may have gone while the dialog was open.
    if (result == IDOK && g_windowList->IsDocumentWindow(view) && url->GetLoadStatusHere() != kLoadLoading) {
        // If the retry cannot start, the window's load is stopped.
        if (!url->RetryWithCredentials(dialog.retry_.user.c_str(), dialog.retry_.password.c_str())) {
            (void)StopWindowLoad(view, true);
        }
    }
    return result;
}
