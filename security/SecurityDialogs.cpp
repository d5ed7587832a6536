/*
 * Runs the security dialogs: protocol settings, cipher selection, password entry, certificate
 * lists and single-certificate prompts. The settings dialog keeps a working SecurityManager in
 * g_workingSecurityManager while it is open. The cipher dialog and the certificate lists opened
 * from it edit that copy. OK hands the copy to ReplaceSharedSecurityManager, and Cancel deletes
 * it. Certificate dialogs report their outcome through g_certificateDialogResult, and each modal
 * run goes through RunModal, which counts open dialogs in g_securityDialogsBusy. The file also
 * registers the menu command for the settings dialog, builds a certificate's view text, and feeds
 * directory listings and file contents into the random seed.
 */
#include "security/SecurityDialogs.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "core/AppGlobals.h"
#include "core/CommandDispatcher.h"
#include "core/DialogRuntime.h"
#include "core/MessageBoxes.h"
#include "core/Preferences.h"
#include "core/WindowBase.h"
#include "resources/CoreIds.h"
#include "resources/SecurityIds.h"
#include "security/Certificate.h"
#include "security/CertificateInstall.h"
#include "security/CertificateText.h"
#include "security/SecurityLibrary.h"
#include "security/SecurityManager.h"
#include "security/SecurityPrompts.h"
#include "security/SecurityStrings.h"

// Outcome left for callers by the certificate dialogs: 0 when refused or cancelled, 1 when
// accepted, and for client-certificate selection the chosen row's position plus one.
uint32_t g_certificateDialogResult = 0;
// Number of security dialogs currently running; nested dialogs raise it further, so a cipher
// dialog opened from the settings dialog makes it 2.
int g_securityDialogsBusy = 0;

