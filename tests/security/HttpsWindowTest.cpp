// An https address in a document window of the real frame under Wine and
// Xvfb: the page from "openssl s_server" (TLS 1.0) shows with its title, and
// the window keeps the level the connection reported.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/FrameWindow.h"
#include "documents/Document.h"
#include "documents/DocumentList.h"
#include "net/Base64.h"
#include "security/SecureConnections.h"
#include "security/SecurityLibrary.h"
#include "security/SecurityManager.h"
#include "security/SslConnection.h"
#include "tests/app/TestFrame.h"
#include "tests/security/SecurityTestData.h"
#include "tests/support/LocalServer.h"
#include "tests/support/SecureTestSession.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WindowTools.h"
#include "windows/OpenUrl.h"
#include "windows/WindowList.h"

using namespace testing_support;

namespace {

// Collects every message box and every security callback as one string each, so a test can assert
// that nothing was shown. SetUp clears it before each test.
std::vector<std::string> g_boxes;
// Installed as the frame's message box function. It records "caption | text", with a null pointer
// recorded as empty, and answers IDOK so that no box waits for a user.
int RecordBox(HWND, const char* text, const char* caption, UINT) {
    g_boxes.push_back(std::string(caption ? caption : "") + " | " + (text ? text : ""));
    return IDOK;
}

// Holds the mode of each certificate question put to kRefusingUser. The tests that keep that
// interface expect this list to stay empty.
std::vector<int> g_questions;
// A user interface that records fatal errors and warnings in g_boxes and returns false to every
// warning and every certificate question. While it is installed, a connection that needs consent
// is refused instead of waiting. Tests that want the program's own dialogs replace it with
// nullptr.
const SslUserInterface kRefusingUser = {
    [](uint32_t code, bool) { g_boxes.push_back("fatal " + std::to_string(code)); },
    [](uint32_t code, bool) {
        g_boxes.push_back("warning " + std::to_string(code));
        return false;
    },
    [](int mode, const Certificate&, const char*) {
        g_questions.push_back(mode);
        return false;
    },
};

class HttpsWindow : public ::testing::Test {
protected:
    // Order matters: the frame with its ini and RecordBox comes first, then the secure session,
    // then the connection installer, and only then the refusing interface, which the tests may
    // replace.
    void SetUp() override {
        g_boxes.clear();
        g_questions.clear();
        // The ini turns off the progress dialog and points the user folder into the scratch
        // directory, so the run writes nothing outside it.
        frame_ = StartTestFrame(frameWindow_, dir_.File("zintu.ini"),
                                "[USER PREFS]\r\nSHOW PROGRESS DIALOG=0\r\nZINTU DIRECTORY=" + dir_.File("user") + "\r\n",
                                RecordBox);
        ASSERT_NE(frame_, nullptr);
        // The session offers only suite 0x02, and trustAuthority_ is read here. A subclass must
        // therefore set that flag in its constructor, which runs before SetUp.
        ASSERT_TRUE(session_.Start(dir_.Path(), {0x02}, trustAuthority_));
        InstallSecureConnections();
        SetSslUserInterface(&kRefusingUser);
    }
    // The frame is ended while the test session still runs, and the session is stopped last.
    void TearDown() override {
        EndTestFrame(frame_);
        session_.Stop();
    }

