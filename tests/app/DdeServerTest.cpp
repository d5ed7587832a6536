// The running program driven through DDE from this test, another process:
// WWW_OpenURL, WWW_GetWindowInfo, WWW_ListWindows, the "open" execute, the
// refused topics, "Enable DDE" off, WWW_Exit, and a second start that hands
// its address over and ends.
#include <gtest/gtest.h>
#include <windows.h>

#include <ddeml.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/LocalServer.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WindowTools.h"

using namespace testing_support;

namespace {

constexpr std::chrono::seconds kPatience{30};

HDDEDATA CALLBACK ClientCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
    return nullptr;
}

// A DDE client of this test process.
class DdeClient {
public:
    DdeClient() { DdeInitializeA(&instance_, ClientCallback, APPCMD_CLIENTONLY, 0); }
    ~DdeClient() {
        if (instance_) DdeUninitialize(instance_);
    }
    // A conversation on the topic, or null when the server refuses it.
    HCONV Connect(const char* topic, const char* service = "Zintu") {
        HSZ s = DdeCreateStringHandleA(instance_, service, CP_WINANSI);
        HSZ t = DdeCreateStringHandleA(instance_, topic, CP_WINANSI);
        HCONV conversation = DdeConnect(instance_, s, t, nullptr);
        DdeFreeStringHandle(instance_, s);
        DdeFreeStringHandle(instance_, t);
        return conversation;
    }
    // The reply's bytes; `answered` is false when the server gave no data.
    std::vector<uint8_t> Request(const char* topic, const char* item, bool* answered = nullptr) {
        std::vector<uint8_t> bytes;
        if (answered) *answered = false;
        HCONV c = Connect(topic);
        if (!c) return bytes;
        HSZ i = DdeCreateStringHandleA(instance_, item, CP_WINANSI);
        HDDEDATA data = DdeClientTransaction(nullptr, 0, c, i, CF_TEXT, XTYP_REQUEST, 10000, nullptr);
        DdeFreeStringHandle(instance_, i);
        if (data) {
            if (answered) *answered = true;
            bytes.resize(DdeGetData(data, nullptr, 0, 0));
            DdeGetData(data, bytes.data(), static_cast<DWORD>(bytes.size()), 0);
            DdeFreeDataHandle(data);
        }
        DdeDisconnect(c);
        return bytes;
    }
    bool Execute(const char* topic, const std::string& command) {
        HCONV c = Connect(topic);
        if (!c) return false;
        std::string text = command;
        HDDEDATA done = DdeClientTransaction(reinterpret_cast<LPBYTE>(&text[0]), static_cast<DWORD>(text.size() + 1),
                                             c, nullptr, 0, XTYP_EXECUTE, 10000, nullptr);
        DdeDisconnect(c);
        return done != nullptr;
    }
    bool Poke(const char* topic, const char* item) {
        HCONV c = Connect(topic);
        if (!c) return false;
        HSZ i = DdeCreateStringHandleA(instance_, item, CP_WINANSI);
        char empty[1] = "";
        HDDEDATA done = DdeClientTransaction(reinterpret_cast<LPBYTE>(empty), 1, c, i, CF_TEXT, XTYP_POKE, 10000,
                                             nullptr);
        DdeFreeStringHandle(instance_, i);
        DdeDisconnect(c);
        return done != nullptr;
    }

private:
    DWORD instance_ = 0;
};

uint32_t Number(const std::vector<uint8_t>& reply) {
    if (reply.size() != 5) return 0xDEADBEEF;
    return reply[0] | reply[1] << 8 | reply[2] << 16 | static_cast<uint32_t>(reply[3]) << 24;
}

std::vector<uint32_t> Numbers(const std::vector<uint8_t>& reply) {
    std::vector<uint32_t> numbers;
    for (size_t at = 0; at + 4 <= reply.size(); at += 4)
        numbers.push_back(reply[at] | reply[at + 1] << 8 | reply[at + 2] << 16 |
                          static_cast<uint32_t>(reply[at + 3]) << 24);
    return numbers;
}

std::string Text(const std::vector<uint8_t>& reply) {
    return std::string(reply.begin(), reply.end()).c_str();
}