namespace {

// Help contexts, each passed both to DialogBase and to OpenHelpTopic, so a dialog's help button
// and its base class use the same topic.
constexpr int kSecurityHelpContext = 20140;
constexpr int kCipherHelpContext = 20141;
constexpr int kCertificateHelpContext = 20142;
// The password edit control accepts at most this many characters; the read buffer adds one byte
// for the terminator.
constexpr int kPasswordTextLimit = 255;

HINSTANCE Instance() {
    // Falls back to the executable's own module handle when g_instance has not been set, so string
    // and dialog resources are still found.
    return g_instance ? g_instance : GetModuleHandleA(nullptr);
}

std::string LoadText(UINT id) {
    // LoadStringA truncates to the 400-byte buffer, and a missing string id leaves the text empty.
    char text[400] = "";
    LoadStringA(Instance(), id, text, sizeof text);
    return text;
}

bool Checked(HWND dialog, int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void Check(HWND dialog, int id, bool on) {
    CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

// Counts a security dialog as open for as long as it runs.
struct BusyScope {
    BusyScope() { ++g_securityDialogsBusy; }
    ~BusyScope() { --g_securityDialogsBusy; }
};

INT_PTR RunModal(DialogBase& dialog, const char* name, HWND owner) {
    // Held across the whole modal loop, so the count stays raised until the dialog has closed,
    // even if RunModal leaves early.
    BusyScope busy;
    return dialog.RunModal(Instance(), name, owner);
}

// ---- SECURITYDLG ------------------------------------------------------------

class SecuritySettingsDialog : public DialogBase {
public:
    SecuritySettingsDialog() : DialogBase(kSecurityHelpContext) {}
    // Deletes the working manager if neither OK nor Cancel took it, for example when the dialog is
    // destroyed some other way.
    ~SecuritySettingsDialog() override { DropWorking(); }

protected:
    INT_PTR OnInitDialog() override {
        // Clears any copy left by an earlier run before making a fresh one; SecurityManager(true)
        // builds the copy that the nested dialogs edit.
        DropWorking();
        g_workingSecurityManager = new (std::nothrow) SecurityManager(true);
        SecurityManager* m = g_workingSecurityManager;
        if (!m) {
            // Without a working copy the dialog ends with the cancel code 2 at once.
            EndDialog(Handle(), 2);
            return TRUE;
        }
        HWND d = Handle();
        Check(d, IDC_SEC_ENABLE_SSL2, m->enableSsl2 != 0);
        Check(d, IDC_SEC_ENABLE_SSL3, m->enableSsl3 != 0);
        Check(d, IDC_SEC_ENABLE_TLS10, m->enableTls10 != 0);
        Check(d, IDC_SEC_WARN_FORM, g_preferences && g_preferences->Get(PrefInt::WarnInsecureForm) != 0);
        // The two radio buttons map policy 0 to asking once and 1 to asking every time; any other
        // value leaves both unchecked.
        Check(d, IDC_SEC_ASK_ONCE, m->askPasswordPolicy == 0);
        Check(d, IDC_SEC_ASK_EVERY_TIME, m->askPasswordPolicy == 1);
        return TRUE;
    }

    INT_PTR OnCommand(UINT message, WPARAM wParam, LPARAM lParam) override {
        HWND d = Handle();
        switch (LOWORD(wParam)) {
            case IDOK: return OnOk();
            case IDCANCEL: return OnCancel();
            case IDC_SEC_CONFIGURE_V2:
            // Both configure buttons open the same cipher dialog; the button id itself is passed
            // as the mode and picks SSL v2 or SSL v3/TLS.
            case IDC_SEC_CONFIGURE_V3: OpenCipherDialog(d, LOWORD(wParam)); return TRUE;
            case IDC_SEC_PERSONAL: OpenCertificateList(d, kCertListPersonal, nullptr); return TRUE;
            case IDC_SEC_AUTHORITIES: OpenCertificateList(d, kCertListAuthorities, nullptr); return TRUE;
            case IDC_SEC_SET_PASSWORD: ChangeSecurityPasswordAndTell(d); return TRUE;
            case IDC_SEC_HELP: OpenHelpTopic(d, 1, kSecurityHelpContext); return TRUE;
            default: return DialogBase::OnCommand(message, wParam, lParam);
        }
    }

private:
    INT_PTR OnOk() {
        HWND d = Handle();
        SecurityManager* m = g_workingSecurityManager;
        // With no working copy there is nothing to save, so OK acts as Cancel.
        if (!m) return OnCancel();
        m->enableSsl2 = Checked(d, IDC_SEC_ENABLE_SSL2);
        m->enableSsl3 = Checked(d, IDC_SEC_ENABLE_SSL3);
        m->enableTls10 = Checked(d, IDC_SEC_ENABLE_TLS10);
        // Security counts as enabled when at least one protocol box is checked; with all three
        // unchecked it is 0 and the library is stopped below.
        m->securityEnabled = m->enableSsl2 || m->enableSsl3 || m->enableTls10 ? 1 : 0;
        if (g_preferences) g_preferences->Set(PrefInt::WarnInsecureForm, Checked(d, IDC_SEC_WARN_FORM) ? 1 : 0);
        // If neither radio button is checked, the previous policy is kept.
        if (Checked(d, IDC_SEC_ASK_ONCE))
            m->askPasswordPolicy = 0;
        else if (Checked(d, IDC_SEC_ASK_EVERY_TIME))
            m->askPasswordPolicy = 1;
        bool enabled = m->securityEnabled != 0;
        // The global is cleared before the hand-over, so that the destructor's DropWorking cannot
        // delete the manager that now belongs to the shared slot.
        g_workingSecurityManager = nullptr;
        ReplaceSharedSecurityManager(m);
        if (!enabled) StopSecurityLibrary();
        EndDialog(d, 1);
        return TRUE;
    }

    INT_PTR OnCancel() {
        DropWorking();
        // Stops the library unless a shared manager exists with security enabled; opening this
        // dialog may have started the library without enabling anything.
        if (!g_securityManager || !g_securityManager->securityEnabled) StopSecurityLibrary();
        EndDialog(Handle(), 2);
        return TRUE;
    }

    static void DropWorking() {
        delete g_workingSecurityManager;
        g_workingSecurityManager = nullptr;
    }
};

// ---- SSLCONFIG --------------------------------------------------------------

class CipherDialog : public DialogBase {
public:
    // The mode is the command id that opened the dialog, IDC_SEC_CONFIGURE_V2 or
    // IDC_SEC_CONFIGURE_V3.
    explicit CipherDialog(int mode) : DialogBase(kCipherHelpContext), mode_(mode) {}

protected:
    INT_PTR OnInitDialog() override {
        HWND d = Handle();
        const char* name = Ssl2() ? "SSL v2" : "SSL v3/TLS v1";
        SetWindowTextA(d, name);
        SetDlgItemTextA(d, IDC_SSLCONFIG_PROTOCOL, name);
        SecurityManager* m = g_workingSecurityManager;
        HWND list = GetDlgItem(d, IDC_SSLCONFIG_LIST);
        // GetCipherSuite is asked for consecutive indexes until it returns null, so the list holds
        // every suite it knows of that matches the mode.
        for (int n = 0;; ++n) {
            std::unique_ptr<CipherSuite> suite = GetCipherSuite(n);
            if (!suite) break;
            // Keeps SSL3 suites only in v3 mode and the others only in v2 mode, because IsSsl3()
            // must differ from Ssl2().
            if (suite->IsSsl3() == Ssl2()) continue;
            const CipherSuiteRow& row = suite->Row();
            auto item = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.text));
            // A negative result (LB_ERR or LB_ERRSPACE) means the string was not added, so the row
            // is neither remembered nor selected.
            if (item < 0) continue;
            rows_.push_back(&row);
            // Each item's data is its position in rows_, not its list position, so a sorting list
            // box can still be mapped back to its suite.
            SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(item), static_cast<LPARAM>(rows_.size() - 1));
            // SSL2 kinds are saved as three id bytes and SSL3 suites as the last two. A row starts
            // selected when its id is already in the saved list.
            bool saved = Ssl2() ? m->preferences.savedSsl2Kinds.Contains(Ssl2CipherKindItem(row.id[0], row.id[1], row.id[2]))
                                : m->preferences.savedSsl3Suites.Contains(CipherSuiteItem(row.id[1], row.id[2]));
            if (saved) SendMessageA(list, LB_SETSEL, TRUE, item);
        }
        return TRUE;
    }