    struct Question {
        const char* host;
        const char* caption;
        int button;  // the page shows only after IDOK
    };
    // Loads the test server's page by that host name; the question's dialog
    // must come up, and is answered with the button.
    void AskAndAnswer(const Question& k, const char* shot) {
        // The same helper runs once per button, so the trace labels any failure with the dialog
        // and the answer given.
        SCOPED_TRACE(std::string(k.caption) + (k.button == IDOK ? " accepted" : " refused"));
        // Both caches are emptied so that an earlier accept or a resumed session cannot skip the
        // question on the next run.
        ClearSslSessionCache();
        ClearAcceptedCertificates();
        std::string shown;
        // DialogDriver waits for a window with this caption, runs the check, and then presses
        // k.button.
        DialogDriver asker(
            k.caption,
            [&](HWND d) {
                // The dialog's static texts are kept so that the later check can confirm the
                // dialog showed some text.
                shown = StaticTexts(d);
                // Modal to the frame: no window (nor its connection) can be
                // closed under the question.
                EXPECT_EQ(GetWindow(d, GW_OWNER), frame_);
                EXPECT_FALSE(IsWindowEnabled(frame_));
                // The screenshot is taken only on the accepting run, so each test produces one
                // image.
                if (k.button == IDOK) CheckWindowScreenshot(d, shot);
            },
            k.button);
        std::string url =
            std::string("https://") + k.host + ":" + std::to_string(ServerPortFromEnv("TLS")) + "/page.html";
        HWND view = OpenTypedUrl(nullptr, url.c_str(), nullptr, false, 0);
        ASSERT_NE(view, nullptr);
        // The question must appear before the window can go idle. The extra 300 ms of pumping lets
        // the title update arrive before it is read.
        EXPECT_TRUE(PumpUntil([&] { return asker.Found(); }, std::chrono::seconds(20)));
        EXPECT_TRUE(PumpUntil([&] { return g_windowList->GetLoadState(view) == kWindowIdle; },
                              std::chrono::seconds(20)));
        PumpFor(std::chrono::milliseconds(300));
        EXPECT_NE(shown, "");
        DocumentWindow* w = g_windowList->FindWindowById(view);
        ASSERT_NE(w, nullptr);
        std::string title = WindowTitle(w->Frame());
        // The title starts with the page's title only when the dialog was accepted. A refused load
        // must leave some other title.
        EXPECT_EQ(title.rfind("Secure test page", 0) == 0, k.button == IDOK) << title;
    }

