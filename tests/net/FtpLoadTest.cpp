// ftp: loads end to end against a real FTP server on 127.0.0.1 (pyftpdlib,
// passive mode, anonymous and a user who may write), a scripted server for
// what a real one will not do, and local folders shown as listings.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include "net/FtpConnection.h"
#include "net/NetErrors.h"
#include "tests/net/UrlLoadFixture.h"
#include "tests/support/LocalServer.h"

using namespace url_load_test;
using testing_support::ScriptedServer;
using testing_support::ScriptStep;

namespace {

namespace fs = std::filesystem;

std::string Ftp(const std::string& path, const std::string& login = "") {
    return "ftp://" + login + "127.0.0.1:" + std::to_string(testing_support::ServerPortFromEnv("FTP")) + path;
}

// A file of the server's tree, seen from the Windows side.
fs::path ServerFile(const std::string& relative) {
    // The server's folder is a Unix path, read through the Z: drive. When ZINTU_FTP_DIR is unset,
    // the path points under "/nonexistent", so reads find nothing and the non-empty checks fail.
    // Example: dir "/srv/ftp" and "pub/file.txt" give "Z:/srv/ftp/root/pub/file.txt".
    const char* dir = std::getenv("ZINTU_FTP_DIR");
    return fs::path(std::string("Z:") + (dir ? dir : "/nonexistent") + "/root/" + relative);
}

// Reads the record's local store from offset 0 for as many bytes as were loaded. A short read
// shrinks the string to the count returned, and a negative count is taken as zero bytes.
std::string Stored(UrlRecord& r) {
    std::string data(static_cast<size_t>(r.GetLoadedBytes()), '\0');
    int32_t n = r.ReadLocalData(0, r.GetLoadedBytes(), data.data());
    data.resize(static_cast<size_t>(n < 0 ? 0 : n));
    return data;
}

class FtpLoadTest : public UrlLoadTest {
protected:
    // Returns p1 of the load-error notice recorded for this handle's id, or 0 when none was
    // recorded, so an expectation of 0 means no failure was reported.
    uint32_t ErrorOf(const UrlHandle& h) {
        const Notice* error = recorder_->Find(kMsgLoadError, h->GetId());
        return error ? error->p1 : 0;
    }
};

// A folder address loads as an HTML page built from the server's listing, fed to the content once
// and marked loaded.
TEST_F(FtpLoadTest, AFolderIsAListingPage) {
    UrlHandle h = Load(Ftp("/pub/"));
    ASSERT_EQ(ErrorOf(h), 0u);
    EXPECT_EQ(h->GetLoadStatusHere(), kLoadLoaded);
    EXPECT_EQ(h->GetContentKind(), kKindHtml);
    // A window chooses its viewer by the type.
    EXPECT_STREQ(h->GetContentType(), "text/html");
    ASSERT_NE(Content(h), nullptr);
    const std::string& page = Content(h)->fed;
    // The page must open at offset 0 with a BASE equal to the folder's own address, so the
    // relative HREFs below resolve inside the folder.
    EXPECT_EQ(page.find("<HEAD><BASE href=\"" + Ftp("/pub/") + "\"></HEAD>\n<TITLE>Directory listing of "), 0u)
        << page;
    EXPECT_NE(page.find("<A HREF=\"..\">..</A>"), std::string::npos) << page;
    // The padding after the name and the size and date format are matched exactly, so any change
    // to the column layout breaks this check.
    EXPECT_NE(page.find("<A HREF=\"file.txt\">file.txt</A>                123.45 kB     31.12.97  "),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<IMG SRC=\"internal-directory\"> <A HREF=\"sub/\">sub/</A>"), std::string::npos);
    // A name that is markup shows as text.
    EXPECT_NE(page.find("<A HREF=\"a%26b%3Cc%3E.txt\">a&amp;b&lt;c&gt;.txt</A>"), std::string::npos) << page;
    // The page must end exactly in "</PRE>\n", which is 7 characters long, hence size() - 7.
    EXPECT_EQ(page.rfind("</PRE>\n"), page.size() - 7);
    EXPECT_EQ(Content(h)->finals, 1);
    // An empty folder is an empty listing, not an empty file.
    UrlHandle empty = Load(Ftp("/empty"));
    ASSERT_EQ(ErrorOf(empty), 0u);
    ASSERT_NE(Content(empty), nullptr);
    EXPECT_NE(Content(empty)->fed.find("<PRE><IMG SRC=\"internal-directory\"> <A HREF=\"..\">..</A>\n</PRE>"),
              std::string::npos)
        << Content(empty)->fed;
}