    INT_PTR OnCommand(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (LOWORD(wParam)) {
            case IDOK: Save(); EndDialog(Handle(), 1); return TRUE;
            case IDCANCEL: EndDialog(Handle(), 2); return TRUE;
            case IDC_SEC_HELP: OpenHelpTopic(Handle(), 1, kCipherHelpContext); return TRUE;
            default: return DialogBase::OnCommand(message, wParam, lParam);
        }
    }

private:
    // Ssl2 is true only for the v2 button id; any other mode is treated as SSL v3/TLS.
    bool Ssl2() const { return mode_ == IDC_SEC_CONFIGURE_V2; }

    void Save() {
        // Relies on OpenCipherDialog having refused to open without a working manager.
        SecurityManager* m = g_workingSecurityManager;
        HWND list = GetDlgItem(Handle(), IDC_SSLCONFIG_LIST);
        auto count = SendMessageA(list, LB_GETSELCOUNT, 0, 0);
        // LB_GETSELCOUNT returns LB_ERR (negative) for a single-selection list; the guard then
        // leaves the vector empty and the saved list becomes empty.
        std::vector<int> selected(count > 0 ? static_cast<size_t>(count) : 0);
        if (count > 0) SendMessageA(list, LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(selected.data()));
        CipherPreferences& p = m->preferences;
        // Only the list for this dialog's protocol is rebuilt; the other protocol's saved list is
        // left untouched.
        if (Ssl2())
            p.savedSsl2Kinds.Resize(0);
        else
            p.savedSsl3Suites.Resize(0);
        // From the last selected row to the first: the saved order is the
        // order of preference.
        for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
            auto index = SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(*it), 0);
            // Item data outside rows_ is skipped rather than indexed.
            if (index < 0 || static_cast<size_t>(index) >= rows_.size()) continue;
            const uint8_t* id = rows_[static_cast<size_t>(index)]->id;
            if (Ssl2())
                p.savedSsl2Kinds.Append(Ssl2CipherKindItem(id[0], id[1], id[2]));
            else
                p.savedSsl3Suites.Append(CipherSuiteItem(id[1], id[2]));
        }
        // The active list is made equal to the saved one, so the new choice counts for the working
        // copy's connections, not only for what is stored.
        if (Ssl2())
            p.activeSsl2Kinds.Copy(p.savedSsl2Kinds);
        else
            p.activeSsl3Suites.Copy(p.savedSsl3Suites);
    }

    // Holds the opening command id passed to the constructor.
    int mode_;
    // Indexed by the item data stored in the list box.
    std::vector<const CipherSuiteRow*> rows_;
};

// ---- ASKPASSWORD ------------------------------------------------------------

class PasswordDialog : public DialogBase {
public:
    // Writes into the caller's ByteVector only when OK is pressed; on Cancel it is left unchanged.
    PasswordDialog(const char* prompt, ByteVector& out) : DialogBase(kSecurityHelpContext), prompt_(prompt), out_(out) {}

protected:
    INT_PTR OnInitDialog() override {
        // A null or empty prompt keeps the dialog template's own text.
        if (prompt_ && *prompt_) SetDlgItemTextA(Handle(), IDC_ASKPASSWORD_PROMPT, prompt_);
        SendDlgItemMessageA(Handle(), IDC_ASKPASSWORD_EDIT, EM_LIMITTEXT, kPasswordTextLimit, 0);
        SetFocus(GetDlgItem(Handle(), IDC_ASKPASSWORD_EDIT));
        return FALSE;  // the focus is set
    }