std::string AccessLog() {
    return ServerFileFromEnv("NGINX", "access.log");
}

bool Requested(const char* path) {
    return AccessLog().find(std::string("GET ") + path + " ") != std::string::npos;
}

class DdeServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        port_ = ServerPortFromEnv("NGINX");
        ASSERT_NE(port_, 0) << "nginx not started";
    }
    std::string Url(const char* page) const { return "http://127.0.0.1:" + std::to_string(port_) + "/" + page; }
    void WriteIni(const std::string& extra) {
        WriteWholeFile(ini_, "[USER PREFS]\r\nSHOW SPLASH SCREEN=0\r\nSHOW PROBLEM DIALOG=0\r\nSHOW EXIT DIALOG=0\r\n" + extra);
    }
    // The frame is shown once its creation, which starts the server, is over.
    static bool FrameShown(ProgramRun& run) {
        HWND frame = run.Started() ? run.WaitForWindow("BLDZINTU") : nullptr;
        return frame && PumpUntil([&] { return IsWindowVisible(frame) != FALSE; }, kPatience);
    }
    uint16_t port_ = 0;
    ScratchDir dir_;
    std::string ini_ = dir_.File("dde.ini");
};

TEST_F(DdeServerTest, OtherProgramsOpenListAndInspectWindowsAndEndTheProgram) {
    WriteIni("");
    ProgramRun run("/nowin " + ini_, ZINTU_EXE);
    ASSERT_TRUE(FrameShown(run));
    DdeClient client;

    // The version, under each of the three service names.
    EXPECT_EQ(Number(client.Request("WWW_QueryVersion", "0")), 0x10000u);
    for (const char* service : {"Zintu", "Netscape", "IExplore"}) {
        HCONV c = client.Connect("WWW_Version", service);
        EXPECT_NE(c, nullptr) << service;
        if (c) DdeDisconnect(c);
    }
    // Progress and echo topics are refused; a registration topic is taken
    // and answers nothing.
    EXPECT_EQ(client.Connect("WWW_Alert"), nullptr);
    EXPECT_EQ(client.Connect("WWW_URLEcho"), nullptr);
    bool answered = true;
    client.Request("WWW_ShowFile", "x.htm", &answered);
    EXPECT_FALSE(answered);

    // An address for a new window: its number comes back and the page is
    // fetched.
    uint32_t first = Number(client.Request("WWW_OpenURL", ("\"" + Url("dde.html") + "\",,0,0").c_str()));
    ASSERT_GE(first, 1u);
    ASSERT_LT(first, 100u);
    EXPECT_TRUE(PumpUntil([] { return Requested("/dde.html"); }, kPatience)) << AccessLog();
    const std::string info = "\"" + Url("dde.html") + "\",\"Zintu - [Reached by DDE]\"";
    std::string seen;
    EXPECT_TRUE(PumpUntil([&] {
        seen = Text(client.Request("WWW_GetWindowInfo", std::to_string(first).c_str()));
        return seen == info;
    }, kPatience)) << seen;
    client.Request("WWW_GetWindowInfo", "77", &answered);
    EXPECT_FALSE(answered) << "no window 77";

    // The shell's execute: two pieces, two new windows.
    ASSERT_TRUE(client.Execute("system", "[open(\"" + Url("one.html") + "\")][\"" + Url("two.html") + "\"]"));
    EXPECT_TRUE(PumpUntil([] { return Requested("/one.html") && Requested("/two.html"); }, kPatience))
        << AccessLog();
    std::vector<uint8_t> list = client.Request("WWW_ListWindows", "0");
    EXPECT_EQ(list.size(), 4u * 3 + 5);
    std::vector<uint32_t> numbers = Numbers(list);
    ASSERT_EQ(numbers.size(), 4u);
    EXPECT_EQ(numbers[0], first);
    EXPECT_EQ(numbers[3], 0u);
    EXPECT_EQ(list.back(), 0);

    // A second start hands its address to this program and ends.
    ProgramRun second(ini_ + " " + Url("second.html"), ZINTU_EXE);
    ASSERT_TRUE(second.Started());
    EXPECT_EQ(second.WaitForExit(), 0);
    EXPECT_TRUE(PumpUntil([] { return Requested("/second.html"); }, kPatience)) << AccessLog();
    EXPECT_EQ(Numbers(client.Request("WWW_ListWindows", "0")).size(), 5u);

    // WWW_Exit closes the program as its own menu would: the run is marked
    // as ended.
    EXPECT_TRUE(client.Poke("WWW_Exit", "0"));
    EXPECT_EQ(run.WaitForExit(), 0);
    EXPECT_EQ(GetPrivateProfileIntA("STATE", "RUN", -1, ini_.c_str()), 0);
}