    bool trustAuthority_ = true;
    ScratchDir dir_;
    FrameWindow frameWindow_;
    // The frame's handle, checked as the owner of each question dialog.
    HWND frame_ = nullptr;
    SecureTestSession session_;
};

TEST_F(HttpsWindow, ASecurePageShowsWithItsTitleAndItsLevel) {
    std::string url = "https://127.0.0.1:" + std::to_string(ServerPortFromEnv("TLS")) + "/page.html";
    HWND view = OpenTypedUrl(nullptr, url.c_str(), nullptr, false, 0);
    ASSERT_NE(view, nullptr);
    // The wait needs both a formatted current document and an idle window, so that the title and
    // level are not read while the load is still running.
    ASSERT_TRUE(PumpUntil(
        [&] {
            DocumentList* list = g_windowList->GetDocumentList(view);
            Document* d = list ? list->GetCurrentDocument() : nullptr;
            return d && d->IsFormatted() && g_windowList->GetLoadState(view) == kWindowIdle;
        },
        std::chrono::seconds(20)));
    PumpFor(std::chrono::milliseconds(300));
    DocumentWindow* w = g_windowList->FindWindowById(view);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(WindowTitle(w->Frame()).rfind("Secure test page", 0), 0u) << WindowTitle(w->Frame());
    // NULL-SHA only authenticates: the weak level.
    EXPECT_EQ(g_windowList->GetSecurityLevel(view), 1);
    // gtest builds the streamed message only when the check fails, so front() is read only when
    // g_boxes is not empty.
    EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
    EXPECT_TRUE(g_questions.empty());
    CheckWindowScreenshot(frame_, "https-page");
}

// With the program's own certificate questions: the dialog of the question
// shows the server's chain, and only Accept lets the page through.
class HttpsWindowUntrusted : public HttpsWindow {
protected:
    // Runs before SetUp, so the session starts without trusting its authority.
    HttpsWindowUntrusted() { trustAuthority_ = false; }
};

TEST_F(HttpsWindowUntrusted, AnUnknownAuthorityIsAskedInTheCertificateDialog) {
    // nullptr removes kRefusingUser, so the program's own certificate dialog asks the question.
    SetSslUserInterface(nullptr);
    // IDCANCEL runs first and must leave the page hidden. IDOK runs second and must let the page
    // show. Each run opens a fresh window.
    for (int button : {IDCANCEL, IDOK})
        AskAndAnswer({"127.0.0.1", "Certificate signer not found", button}, "certificate-signer-not-found");
}

// An authority's certificate downloaded as a page is offered for the store;
// once installed it vouches for the server it signed, unasked.
TEST_F(HttpsWindowUntrusted, ADownloadedAuthorityIsInstalledAndTrusted) {
    SetSslUserInterface(nullptr);
    std::vector<uint8_t> der = security_test::DataFile("https/ca.der");
    std::string base64 = Base64Encode(std::string(der.begin(), der.end()));
    std::string pem = "-----BEGIN CERTIFICATE-----\n";
    // The DER is wrapped as PEM with 64 base64 characters per line. For example, 1200 base64
    // characters make 18 full lines and a last line of 48.
    for (size_t i = 0; i < base64.size(); i += 64) pem += base64.substr(i, 64) + "\n";
    pem += "-----END CERTIFICATE-----\n";
    // The server waits for the end of the request headers, answers with the authority's content
    // type, and then closes. With no length given, the close ends the body.
    ScriptedServer server({{ScriptStep::Expect, "\r\n\r\n"},
                           {ScriptStep::Send, "HTTP/1.0 200 OK\r\nContent-Type: application/x-x509-ca-cert\r\n\r\n" + pem},
                           {ScriptStep::Close, ""}});
    std::string shown;
    {
        DialogDriver offer("Install Authority Certificate", [&](HWND d) {
            shown = StaticTexts(d);
            CheckWindowScreenshot(d, "install-authority-certificate");
            PressDialogButton(d, IDOK);
        });
        std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/authority";
        HWND view = OpenTypedUrl(nullptr, url.c_str(), nullptr, false, 0);
        ASSERT_NE(view, nullptr);
        // On failure, the output shows what the server received, which tells whether a request
        // arrived at all.
        ASSERT_TRUE(PumpUntil([&] { return offer.Found(); }, std::chrono::seconds(20))) << server.Received();
        EXPECT_TRUE(PumpUntil([&] { return g_windowList->GetLoadState(view) == kWindowIdle; },
                              std::chrono::seconds(20)));
    }
    EXPECT_NE(shown.find("Install this Certificate Authority's certificate chain in the database?"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("Zintu Test Authority"), std::string::npos) << shown;
    EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();

    // The store in place now holds it (and, as the session's store was not
    // saved with them, is given the test server's suite again).
    ASSERT_NE(g_securityManager, nullptr);
    bool stored = false;
    // An entry counts only if it is byte-equal to the DER file. The length is compared first, so
    // std::equal never reads past the stored data.
    for (ListNode* n = g_securityManager->authorities.First(); n; n = n->Next()) {
        const auto* entry = static_cast<StoredCertificate*>(n);
        stored = stored || (entry->certificate.Length() == der.size() &&
                            std::equal(der.begin(), der.end(), entry->certificate.Data()));
    }
    EXPECT_TRUE(stored);
    // The store now in use is given the single suite 0x02 again, the only one the test session
    // offers.
    CipherSuiteList& offered = g_securityManager->preferences.activeSsl3Suites;
    offered.Resize(0);
    offered.Append(CipherSuiteItem(0, 0x02));
    // The server the authority signed is taken without a question.
    ClearSslSessionCache();
    ClearAcceptedCertificates();
    // Cancels the signer question if it appears and counts how many times it pressed. Zero presses
    // proves the server was taken unasked.
    DialogPresser asked("Certificate signer not found", IDCANCEL);
    std::string url = "https://127.0.0.1:" + std::to_string(ServerPortFromEnv("TLS")) + "/page.html";
    HWND view = OpenTypedUrl(nullptr, url.c_str(), nullptr, false, 0);
    ASSERT_NE(view, nullptr);
    DocumentWindow* w = g_windowList->FindWindowById(view);
    ASSERT_NE(w, nullptr);
    // No question is expected here, so the test waits directly for the page's title.
    EXPECT_TRUE(PumpUntil([&] { return WindowTitle(w->Frame()).rfind("Secure test page", 0) == 0; },
                          std::chrono::seconds(20)))
        << WindowTitle(w->Frame()) << " asked " << asked.Presses() << " " << asked.SeenText() << " boxes "
        << (g_boxes.empty() ? std::string() : g_boxes.back());
    EXPECT_EQ(asked.Presses(), 0);
}

// localhost does not match the name in the server's certificate, so the wrong-name dialog is
// expected.
TEST_F(HttpsWindow, AWrongNameIsAskedInTheCertificateDialog) {
    SetSslUserInterface(nullptr);
    for (int button : {IDCANCEL, IDOK})
        AskAndAnswer({"localhost", "Wrong certificate name", button}, "wrong-certificate-name");
}

}  // namespace