    INT_PTR OnCommand(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (LOWORD(wParam)) {
            case IDOK: {
                char text[kPasswordTextLimit + 1] = "";
                // n is the count of characters copied, without the terminator; a failure returns
                // 0, and the clamp makes an empty password from it.
                int n = GetDlgItemTextA(Handle(), IDC_ASKPASSWORD_EDIT, text, sizeof text);
                out_.SetBytes(reinterpret_cast<const uint8_t*>(text), static_cast<uint32_t>(n > 0 ? n : 0));
                // The stack copy and the edit control are both wiped once the bytes are in out_,
                // so the password is left only in the caller's vector.
                SecureZeroMemory(text, sizeof text);
                SetDlgItemTextA(Handle(), IDC_ASKPASSWORD_EDIT, "");
                EndDialog(Handle(), 1);
                return TRUE;
            }
            case IDCANCEL: EndDialog(Handle(), 2); return TRUE;
            default: return DialogBase::OnCommand(message, wParam, lParam);
        }
    }

private:
    // Pointer kept as given; it is read only in OnInitDialog.
    const char* prompt_;
    ByteVector& out_;
};

// ---- the certificate view ---------------------------------------------------

std::string NameText(const Certificate* chain, uint32_t i, bool issuer) {
    std::string text;
    // With no chain the name stays empty, so the fields show blank text.
    if (chain) JoinNameFields(text, chain->NameFields(i, issuer));
    return text;
}

// Fills the name, issuer and detail fields for certificate i of the chain; a null chain clears all
// three.
void ShowCertificate(HWND d, const Certificate* chain, uint32_t i) {
    SetDlgItemTextA(d, IDC_CERT_NAME, NameText(chain, i, false).c_str());
    SetDlgItemTextA(d, IDC_CERT_ISSUER, NameText(chain, i, true).c_str());
    SetDlgItemTextA(d, IDC_CERT_TEXT, chain ? CertificateViewText(*chain, i).c_str() : "");
}

// The manager a certificate dialog works with: the working one, else the
// shared one.
SecurityManager* DialogManager() {
    // While the settings dialog is open, lists opened from it work on its uncommitted copy;
    // otherwise they act on the shared manager directly.
    return g_workingSecurityManager ? g_workingSecurityManager : g_securityManager;
}

// Refuses a certificate dialog that cannot work: false (the user told).
bool CertificateDialogsAvailable(HWND owner) {
    SecurityManager* m = DialogManager();
    // The store is made on first use, here as anywhere.
    if (!m) m = SecurityManager::Shared();
    // Two refusals: a store that exists and is usable but has security turned off gets the
    // not-available message, while a missing store, an unavailable one, or one without certificate
    // support gets the operation-disabled message.
    if (m && !m->unavailable && !m->securityEnabled) {
        ShowSecurityMessage(owner, IDS_SECURITY_NOT_AVAILABLE);
        return false;
    }
    if (!m || m->unavailable || !m->haveCertificateSupport) {
        ShowSecurityMessage(owner, IDS_SECURITY_OPERATION_DISABLED);
        return false;
    }
    return true;
}

// ---- PERSONALCERT -----------------------------------------------------------

struct CaptionAndHeading {
    int mode;
    UINT caption;
    UINT heading;
};

// Caption and heading string ids for each list mode; a mode missing from this table keeps the
// template's texts.
constexpr CaptionAndHeading kListModes[] = {
    {kCertListPersonal, IDS_CERT_CAPTION_PERSONAL, IDS_CERT_HEADING_PERSONAL},
    {kCertListAuthorities, IDS_CERT_CAPTION_SITE, IDS_CERT_HEADING_SITE},
    {kCertListInstallAuthority, IDS_CERT_CAPTION_INSTALL_CA, IDS_CERT_HEADING_INSTALL_CA},
    {kCertListInstallPersonal, IDS_CERT_CAPTION_INSTALL_CLIENT, IDS_CERT_HEADING_INSTALL_CLIENT},
    {kCertListPem, IDS_CERT_CAPTION_PEM, IDS_CERT_HEADING_PEM},
    {kCertListSelectClient, IDS_CERT_CAPTION_SELECT_CLIENT, IDS_CERT_HEADING_SELECT_CLIENT},
    {kCertListSendWarning, IDS_CERT_CAPTION_WARNING, IDS_CERT_HEADING_SEND},
    {kCertListWrongName, IDS_CERT_CAPTION_WRONG_NAME, IDS_CERT_HEADING_WRONG_NAME},
    {kCertListSignerNotFound, IDS_CERT_CAPTION_SIGNER, IDS_CERT_HEADING_SIGNER},
    {kCertListQuestion, IDS_CERT_CAPTION_QUESTION, IDS_CERT_HEADING_QUESTION},
};