// WWW_WindowChange on a window other programs named by an id of their
// own: made for that id, moved on the screen with its size kept, sized,
// closed; and the frame itself closed.
TEST_F(DdeServerTest, WindowChangeMovesSizesAndClosesWindowsAndTheFrame) {
    WriteIni("");
    ProgramRun run("/nowin " + ini_, ZINTU_EXE);
    ASSERT_TRUE(FrameShown(run));
    HWND frame = run.WaitForWindow("BLDZINTU");
    HWND client = FindWindowExA(frame, nullptr, "MDICLIENT", nullptr);
    ASSERT_NE(client, nullptr);
    DdeClient dde;
    auto children = [&] {
        int count = 0;
        for (HWND c = GetWindow(client, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ++count;
        return count;
    };
    auto rectOf = [&](HWND window) {
        RECT r{};
        GetWindowRect(window, &r);
        return r;
    };

    // Places are screen points; these lie inside the client area, below
    // the bars.
    POINT origin{0, 0};
    ClientToScreen(client, &origin);
    auto change = [&](int id, int flags, int x, int y) {
        const std::string item = std::to_string(id) + "," + std::to_string(flags) + "," +
                                 std::to_string(origin.x + x) + "," + std::to_string(origin.y + y);
        dde.Poke("WWW_WindowChange", item.c_str());
    };

    // Flags 1 with a place: the window for id 5 is made and put there.
    ASSERT_EQ(children(), 0);
    change(5, 1, 10, 120);
    HWND window = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (window = GetWindow(client, GW_CHILD)) != nullptr; }, kPatience));
    RECT r = rectOf(window);
    EXPECT_EQ(r.left, origin.x + 10);
    EXPECT_EQ(r.top, origin.y + 120);
    const LONG width = r.right - r.left, height = r.bottom - r.top;
    EXPECT_GT(width, 0);

    // The same id again is the same window: moved, its size kept.
    change(5, 1, 30, 145);
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(children(), 1);
    r = rectOf(window);
    EXPECT_EQ(r.left, origin.x + 30);
    EXPECT_EQ(r.top, origin.y + 145);
    EXPECT_EQ(r.right - r.left, width);
    EXPECT_EQ(r.bottom - r.top, height);
    // A size alone keeps the place.
    dde.Poke("WWW_WindowChange", "5,0,,,300,200");
    PumpFor(std::chrono::milliseconds(100));
    r = rectOf(window);
    EXPECT_EQ(r.left, origin.x + 30);
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_EQ(r.bottom - r.top, 200);

    // Flags 16: the window closes; with 0x10000 the frame, and the program.
    dde.Poke("WWW_WindowChange", "5,16");
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window); }, kPatience));
    EXPECT_FALSE(run.Ended());
    dde.Poke("WWW_WindowChange", "0x10000,16");
    EXPECT_EQ(run.WaitForExit(), 0);
}

TEST_F(DdeServerTest, WithDdeSwitchedOffEveryTopicIsRefused) {
    WriteIni("Enable DDE=0\r\n");
    ProgramRun run("/nowin " + ini_, ZINTU_EXE);
    ASSERT_TRUE(FrameShown(run));
    DdeClient client;
    for (const char* topic : {"WWW_OpenURL", "system", "WWW_QueryVersion", "WWW_Exit"})
        EXPECT_EQ(client.Connect(topic), nullptr) << topic;
    EXPECT_FALSE(run.Ended());
}

}  // namespace