// Each file is compared with the same file read from the server's tree through ServerFile.
TEST_F(FtpLoadTest, FilesArriveByteForByte) {
    for (const char* name : {"pub/bytes.bin", "pub/file.txt"}) {
        UrlHandle h = Load(Ftp(std::string("/") + name));
        ASSERT_EQ(ErrorOf(h), 0u) << name;
        EXPECT_EQ(h->GetLoadStatusHere(), kLoadLoaded) << name;
        std::string expected = ReadAll(ServerFile(name));
        // This guards against passing by comparing two empty strings when the server's folder
        // cannot be read.
        ASSERT_FALSE(expected.empty()) << name;
        // EXPECT_TRUE on == rather than EXPECT_EQ, so a failure prints only the size and not the
        // whole binary body.
        EXPECT_TRUE(Stored(*h.Record()) == expected) << name << ": " << Stored(*h.Record()).size() << " bytes";
    }
    // The same as the user who logs in.
    UrlHandle h = Load(Ftp("/pub/bytes.bin", "zintu:secret@"));
    EXPECT_TRUE(Stored(*h.Record()) == ReadAll(ServerFile("pub/bytes.bin")));
}

// A missing file in an existing folder and a missing folder fail with different codes, and both
// leave the load marked failed.
TEST_F(FtpLoadTest, MissingFilesAndFoldersFailWithTheirCodes) {
    const struct {
        const char* path;
        uint32_t error;
    } cases[] = {
        {"/pub/missing.txt", kErrFtpFileNotFound},
        {"/nowhere/file.txt", kErrFtpNoDirectory},
    };
    for (const auto& c : cases) {
        UrlHandle h = Load(Ftp(c.path));
        EXPECT_EQ(ErrorOf(h), c.error) << c.path;
        EXPECT_EQ(h->GetLoadStatusHere(), kLoadFailed) << c.path;
    }
}

TEST_F(FtpLoadTest, ARefusedLoginAsksUntilTheServerTakesIt) {
    // The address's own password is refused: the window is asked, nothing
    // fails yet.
    UrlHandle h = Load(Ftp("/pub/", "zintu:wrong@"));
    // The test expects p1 to be 0 on the first ask and 1 once a typed password has also been
    // refused.
    const Notice* ask = recorder_->Find(kMsgAuthNeeded, h->GetId());
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->p1, 0u);
    EXPECT_EQ(ErrorOf(h), 0u);
    // The load must not stay in the loading state while it waits for the window to answer.
    EXPECT_NE(h->GetLoadStatusHere(), kLoadLoading);

    // A wrong password typed in asks again.
    recorder_->log.clear();
    ASSERT_TRUE(h->RetryWithCredentials("zintu", "still wrong"));
    ASSERT_TRUE(WaitFor(h));
    ask = recorder_->Find(kMsgAuthNeeded, h->GetId());
    ASSERT_NE(ask, nullptr) << "asked again";
    EXPECT_EQ(ask->p1, 1u);
    EXPECT_EQ(ErrorOf(h), 0u);

    // The right one lists the folder.
    recorder_->log.clear();
    ASSERT_TRUE(h->RetryWithCredentials("zintu", "secret"));
    ASSERT_TRUE(WaitFor(h));
    EXPECT_EQ(recorder_->Find(kMsgAuthNeeded, h->GetId()), nullptr);
    EXPECT_EQ(ErrorOf(h), 0u);
    ASSERT_EQ(h->GetLoadStatusHere(), kLoadLoaded);
    ASSERT_NE(Content(h), nullptr);
    EXPECT_NE(Content(h)->fed.find("<A HREF=\"file.txt\">file.txt</A>"), std::string::npos) << Content(h)->fed;
    // The user reported is the one that finally logged in.
    EXPECT_EQ(h->GetFtpUser(), "zintu");

    // The server's next refusal is answered from what was typed, without
    // asking.
    recorder_->log.clear();
    // A different folder on the same server, with the address again carrying the wrong password.
    UrlHandle again = Load(Ftp("/pub/sub/", "zintu:wrong@"));
    EXPECT_EQ(recorder_->Find(kMsgAuthNeeded, again->GetId()), nullptr);
    EXPECT_EQ(ErrorOf(again), 0u);
    EXPECT_EQ(again->GetLoadStatusHere(), kLoadLoaded);
}