// Shows a list of certificates in one of the kListModes modes and keeps deletions and flag changes
// on its own rows until OK.
class CertificateListDialog : public DialogBase {
public:
    // chain is needed only for modes that list a received chain, and candidates only for
    // kCertListSelectClient; either may be null otherwise.
    CertificateListDialog(int mode, const Certificate* chain, const std::vector<StoredCertificate*>* candidates)
        : DialogBase(kCertificateHelpContext), mode_(mode), chain_(chain), candidates_(candidates) {}

protected:
    INT_PTR OnInitDialog() override {
        HWND d = Handle();
        for (const CaptionAndHeading& m : kListModes) {
            if (m.mode != mode_) continue;
            SetWindowTextA(d, LoadText(m.caption).c_str());
            SetDlgItemTextA(d, IDC_CERT_HEADING, LoadText(m.heading).c_str());
        }
        // Set when a signer-not-found chain ends in a self-signed certificate: the chain's top is
        // then a root the user may install, so the heading, the delete button and the boxes are
        // reused for that.
        selfSignedTop_ = mode_ == kCertListSignerNotFound && chain_ && chain_->Count() &&
                         chain_->IsSelfSigned(chain_->Count() - 1);
        if (selfSignedTop_) SetDlgItemTextA(d, IDC_CERT_HEADING, LoadText(IDS_CERT_HEADING_ROOT).c_str());
        bool listMode = mode_ == kCertListPersonal || mode_ == kCertListAuthorities;
        if (mode_ == kCertListSendWarning || mode_ == kCertListWrongName || mode_ == kCertListSignerNotFound ||
            mode_ == kCertListQuestion)
            SetDlgItemTextA(d, IDOK, LoadText(IDS_CERT_ACCEPT_BUTTON).c_str());
        if (selfSignedTop_) {
            SetDlgItemTextA(d, IDC_CERT_DELETE, LoadText(IDS_CERT_INSTALL_BUTTON).c_str());
            // Defaults for installing the root: connections allowed, no warning before sending.
            Check(d, IDC_CERT_ALLOW, true);
            Check(d, IDC_CERT_WARN, false);
        } else if (!listMode) {
            // Only the personal and authority lists and the root-install case use the delete
            // button; the other modes hide it.
            ShowWindow(GetDlgItem(d, IDC_CERT_DELETE), SW_HIDE);
        }
        // The allow and warn boxes can be edited only for the authority list or for the root about
        // to be installed.
        bool flags = mode_ == kCertListAuthorities || selfSignedTop_;
        EnableWindow(GetDlgItem(d, IDC_CERT_ALLOW), flags);
        EnableWindow(GetDlgItem(d, IDC_CERT_WARN), flags);
        FillRows();
        HWND list = GetDlgItem(d, IDC_CERT_LIST);
        for (size_t i = 0; i < rows_.size(); ++i) {
            auto item = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(rows_[i].name.c_str()));
            // As in the cipher dialog, item data holds the rows_ index, so a sorted list box still
            // maps to the right row.
            if (item >= 0) SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(item), static_cast<LPARAM>(i));
        }
        // Selecting item 0 of an empty list finds no row, so the view is cleared.
        Select(0);
        // With no entries there is nothing to delete, so the button starts disabled.
        if (listMode) EnableWindow(GetDlgItem(d, IDC_CERT_DELETE), !rows_.empty());
        return TRUE;
    }

    INT_PTR OnCommand(UINT message, WPARAM wParam, LPARAM lParam) override {
        HWND d = Handle();
        switch (LOWORD(wParam)) {
            case IDOK: return OnOk();
            case IDCANCEL:
                g_certificateDialogResult = 0;
                // Dropping the rows discards pending deletions and flag changes; the store is not
                // touched.
                rows_.clear();
                EndDialog(d, 2);
                return TRUE;
            case IDC_CERT_LIST:
                if (HIWORD(wParam) == LBN_SELCHANGE) Select(static_cast<int>(SendMessageA(GetDlgItem(d, IDC_CERT_LIST), LB_GETCURSEL, 0, 0)));
                return TRUE;
            case IDC_CERT_ALLOW:
            case IDC_CERT_WARN:
                if (Row* row = Selected()) {
                    // Changes are kept on the row only; for the authority list they reach the
                    // stored entry at OK.
                    row->notAllowed = !Checked(d, IDC_CERT_ALLOW);
                    row->warn = Checked(d, IDC_CERT_WARN);
                }
                return TRUE;
            // In the root-install case the delete button was relabelled as install.
            case IDC_CERT_DELETE: return selfSignedTop_ ? OnInstall() : OnDelete();
            case IDC_SEC_HELP: OpenHelpTopic(d, 1, kCertificateHelpContext); return TRUE;
            default: return DialogBase::OnCommand(message, wParam, lParam);
        }
    }

private:
    // One list entry: stored is set only for store and candidate rows, and index is the position
    // within chain for rows taken from a received chain.
    struct Row {
        std::string name;
        const Certificate* chain = nullptr;
        uint32_t index = 0;
        StoredCertificate* stored = nullptr;
        // Marks a removal that takes effect only at OK.
        bool deleted = false;
        bool warn = false;
        bool notAllowed = false;
    };

    static std::string EntryName(const ByteVector& displayName) {
        const char* p = reinterpret_cast<const char*>(displayName.Data());
        // The display name need not be null-terminated, so strnlen stops at the vector's length;
        // no data gives an empty name.
        return p ? std::string(p, strnlen(p, displayName.Length())) : std::string();
    }

    void FillRows() {
        SecurityManager* m = DialogManager();
        if (mode_ == kCertListPersonal || mode_ == kCertListAuthorities) {
            bool personal = mode_ == kCertListPersonal;
            // Loads the matching part of the store before walking its list, so the rows reflect
            // what is stored.
            m->Load(personal ? kLoadPersonal : kLoadAuthorities);
            OwningNodeList& list = personal ? m->personalCertificates : m->authorities;
            for (ListNode* n = list.First(); n; n = n->Next()) {
                auto* entry = static_cast<StoredCertificate*>(n);
                Row row;
                row.name = EntryName(entry->displayName);
                row.stored = entry;
                // An entry with no certificate bytes gets no chain, and selecting it shows empty
                // fields.
                row.chain = entry->certificate.Length() ? entry->Parsed() : nullptr;
                row.warn = entry->warnBeforeSending != 0;
                row.notAllowed = entry->allowConnections == 0;
                rows_.push_back(row);
            }
        } else if (mode_ == kCertListSelectClient && candidates_) {
            for (StoredCertificate* entry : *candidates_) {
                Row row;
                row.name = EntryName(entry->displayName);
                row.stored = entry;
                row.chain = entry->Parsed();
                rows_.push_back(row);
            }
        } else if (chain_) {
            // Every other mode lists each certificate of the received chain, named by its subject
            // fields, in chain order.
            for (uint32_t i = 0; i < chain_->Count(); ++i) {
                ShortByteVector name;
                CertificateDisplayName(chain_->NameFields(i, false), name);
                Row row;
                row.name = EntryName(name);
                row.chain = chain_;
                row.index = i;
                rows_.push_back(row);
            }
        }
    }

    Row* Selected() {
        HWND list = GetDlgItem(Handle(), IDC_CERT_LIST);
        auto item = SendMessageA(list, LB_GETCURSEL, 0, 0);
        if (item < 0) return nullptr;
        auto index = SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(item), 0);
        // Returns null when nothing is selected or the item data is out of range, and callers
        // treat that as "no row".
        return index >= 0 && static_cast<size_t>(index) < rows_.size() ? &rows_[static_cast<size_t>(index)] : nullptr;
    }

    void Select(int item) {
        HWND d = Handle();
        SendMessageA(GetDlgItem(d, IDC_CERT_LIST), LB_SETCURSEL, static_cast<WPARAM>(item), 0);
        Row* row = Selected();
        ShowCertificate(d, row ? row->chain : nullptr, row ? row->index : 0);
        // Only the authority list loads the row's flags into the boxes; in the root-install case
        // they keep the defaults set at start.
        if (row && mode_ == kCertListAuthorities) {
            Check(d, IDC_CERT_ALLOW, !row->notAllowed);
            Check(d, IDC_CERT_WARN, row->warn);
        }
    }

    INT_PTR OnDelete() {
        HWND d = Handle();
        HWND list = GetDlgItem(d, IDC_CERT_LIST);
        auto item = SendMessageA(list, LB_GETCURSEL, 0, 0);
        Row* row = Selected();
        if (!row) return TRUE;
        row->deleted = true;
        SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(item), 0);
        auto left = SendMessageA(list, LB_GETCOUNT, 0, 0);
        // Selection moves to the previous item, or to the first when the top one was removed:
        // deleting item 2 of 4 selects item 1.
        if (left > 0) Select(item > 0 ? static_cast<int>(item - 1) : 0);
        else ShowCertificate(d, nullptr, 0);
        // Disables delete once the list is empty.
        EnableWindow(GetDlgItem(d, IDC_CERT_DELETE), left > 0);
        return TRUE;
    }

    // The root the server sent, installed as an authority with the boxes'
    // flags; the chain is then accepted.
    INT_PTR OnInstall() {
        HWND d = Handle();
        CertificateList top;
        // The last encoded certificate is the chain's top, the self-signed root, and only it is
        // installed.
        const CertificateList& encoded = chain_->Encoded();
        top.Append(encoded.Item(encoded.Count() - 1));
        InstallCertificates(d, false, top, Checked(d, IDC_CERT_ALLOW), Checked(d, IDC_CERT_WARN));
        g_certificateDialogResult = 1;
        EndDialog(d, 1);
        return TRUE;
    }

    INT_PTR OnOk() {
        HWND d = Handle();
        if (mode_ == kCertListPersonal || mode_ == kCertListAuthorities) {
            for (Row& row : rows_) {
                // Pending deletions are applied now: the entry is unlinked from its store list and
                // then freed.
                if (row.deleted) {
                    row.stored->Remove();
                    delete row.stored;
                } else if (mode_ == kCertListAuthorities) {
                    // Flags are written back for authorities only; personal entries have no such
                    // boxes.
                    row.stored->allowConnections = row.notAllowed ? 0 : 1;
                    row.stored->warnBeforeSending = row.warn ? 1 : 0;
                }
            }
        } else if (mode_ == kCertListSelectClient) {
            Row* row = Selected();
            // The result is the row's position plus one, so choosing the second candidate gives 2
            // and no selection gives 0.
            g_certificateDialogResult = row ? static_cast<uint32_t>(row - rows_.data()) + 1 : 0;
        } else {
            // Every prompt mode treats OK as accepting the chain.
            g_certificateDialogResult = 1;
        }
        EndDialog(d, 1);
        return TRUE;
    }

    int mode_;
    const Certificate* chain_;
    const std::vector<StoredCertificate*>* candidates_;
    std::vector<Row> rows_;
    // True only in the signer-not-found mode when the top certificate is self-signed; it redirects
    // the delete button to OnInstall.
    bool selfSignedTop_ = false;
};