// GetFtpUser gives the user name only for ftp addresses; "Anonymous" in any case, a missing user
// and other schemes all give "".
TEST_F(FtpLoadTest, TheFtpUserIsTheOneThatLogsInAndNeverAnonymous) {
    const struct {
        const char* name;
        const char* user;
    } cases[] = {
        {"ftp://joe@ftp.zintu.test/pub/", "joe"},
        {"ftp://joe:pw@ftp.zintu.test:2121/", "joe"},
        {"ftp://Anonymous@ftp.zintu.test/", ""},
        {"ftp://ftp.zintu.test/", ""},
        {"http://joe@www.zintu.test/", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(UrlHandle(c.name, true)->GetFtpUser(), c.user) << c.name;
    // Too long a name never logs in.
    EXPECT_EQ(UrlHandle(("ftp://joe@ftp.zintu.test/" + std::string(4100, 'a')).c_str(), true)->GetFtpUser(), "");
}

// The upload runs as the user who may write, and the file is then read back from the server's
// tree.
TEST_F(FtpLoadTest, AnUploadArrivesIntact) {
    fs::path local = root_ / "up load.bin";
    std::string bytes;
    // Since 13 is odd, (i * 13) % 256 runs through all 256 byte values. The CR LF ending that
    // follows means any line-end translation on the way would change the size or the bytes.
    for (int i = 0; i < 70000; ++i) bytes.push_back(static_cast<char>((i * 13) % 256));
    bytes += "\r\n.\r\n";
    std::ofstream(local, std::ios::binary) << bytes;
    std::string path = local.string();
    // Backslashes become slashes so that the Windows path can sit inside the address.
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    // The file's name in quotes: it holds a space.
    UrlHandle h = Load(Ftp("/incoming/;UPLOAD=%22" + path + "%22", "zintu:secret@"));
    EXPECT_EQ(ErrorOf(h), 0u);
    std::string arrived = ReadAll(ServerFile("incoming/up load.bin"));
    // The size is compared first so that a failure shows a readable number before the full
    // comparison.
    EXPECT_EQ(arrived.size(), bytes.size());
    EXPECT_TRUE(arrived == bytes);
}

TEST_F(FtpLoadTest, AnEscapedLineEndInThePathSendsNothing) {
    // The script only greets and waits. No connection at all is expected, so each refusal must
    // happen before connecting.
    ScriptedServer server({{ScriptStep::Send, "220 ready\r\n"}, {ScriptStep::Expect, "QUIT\r\n"}});
    std::string base = "ftp://127.0.0.1:" + std::to_string(server.Port());
    // Encoded CR LF, a lone LF and a NUL in the path must each be refused as an illegal address.
    for (const char* path : {"/pub/x%0d%0aDELE%20file.txt", "/pub/x%0aRMD%20pub", "/a%00b"}) {
        UrlHandle h = Load(base + path);
        EXPECT_EQ(ErrorOf(h), static_cast<uint32_t>(kErrIllegalAddress)) << path;
    }
    // An encoded line end in the user name is refused the same way.
    UrlHandle user = Load("ftp://a%0d%0aDELE%20x:pw@127.0.0.1:" + std::to_string(server.Port()) + "/");
    EXPECT_EQ(ErrorOf(user), static_cast<uint32_t>(kErrIllegalAddress));
    // Pumping for a while gives any stray connection time to reach the server before the count is
    // checked.
    testing_support::PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(server.Connections(), 0);
}

TEST_F(FtpLoadTest, AUserWithoutPasswordIsNotAskedForOne) {
    ScriptedServer server({{ScriptStep::Send, "220-Welcome\r\n220-to the test\r\n220 ready\r\n"},
                           {ScriptStep::Expect, "USER bob\r\n"},
                           {ScriptStep::Send, "331 Password required\r\n"},
                           {ScriptStep::Expect, "QUIT\r\n"},
                           {ScriptStep::Send, "221 Bye\r\n"},
                           {ScriptStep::Close, ""}});
    // The login stops at the 331 reply, before the path (with its encoded slash) is ever used.
    UrlHandle h = Load("ftp://bob@127.0.0.1:" + std::to_string(server.Port()) + "/pub/a%2Fb");
    // No empty password goes out: the window is asked for one.
    EXPECT_EQ(server.Received(), "USER bob\r\nQUIT\r\n");
    const Notice* ask = recorder_->Find(kMsgAuthNeeded, h->GetId());
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->p1, 0u);
    EXPECT_EQ(ErrorOf(h), 0u);
}

TEST_F(FtpLoadTest, TheWalkTakesTheLastComponentAsAFileWhenCwdRefusesIt) {
    // The script fixes every command and its order: login, a CWD for each folder component, a CWD
    // that is refused, then a binary transfer set-up.
    ScriptedServer server({{ScriptStep::Send, "220 ready\r\n"},
                           {ScriptStep::Expect, "USER anonymous\r\n"},
                           {ScriptStep::Send, "331 Password\r\n"},
                           {ScriptStep::Expect, "PASS kvemo@\r\n"},
                           {ScriptStep::Send, "230 In\r\n"},
                           {ScriptStep::Expect, "CWD d/e\r\n"},
                           {ScriptStep::Send, "250 OK\r\n"},
                           {ScriptStep::Expect, "CWD f\r\n"},
                           {ScriptStep::Send, "550 Not a folder\r\n"},
                           {ScriptStep::Expect, "TYPE I\r\n"},
                           {ScriptStep::Send, "200 OK\r\n"},
                           {ScriptStep::Expect, "PASV\r\n"},
                           // No data channel: the port nothing listens on.
                           {ScriptStep::Send, "425 Cannot open data connection\r\n"},
                           {ScriptStep::Expect, "QUIT\r\n"},
                           {ScriptStep::Send, "221 Bye\r\n"},
                           {ScriptStep::Close, ""}});
    // "%2f" decodes within its component, so the server gets one "CWD d/e" rather than two CWDs.
    // "f" is tried as a folder first, and only after the 550 is it fetched as a file.
    UrlHandle h = Load("ftp://127.0.0.1:" + std::to_string(server.Port()) + "/d%2fe/f");
    // The 425 reply to PASV is reported as kErrFtpNoDataChannel.
    EXPECT_EQ(ErrorOf(h), static_cast<uint32_t>(kErrFtpNoDataChannel));
}

TEST_F(FtpLoadTest, ALocalFolderIsAListingPage) {
    fs::path folder = root_ / "folder";
    fs::create_directories(folder / "Sub");
    std::ofstream(folder / "b.txt") << "12345";
    std::ofstream(folder / "a.txt") << "1";
    std::string url = "file:///" + folder.string();
    for (char& c : url) {
        if (c == '\\') c = '/';
    }
    UrlHandle h = Load(url);
    ASSERT_EQ(ErrorOf(h), 0u);
    EXPECT_EQ(h->GetLoadStatusHere(), kLoadLoaded);
    ASSERT_NE(Content(h), nullptr);
    const std::string& page = Content(h)->fed;
    size_t parent = page.find("HREF=\"../\"");
    size_t a = page.find("HREF=\"a.txt\"");
    size_t b = page.find("HREF=\"b.txt\"");
    size_t sub = page.find("HREF=\"Sub/\"");
    ASSERT_NE(parent, std::string::npos) << page;
    // Parent first, then a.txt, b.txt and the folder Sub/ last. In ASCII 'S' sorts before 'a', so
    // this order is not a plain byte sort.
    EXPECT_LT(parent, a);
    EXPECT_LT(a, b);
    EXPECT_LT(b, sub);
    // Reading the folder for the listing leaves its files in place.
    EXPECT_TRUE(fs::exists(folder / "b.txt"));
    // Shown again: the folder is read again, the listing's own store is not
    // taken for the folder.
    std::ofstream(folder / "c.txt") << "new";
    h->ReleaseContent();
    recorder_->log.clear();
    // StartLoad returns 0 when the load starts. WaitFor's result is not asserted here; the content
    // check below stands in for it.
    ASSERT_EQ(h->StartLoad(view_.get(), UrlHandle(), false, false), 0);
    WaitFor(h);
    ASSERT_NE(Content(h), nullptr);
    EXPECT_NE(Content(h)->fed.find("HREF=\"c.txt\""), std::string::npos);
}

}  // namespace