// ---- ACCEPTCERTIFI ----------------------------------------------------------

class CertificateDialog : public DialogBase {
public:
    // Shows certificate number "shown" of the chain; the chain is held by reference and must
    // outlive the dialog.
    CertificateDialog(int mode, const Certificate& chain, uint32_t shown)
        : DialogBase(kCertificateHelpContext), mode_(mode), chain_(chain), shown_(shown) {}

protected:
    INT_PTR OnInitDialog() override {
        HWND d = Handle();
        if (mode_ == kCertDialogExpiredAuthority) {
            SetWindowTextA(d, LoadText(IDS_CERT_CAPTION_EXPIRED).c_str());
            SetDlgItemTextA(d, IDC_ACCEPT_TEXT, LoadText(IDS_CERT_TEXT_EXPIRED).c_str());
            // For an expired authority there is no plain refusal: the user either accepts or
            // removes the authority, and the install button is relabelled for removal.
            ShowWindow(GetDlgItem(d, IDCANCEL), SW_HIDE);
            SetDlgItemTextA(d, IDC_ACCEPT_INSTALL, LoadText(IDS_CERT_REMOVE_BUTTON).c_str());
        } else if (mode_ == kCertDialogSignerNotFound) {
            SetWindowTextA(d, LoadText(IDS_CERT_CAPTION_SIGNER).c_str());
            SetDlgItemTextA(d, IDC_ACCEPT_TEXT, LoadText(IDS_CERT_TEXT_SIGNER).c_str());
            ShowWindow(GetDlgItem(d, IDC_ACCEPT_INSTALL), SW_HIDE);
        }
        // The flag boxes are only shown here and can never be changed.
        EnableWindow(GetDlgItem(d, IDC_CERT_ALLOW), FALSE);
        EnableWindow(GetDlgItem(d, IDC_CERT_WARN), FALSE);
        ShowCertificate(d, &chain_, shown_);
        return TRUE;
    }

    INT_PTR OnCommand(UINT message, WPARAM wParam, LPARAM lParam) override {
        HWND d = Handle();
        switch (LOWORD(wParam)) {
            case IDC_ACCEPT_ACCEPT:
            case IDOK:
                // Only these modes set the result to 1 on accept; in other modes OK ends the
                // dialog without writing g_certificateDialogResult.
                if (mode_ == kCertListWrongName || mode_ == kCertDialogExpiredAuthority ||
                    mode_ == kCertDialogSignerNotFound)
                    g_certificateDialogResult = 1;
                EndDialog(d, 1);
                return TRUE;
            case IDCANCEL:
                g_certificateDialogResult = 0;
                EndDialog(d, 2);
                return TRUE;
            case IDC_ACCEPT_INSTALL:
                if (mode_ == kCertDialogExpiredAuthority) RemoveExpired();
                // Removing the expired authority still refuses the connection, so the result is 0
                // as for Cancel.
                g_certificateDialogResult = 0;
                EndDialog(d, 2);
                return TRUE;
            case IDC_SEC_HELP: OpenHelpTopic(d, 1, kCertificateHelpContext); return TRUE;
            default: return DialogBase::OnCommand(message, wParam, lParam);
        }
    }

private:
    // Removes the stored authority of the shown certificate's subject; the
    // store is replaced and saved as the settings dialog's OK does.
    void RemoveExpired() {
        auto* working = new (std::nothrow) SecurityManager(true);
        // If allocation fails, nothing is removed and the store stays as it was.
        if (!working) return;
        working->Load(kLoadAuthorities);
        ShortByteVector subject;
        chain_.NameLine(shown_, false, subject);
        // When no stored authority matches, the reloaded store is still passed to
        // ReplaceSharedSecurityManager unchanged.
        if (StoredCertificate* entry = working->FindAuthorityBySubject(subject)) {
            entry->Remove();
            delete entry;
        }
        ReplaceSharedSecurityManager(working);
    }

    int mode_;
    const Certificate& chain_;
    uint32_t shown_;
};

}  // namespace

INT_PTR OpenSecurityDialog(HWND owner) {
    SecuritySettingsDialog dialog;
    return RunModal(dialog, "SECURITYDLG", owner);
}

INT_PTR OpenCipherDialog(HWND owner, int mode) {
    // The cipher dialog edits only the settings dialog's working copy, so outside that dialog it
    // is refused with -1.
    if (!g_workingSecurityManager) {
        ShowSecurityMessage(owner, IDS_SECURITY_NOT_AVAILABLE);
        return -1;
    }
    CipherDialog dialog(mode);
    return RunModal(dialog, "SSLCONFIG", owner);
}

// Returns 1 with the password in out after OK, or 2 after Cancel with out unchanged.
INT_PTR AskPasswordDialog(HWND owner, const char* prompt, ByteVector& out) {
    PasswordDialog dialog(prompt, out);
    return RunModal(dialog, "ASKPASSWORD", owner);
}

INT_PTR OpenCertificateList(HWND owner, int mode, const Certificate* chain,
                            const std::vector<StoredCertificate*>* candidates) {
    // -1 means the list was refused and the user has already been told why.
    if (!CertificateDialogsAvailable(owner)) return -1;
    CertificateListDialog dialog(mode, chain, candidates);
    return RunModal(dialog, "PERSONALCERT", owner);
}

INT_PTR OpenCertificateDialog(HWND owner, int mode, const Certificate& chain, uint32_t shown) {
    CertificateDialog dialog(mode, chain, shown);
    return RunModal(dialog, "ACCEPTCERTIFI", owner);
}

// Opens the settings dialog modally over the window that sent the command and always returns 0.
static LRESULT OnSecurityCommand(HWND window, UINT, WPARAM, LPARAM) {
    OpenSecurityDialog(window);
    return 0;
}

void RegisterSecurityCommands() {
    RegisterCommand(CMD_SECURITY, &OnSecurityCommand);
}

// The optional connection line comes first; if the entry cannot be filled, only that line is
// returned. The subject and issuer texts produced by FormatCertificateText are not used; only the
// body is appended.
std::string CertificateViewText(const Certificate& chain, uint32_t i, const char* connectionLine) {
    std::string text = connectionLine ? connectionLine : "";
    CertificateEntry entry;
    if (!FillCertificateEntry(chain, i, entry)) return text;
    std::string body, subject, issuer;
    FormatCertificateText(entry, body, subject, issuer);
    return text + body;
}

void GatherSeedFromFiles(const char* directory) {
    // A null or empty directory name does nothing.
    if (!directory || !*directory) return;
    std::string folder = directory;
    // Adds a trailing backslash so that both the search pattern and the file paths join correctly.
    if (folder.back() != '\\') folder += '\\';
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*.*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    struct Large {
        uint64_t size;
        std::string path;
    };
    std::vector<Large> largest;
    constexpr size_t kRemembered = 10;
    do {
        // Every search record, directories included, is fed to the seed as raw bytes before the
        // type is checked.
        AddRandomSeed(reinterpret_cast<const uint8_t*>(&found), sizeof found);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        uint64_t size = uint64_t{found.nFileSizeHigh} << 32 | found.nFileSizeLow;
        Large file{size, folder + found.cFileName};
        // Keeps the ten largest files seen: once ten are held, a new file replaces the smallest
        // only if it is strictly larger, so a file equal in size to the smallest is not taken.
        if (largest.size() < kRemembered) {
            largest.push_back(file);
        } else {
            auto smallest = std::min_element(largest.begin(), largest.end(),
                                             [](const Large& a, const Large& b) { return a.size < b.size; });
            if (smallest->size < size) *smallest = file;
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // Each file is read in pieces, and only so far: the seed needs variety,
    // not all of a large cache file.
    constexpr uint64_t kMostPerFile = 1 << 20;
    for (const Large& file : largest) {
        FILE* f = std::fopen(file.path.c_str(), "rb");
        if (!f) continue;
        uint8_t buffer[4096];
        uint64_t total = 0;
        size_t n;
        // The limit is checked before each read of up to 4096 bytes, so a file gives at most 1
        // MiB: a 3 MiB file stops after 256 reads, which is exactly 1,048,576 bytes.
        while (total < kMostPerFile && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
            AddRandomSeed(buffer, static_cast<uint32_t>(n));
            total += n;
        }
        std::fclose(f);
    }
}
