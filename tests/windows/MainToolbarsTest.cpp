// The main window's button bar and status bar on the program's real frame:
// which buttons and fields each bar type and status-line placement shows,
// the pictures on the buttons of every bar, and the status line following
// the link under the mouse. Pages come from an nginx on 127.0.0.1 serving a
// folder the tests fill.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "core/AppGlobals.h"
#include "core/BarDrawing.h"
#include "core/Preferences.h"
#include "net/UrlRecord.h"
#include "net/UrlRegistry.h"
#include "resources/BrowsingIds.h"
#include "resources/CoreIds.h"
#include "resources/ToolbarIds.h"
#include "resources/ViewerIds.h"
#include "settings/ViewerDialogs.h"
#include "tests/app/TestFrame.h"
#include "tests/support/MenuWatcher.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WindowTools.h"
#include "windows/BarPainting.h"
#include "windows/BrowsingCommands.h"
#include "windows/LinkHint.h"
#include "windows/MainToolbars.h"
#include "windows/OpenUrl.h"
#include "windows/TransferWindow.h"
#include "windows/WindowList.h"

using namespace testing_support;

namespace {

// The folder nginx serves (in its scratch folder, Unix side).
std::string ServedFolder() {
    const char* dir = std::getenv("ZINTU_NGINX_DIR");
    return dir ? std::string("Z:") + dir + "\\www" : std::string();
}

// Writes a page into the served folder. CreateDirectoryA's result is ignored, so a folder that
// already exists is no obstacle.
void ServePage(const std::string& name, const std::string& text) {
    const std::string www = ServedFolder();
    ASSERT_FALSE(www.empty());
    CreateDirectoryA(www.c_str(), nullptr);
    WriteWholeFile(www + "\\" + name, text);
}

// The visible controls of a bar, by rows from the top and then from the
// left.
std::vector<int> ShownControls(HWND bar) {
    // Each control's id is kept with its screen rectangle so it can be sorted by position.
    struct Seen {
        int id;
        RECT r;
    };
    std::vector<Seen> seen;
    // A missing or hidden bar counts as showing nothing, which is how the status-off and type-0
    // cases compare against an empty list.
    if (!bar || !IsWindowVisible(bar)) return {};
    for (HWND c = GetWindow(bar, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!IsWindowVisible(c)) continue;
        RECT r;
        GetWindowRect(c, &r);
        seen.push_back({GetDlgCtrlID(c), r});
    }
    // Tops within 4 pixels of each other count as one row, ordered by left. For example, tops of
    // 10 and 12 form one row, while tops of 10 and 30 put the first control ahead.
    std::sort(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) {
        return a.r.top + 4 < b.r.top || (std::abs(a.r.top - b.r.top) <= 4 && a.r.left < b.r.left);
    });
    std::vector<int> ids;
    for (const Seen& s : seen) ids.push_back(s.id);
    return ids;
}

// How many pixels of a window's client area have the colour.
int PixelsOf(HWND window, uint32_t rgb) {
    // The comparison is exact, so blended edge pixels of a picture are not counted.
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = CaptureClientArea(window, width, height);
    return static_cast<int>(std::count(pixels.begin(), pixels.end(), rgb));
}

// Pixels of a window that are dark (text).
int DarkPixels(HWND window) {
    // Pixels are 0xRRGGBB, as in the colour constants. A pixel counts as dark when each of its
    // three channels is below 80.
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = CaptureClientArea(window, width, height);
    return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) {
        return ((p >> 16) & 0xFF) < 80 && ((p >> 8) & 0xFF) < 80 && (p & 0xFF) < 80;
    }));
}

// The two POINTs of the rectangle, top-left and bottom-right, are mapped from screen coordinates
// into the parent's client coordinates.
RECT RectIn(HWND window, HWND parent) {
    RECT r;
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// type is the TOOLBAR TYPE setting: 0 gives no buttons, 1 the short set and 2 the full set. status
// is the STATUS LINE setting: 0 off, 1 inside the top bar, 2 in a bar of its own at the bottom.
struct BarCase {
    int type, status;
};

class MainBars : public FrameTest, public ::testing::WithParamInterface<BarCase> {
protected:
    // The case's two settings as ini lines ending in CR LF, handed to FrameTest through its
    // MoreIni hook.
    std::string MoreIni() const override {
        return "TOOLBAR TYPE=" + std::to_string(GetParam().type) +
               "\r\nSTATUS LINE=" + std::to_string(GetParam().status) + "\r\n";
    }
};

// The buttons of each bar type, left to right.
const std::map<int, std::vector<int>> kButtonsOfType = {
    {0, {}},
    {1, {IDC_TOP_PREVIOUS, IDC_TOP_RELOAD, IDC_TOP_NEXT, IDC_TOP_HOME, IDC_TOP_OPEN_URL, IDC_TOP_HOTLIST}},
    {2,
     {IDC_TOP_NEW, IDC_TOP_OPEN, IDC_TOP_SAVE, IDC_TOP_PRINT, IDC_TOP_COPY, IDC_TOP_SEARCH, IDC_TOP_PREVIOUS,
      IDC_TOP_RELOAD, IDC_TOP_NEXT, IDC_TOP_HOME, IDC_TOP_OPEN_URL, IDC_TOP_HOTLIST, IDC_TOP_TILE,
      IDC_TOP_CASCADE}},
};

TEST_P(MainBars, EachTypeAndPlacementShowsItsButtonsAndFields) {
    const BarCase c = GetParam();
    // Gives the frame time to build and lay out its bars before they are read.
    PumpFor(std::chrono::milliseconds(300));
    HWND top = MainTopToolbar();
    HWND bottom = MainStatusBar();
    std::vector<int> want = kButtonsOfType.at(c.type);
    // With status 1 the status field and the clock follow the buttons in the top bar.
    if (c.status == 1) {
        want.push_back(IDC_STATUS_FIELD);
        want.push_back(IDC_CLOCK_FIELD);
    }
    EXPECT_EQ(ShownControls(top), want);
    // Only status 2 creates a bottom bar. In every other case MainStatusBar must be null.
    if (c.status == 2) {
        ASSERT_NE(bottom, nullptr);
        EXPECT_EQ(ShownControls(bottom), (std::vector<int>{IDC_STATUS_FIELD, IDC_CLOCK_FIELD}));
    } else {
        EXPECT_EQ(bottom, nullptr);
    }
    // The documents' area lies between the bars.
    RECT frame, client = RectIn(g_mdiClient, frame_);
    GetClientRect(frame_, &frame);
    // A hidden or missing top bar takes no room, so the documents' area then starts at 0.
    const int topHeight = top && IsWindowVisible(top) ? RectIn(top, frame_).bottom : 0;
    EXPECT_EQ(client.top, topHeight);
    EXPECT_EQ(client.bottom, bottom ? RectIn(bottom, frame_).top : frame.bottom);
    // With type 0 and status 1 the top bar still exists, holding only the status field and the
    // clock.
    if (c.type != 0 || c.status == 1) {
        EXPECT_GT(topHeight, 10);
    }
    if (c.status == 1 && c.type != 0) {
        // The status field shares the buttons' row when 200 pixels are
        // left there beside the clock, else it takes a row of its own.
        RECT bar, f = RectIn(GetDlgItem(top, IDC_STATUS_FIELD), top);
        RECT clock = RectIn(GetDlgItem(top, IDC_CLOCK_FIELD), top);
        RECT b = RectIn(GetDlgItem(top, kButtonsOfType.at(c.type).back()), top);
        GetClientRect(top, &bar);
        // This is the width left after the last button, two 4-pixel gaps, the clock and a 2-pixel
        // gap. For example, on an 800-pixel bar with the last button ending at 500 and a 60-pixel
        // clock, 800 − 504 − 4 − 60 − 2 = 230, which is enough to share the row.
        const int room = bar.right - (b.right + 4) - 4 - (clock.right - clock.left) - 2;
        if (room >= 200) {
            EXPECT_GE(f.left, b.right);
            EXPECT_LT(f.top, b.bottom);
            // When the field shares the row it ends 2 pixels before the clock.
            EXPECT_EQ(f.right + 2, clock.left);
        } else {
            EXPECT_EQ(f.left, 2);
            EXPECT_GE(f.top, b.bottom);
        }
        EXPECT_EQ(clock.top, f.top);
        // On the 800-pixel frame only the six-button bar leaves 200 pixels; the fourteen buttons
        // of type 2 push the field to a new row.
        EXPECT_EQ(c.type == 1, room >= 200) << "an 800 pixels wide frame";
    }
    if (c.status != 0) {
        // The clock sits in the top bar for status 1 and in the bottom bar for status 2.
        HWND clock = GetDlgItem(c.status == 1 ? top : bottom, IDC_CLOCK_FIELD);
        EXPECT_GT(DarkPixels(clock), 10) << "the clock shows the time";
    }
    // Screenshot names carry the case, for example main-bars-1-2.
    CheckWindowScreenshot(frame_, "main-bars-" + std::to_string(c.type) + "-" + std::to_string(c.status));
}

// All nine combinations of the three bar types and three placements are run.
INSTANTIATE_TEST_SUITE_P(TypesAndPlacements, MainBars,
                         ::testing::Values(BarCase{0, 0}, BarCase{0, 1}, BarCase{0, 2}, BarCase{1, 0},
                                           BarCase{1, 1}, BarCase{1, 2}, BarCase{2, 0}, BarCase{2, 1},
                                           BarCase{2, 2}),
                         [](const ::testing::TestParamInfo<BarCase>& info) {
                             // Gives test names such as Type1Status2 in place of numeric indexes.
                             return "Type" + std::to_string(info.param.type) + "Status" +
                                    std::to_string(info.param.status);
                         });

// Colours of the built-in pictures.
constexpr uint32_t kRoofRed = 0xC80000, kWallYellow = 0xFFDC00, kArrowGreen = 0x008C00, kSky = 0x96C8FF;

// Uses the full button bar and a bottom status bar, so every button and field exists.
class BarPictures : public FrameTest {
protected:
    std::string MoreIni() const override { return "TOOLBAR TYPE=2\r\nSTATUS LINE=2\r\n"; }
};

// Checks each picture by counting pixels of its exact colours.
TEST_F(BarPictures, EveryBarsButtonsShowTheirPictures) {
    PumpFor(std::chrono::milliseconds(300));
    HWND top = MainTopToolbar();
    ASSERT_NE(top, nullptr);
    HWND home = GetDlgItem(top, IDC_TOP_HOME);
    EXPECT_GT(PixelsOf(home, kRoofRed), 10) << "the roof";
    EXPECT_GT(PixelsOf(home, kWallYellow), 10) << "the wall";
    // Without a window there is no page to go back to: the arrow is greyed.
    EXPECT_EQ(PixelsOf(GetDlgItem(top, IDC_TOP_PREVIOUS), kArrowGreen), 0);
    // Tile is greyed as well while no window is open.
    EXPECT_EQ(PixelsOf(GetDlgItem(top, IDC_TOP_TILE), kArrowGreen), 0);
    EXPECT_GT(DarkPixels(home), 20) << "the label under the picture";
    // The document window's bar: its buttons are pictures, not words cut off.
    ServePage("plain.html", "<html><body>A page</body></html>");
    HWND view = Showing("/plain.html");
    ASSERT_NE(view, nullptr);
    // Showing the bar and starting progress makes the document bar's stop button visible.
    g_windowList->ShowBottomToolbar(view, true);
    g_windowList->StartProgress(view, true);
    PumpFor(std::chrono::milliseconds(300));
    HWND bar = g_windowList->GetBottomToolbar(view);
    ASSERT_NE(bar, nullptr);
    HWND stop = GetDlgItem(bar, IDC_BAR_STOP);
    ASSERT_TRUE(IsWindowVisible(stop));
    // The stop sign uses the same red as the home button's roof.
    EXPECT_GT(PixelsOf(stop, kRoofRed), 20) << "the stop sign";
    EXPECT_GT(PixelsOf(GetDlgItem(bar, IDC_BAR_IMAGES), kSky), 20) << "the picture of images";
    ServePage("second.html", "<html><body>Another page</body></html>");
    ASSERT_TRUE(OpenTypedUrl(view, Url("/second.html").c_str(), nullptr, true, 0));
    ASSERT_TRUE(WaitFor(view, Url("/second.html")));
    PumpFor(std::chrono::milliseconds(300));
    // After the second page is shown, Previous is usable and its arrow is drawn green.
    EXPECT_GT(PixelsOf(GetDlgItem(top, IDC_TOP_PREVIOUS), kArrowGreen), 20) << "the arrow";
    CheckWindowScreenshot(frame_, "bar-pictures");
}

TEST_F(BarPictures, DisabledPicturesAreEmbossedInTheShadesOfTheSystem) {
    // The canvas is 32 pixels square and filled with grey, so any pixel the picture leaves alone
    // stays grey.
    MemoryCanvas canvas(32, RGB(192, 192, 192));
    // Home is the tenth button: its first cell is 20 + 9 x 6.
    EXPECT_EQ(DrawButtonBitmap(canvas.dc, 4, 4, 74 | kPictureDisabled), 1);
    int shadow = 0, light = 0, red = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const COLORREF c = canvas.At(x, y);
            // GetSysColor's top byte is masked off so the value compares with the canvas's
            // COLORREF.
            shadow += c == (GetSysColor(COLOR_3DSHADOW) & 0xFFFFFF);
            light += c == (GetSysColor(COLOR_3DHILIGHT) & 0xFFFFFF);
            red += c == RGB(200, 0, 0);
        }
    }
    EXPECT_GT(shadow, 40);
    EXPECT_GT(light, 5);
    // Embossing replaces the picture's own colours, so none of the roof's red remains.
    EXPECT_EQ(red, 0);
    MemoryCanvas plain(32, RGB(192, 192, 192));
    EXPECT_EQ(DrawButtonBitmap(plain.dc, 4, 4, 74), 1);
    // The picture's corner is transparent and keeps the canvas grey.
    EXPECT_EQ(plain.At(4, 4), RGB(192, 192, 192)) << "transparent corner";
    EXPECT_EQ(plain.At(4 + 8, 4 + 3), RGB(200, 0, 0)) << "the roof";
    // DrawButtonBitmap returns 0 for index 0 and for 4000, both outside the pictures it draws, and
    // 1 when it draws.
    EXPECT_EQ(DrawButtonBitmap(plain.dc, 0, 0, 0), 0);
    EXPECT_EQ(DrawButtonBitmap(plain.dc, 0, 0, 4000), 0);
}

// The colour choosers' buttons: a bevel (white above and left, black below
// and right) on the chosen colour, or on the bars' background without one,
// the text centred; the background panel takes the documents' colour.
TEST_F(BarPictures, ColourButtonsAndBackgroundPanelsFillWithTheirColours) {
    // The UI background colour is masked to 24 bits so it compares with canvas pixels.
    const COLORREF chosen = RGB(10, 120, 200), bars = g_preferences->GetUiBackgroundColor() & 0xFFFFFF;
    // Builds an owner-draw item 40 by 24 at the origin and hands it to the painter. On a 48-pixel
    // canvas filled with RGB(1, 2, 3), any stray drawing outside the item shows.
    auto draw = [](MemoryCanvas& canvas, auto paint) {
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_BUTTON;
        item.itemAction = ODA_DRAWENTIRE;
        item.hDC = canvas.dc;
        item.rcItem = RECT{0, 0, 40, 24};
        paint(&item);
    };
    MemoryCanvas coloured(48, RGB(1, 2, 3));
    draw(coloured,
         [&](const DRAWITEMSTRUCT* item) { DrawColourButton(item, nullptr, nullptr, chosen, true); });
    EXPECT_EQ(coloured.At(20, 12), chosen);
    EXPECT_EQ(coloured.At(0, 12), RGB(255, 255, 255));
    EXPECT_EQ(coloured.At(20, 0), RGB(255, 255, 255));
    // Column 39 and row 23 are the last pixels inside the 40 by 24 item.
    EXPECT_EQ(coloured.At(39, 12), RGB(0, 0, 0));
    EXPECT_EQ(coloured.At(20, 23), RGB(0, 0, 0));
    EXPECT_EQ(coloured.At(44, 12), RGB(1, 2, 3)) << "nothing outside the item";
    MemoryCanvas plain(48, RGB(1, 2, 3));
    draw(plain, [&](const DRAWITEMSTRUCT* item) { DrawColourButton(item, "Ab", nullptr, chosen, false); });
    // Passing false for the chosen colour makes the button fall back to the bars' background.
    EXPECT_EQ(plain.At(3, 3), bars);
    int dark = 0;
    for (int y = 2; y < 22; ++y)
        for (int x = 2; x < 38; ++x) dark += plain.At(x, y) == (g_preferences->GetUiColor() & 0xFFFFFF);
    EXPECT_GT(dark, 5) << "the text";
    const COLORREF page = RGB(240, 230, 140);
    const COLORREF before = g_preferences->GetBackgroundInUse();
    g_preferences->SetBackgroundInUse(page);
    MemoryCanvas panel(48, RGB(1, 2, 3));
    draw(panel, [](const DRAWITEMSTRUCT* item) { DrawBackgroundPanel(item, true); });
    // The preference is restored before any expectation, so a failing check cannot leave the
    // changed colour behind for later tests.
    g_preferences->SetBackgroundInUse(before);
    EXPECT_EQ(panel.At(20, 12), page);
    EXPECT_EQ(panel.At(0, 12), RGB(0, 0, 0)) << "sunken: dark above and left";
    EXPECT_EQ(panel.At(39, 12), RGB(255, 255, 255));
}

// A window's load figures fill the statistics panels of its bar, each in
// its own form, and the panels draw them.
class BarPanels : public FrameTest {};

// An empty string is not all digits.
bool AllDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The byte counts are set directly on the window, so the panel texts follow the given figures
// rather than a real download.
TEST_F(BarPanels, TheLoadFiguresFillThePercentSpeedTimeAndBytesPanels) {
    ServePage("plain.html", "<html><body>A page</body></html>");
    HWND view = Showing("/plain.html");
    ASSERT_NE(view, nullptr);
    g_windowList->ShowBottomToolbar(view, true);
    g_windowList->StartProgress(view, true);
    const DocumentBarHost* host = g_windowList->FindWindowById(view);
    ASSERT_NE(host, nullptr);
    auto text = [&](int id) { return StatisticsPanelFor(id, host->Figures()).text; };
    // Before the first byte: nothing but the time.
    EXPECT_EQ(text(IDC_BAR_PERCENT), "");
    EXPECT_EQ(text(IDC_BAR_SPEED), "");
    // With a total of 0 the length is unknown, so the percent panel shows the byte count instead.
    g_windowList->SetBytesLoaded(view, 1023);
    g_windowList->SetBytesTotal(view, 0);
    EXPECT_EQ(text(IDC_BAR_PERCENT), "1023 B") << "no length: the bytes";
    EXPECT_EQ(text(IDC_BAR_BYTES), "1023 B");
    g_windowList->SetBytesLoaded(view, 1024);
    // 1024 bytes is the first count shown in kB, so a kB here is 1024 bytes.
    EXPECT_EQ(text(IDC_BAR_BYTES), "1 kB");
    g_windowList->SetBytesTotal(view, 2048);
    // 1024 loaded out of 2048 gives 50%.
    EXPECT_EQ(text(IDC_BAR_PERCENT), "50%") << "bytes + 1 over the length";
    g_windowList->SetBytesLoaded(view, 4096);
    // 4096 loaded out of 2048 would exceed 100%, so the figure is capped.
    EXPECT_EQ(text(IDC_BAR_PERCENT), "100%") << "never past 100";
    // Past the first second the speed and time tell.
    ASSERT_TRUE(PumpUntil([&] { return host->Figures().millisecondsLoading >= 1100; }));
    const std::string time = text(IDC_BAR_TIME);
    // The time reads 00:SS, five characters in all.
    ASSERT_EQ(time.size(), 5u) << time;
    EXPECT_EQ(time.substr(0, 3), "00:") << time;
    EXPECT_TRUE(AllDigits(time.substr(3))) << time;
    const std::string speed = text(IDC_BAR_SPEED);
    ASSERT_GT(speed.size(), 7u) << speed;
    EXPECT_EQ(speed.substr(speed.size() - 5), " kB/s") << speed;
    // The point sits one digit before " kB/s", as in "2.5 kB/s".
    EXPECT_EQ(speed[speed.size() - 7], '.') << speed;
    EXPECT_GT(std::atof(speed.c_str()), 0.5) << speed;
    // 4096 bytes are 4 kB, and over at least 1.1 s that is at most about 3.6 kB/s. The 0.5 lower
    // bound leaves room for up to about 8 s of loading.
    EXPECT_LE(std::atof(speed.c_str()), 4.0) << speed;
    // The panels show it: text drawn in each.
    HWND bar = g_windowList->GetBottomToolbar(view);
    ASSERT_NE(bar, nullptr);
    for (int id : {IDC_BAR_PERCENT, IDC_BAR_SPEED, IDC_BAR_TIME, IDC_BAR_BYTES}) {
        HWND panel = GetDlgItem(bar, id);
        ASSERT_TRUE(panel && IsWindowVisible(panel)) << id;
        // Invalidating forces a repaint, so the capture sees the current text.
        InvalidateRect(panel, nullptr, FALSE);
        EXPECT_TRUE(PumpUntil([&] { return DarkPixels(panel) > 15; })) << "panel " << id << " shows its text";
    }
    CheckWindowScreenshot(GetParent(view), "bar-panels");
}

class StatusLine : public FrameTest, public ::testing::WithParamInterface<int> {
protected:
    std::string MoreIni() const override {
        // POPUP LINK ADDRESS is set to 0 for both placements.
        return "STATUS LINE=" + std::to_string(GetParam()) + "\r\nPOPUP LINK ADDRESS=0\r\n";
    }
};

TEST_P(StatusLine, HoveringALinkShowsItsAddressInTheStatusLine) {
    ServePage("links.html",
              "<html><body><p><a href=\"target.html\">The link to follow</a></p>"
              "<p>Some text beside it.</p></body></html>");
    ServePage("target.html", "<html><body>Target</body></html>");
    HWND view = Showing("/links.html");
    ASSERT_NE(view, nullptr);
    HWND bar = GetParam() == 1 ? MainTopToolbar() : MainStatusBar();
    ASSERT_NE(bar, nullptr);
    HWND field = GetDlgItem(bar, IDC_STATUS_FIELD);
    ASSERT_TRUE(IsWindowVisible(field));
    // The mouse first rests at (2, 200), off the link, to take a baseline of dark pixels in the
    // field.
    const POINT off = {2, 200};
    SendMouseTo(view, off);
    PumpFor(std::chrono::milliseconds(200));
    const int before = DarkPixels(field);
    const POINT on = LinkPoint(view, CurrentDocument(view));
    ASSERT_GE(on.x, 0);
    SendMouseTo(view, on);
    const std::string want = Url("/target.html");
    // The relative href target.html is expected to come back as the full served address.
    ASSERT_TRUE(PumpUntil([&] {
        const char* text = g_windowList->GetStatusText();
        return text && want == text;
    }));
    PumpFor(std::chrono::milliseconds(200));
    // The address must add at least 100 dark pixels over the baseline.
    EXPECT_GT(DarkPixels(field), before + 100) << "the address is drawn in the field";
    CheckWindowScreenshot(frame_, "status-line-" + std::to_string(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(TopAndBottom, StatusLine, ::testing::Values(1, 2));

// The View menu's bar items change the bars for this run, the checks
// follow, and the ini file keeps what it had.
// A button's hint shows once the mouse rests on it and goes when the mouse
// leaves the bar for the frame's empty area.
class ButtonHints : public FrameTest {
protected:
    // POPUP BUTTON HELP=1 together with the full bar gives buttons that can show hints.
    std::string MoreIni() const override { return "TOOLBAR TYPE=2\r\nPOPUP BUTTON HELP=1\r\n"; }
};

TEST_F(ButtonHints, ShowOverAButtonAndGoOverTheEmptyFrame) {
    HWND bar = MainTopToolbar();
    ASSERT_NE(bar, nullptr);
    // The first button that has a help text.
    HWND button = nullptr;
    char help[100] = "";
    // A control's id is also used as a string resource id. The first visible button with such a
    // string is picked, and its text is kept in help.
    for (HWND c = GetWindow(bar, GW_CHILD); c && !button; c = GetWindow(c, GW_HWNDNEXT)) {
        if (IsWindowVisible(c) && GetDlgCtrlID(c) > 0 &&
            LoadStringA(GetModuleHandleA(nullptr), static_cast<UINT>(GetDlgCtrlID(c)), help, sizeof help) > 0)
            button = c;
    }
    ASSERT_NE(button, nullptr);
    // The frame is brought to the foreground before the mouse is sent.
    SetForegroundWindow(frame_);
    PumpFor(std::chrono::milliseconds(100));
    RECT r;
    GetClientRect(button, &r);
    SendMouseTo(button, {r.right / 2, r.bottom / 2});
    ASSERT_TRUE(PumpUntil([] { return LinkHintWindow() && IsWindowVisible(LinkHintWindow()); }))
        << "the hint shows after the mouse rested";
    // The hint window's title is the button's resource string.
    EXPECT_EQ(WindowTitle(LinkHintWindow()), help);
    GetClientRect(g_mdiClient, &r);
    // Moving the mouse to the middle of the MDI client, outside every bar, must hide the hint.
    SendMouseTo(g_mdiClient, {r.right / 2, r.bottom / 2});
    EXPECT_TRUE(PumpUntil([] { return !IsWindowVisible(LinkHintWindow()); })) << "the hint went with the mouse";
}

class BarMenu : public FrameTest {
protected:
    // Browsing commands are registered after the frame is set up, so the menu commands sent below
    // have handlers.
    void SetUp() override {
        FrameTest::SetUp();
        RegisterBrowsingCommands();
    }
    std::string MoreIni() const override { return "TOOLBAR TYPE=2\r\nSTATUS LINE=0\r\n"; }
    // Sends a menu command to the frame, then waits for the bars to be rebuilt.
    void Command(int id) {
        SendMessageA(frame_, WM_COMMAND, static_cast<WPARAM>(id), 0);
        PumpFor(std::chrono::milliseconds(300));
    }
    bool Checked(int id) const {
        return (GetMenuState(GetMenu(frame_), static_cast<UINT>(id), MF_BYCOMMAND) & MF_CHECKED) != 0;
    }
    // Gives -1 when the key is absent from the USER PREFS section.
    int IniValue(const char* key) const {
        return static_cast<int>(GetPrivateProfileIntA("USER PREFS", key, -1, ini_.c_str()));
    }
};

TEST_F(BarMenu, TheMenuRebuildsTheBarsForThisRunAndMovesItsChecks) {
    PumpFor(std::chrono::milliseconds(300));
    ASSERT_NE(GetMenu(frame_), nullptr);
    EXPECT_EQ(ShownControls(MainTopToolbar()), kButtonsOfType.at(2));
    EXPECT_TRUE(Checked(CMD_BUTTON_BAR_FULL));
    EXPECT_TRUE(Checked(CMD_STATUS_OFF));

    // Short bar plus bottom status line.
    Command(CMD_BUTTON_BAR_SIMPLE);
    Command(CMD_STATUS_BOTTOM);
    EXPECT_EQ(ShownControls(MainTopToolbar()), kButtonsOfType.at(1));
    ASSERT_NE(MainStatusBar(), nullptr);
    EXPECT_EQ(ShownControls(MainStatusBar()), (std::vector<int>{IDC_STATUS_FIELD, IDC_CLOCK_FIELD}));
    for (int id : {CMD_BUTTON_BAR_SIMPLE, CMD_STATUS_BOTTOM}) EXPECT_TRUE(Checked(id)) << id;
    // Each group of menu items carries exactly one check.
    for (int id : {CMD_BUTTON_BAR_OFF, CMD_BUTTON_BAR_FULL, CMD_STATUS_TOP, CMD_STATUS_OFF})
        EXPECT_FALSE(Checked(id)) << id;
    // The documents' area lies between the new bars.
    RECT frame;
    GetClientRect(frame_, &frame);
    EXPECT_EQ(RectIn(g_mdiClient, frame_).top, RectIn(MainTopToolbar(), frame_).bottom);
    EXPECT_EQ(RectIn(g_mdiClient, frame_).bottom, RectIn(MainStatusBar(), frame_).top);
    CheckWindowScreenshot(frame_, "bar-menu-simple-bottom");

    // Moving the status line to the top removes the bottom bar and appends the field and the clock
    // to the buttons.
    Command(CMD_STATUS_TOP);
    EXPECT_EQ(MainStatusBar(), nullptr);
    std::vector<int> withStatus = kButtonsOfType.at(1);
    withStatus.push_back(IDC_STATUS_FIELD);
    withStatus.push_back(IDC_CLOCK_FIELD);
    EXPECT_EQ(ShownControls(MainTopToolbar()), withStatus);

    // Both bars off leave the documents' area the whole client area.
    Command(CMD_BUTTON_BAR_OFF);
    Command(CMD_STATUS_OFF);
    EXPECT_TRUE(ShownControls(MainTopToolbar()).empty());
    EXPECT_EQ(RectIn(g_mdiClient, frame_).top, 0) << "no bar takes room";
    EXPECT_EQ(RectIn(g_mdiClient, frame_).bottom, frame.bottom);
    CheckWindowScreenshot(frame_, "bar-menu-off");
    // For this run only.
    EXPECT_EQ(IniValue("TOOLBAR TYPE"), 2);
    EXPECT_EQ(IniValue("STATUS LINE"), 0);
}

// The bar's buttons are greyed while their commands cannot be used, and
// drawn so.
TEST_F(BarMenu, ButtonsAreGreyedWhileTheirCommandsAre) {
    ServePage("first.html", "<html><body>First</body></html>");
    ServePage("second.html", "<html><body>Second</body></html>");
    PumpFor(std::chrono::milliseconds(300));
    HWND top = MainTopToolbar();
    ASSERT_NE(top, nullptr);
    // A button counts as usable when its window is enabled.
    auto usable = [&](int id) { return IsWindowEnabled(GetDlgItem(top, id)) != FALSE; };
    // No window: nothing to go back to, reload or save.
    for (int id : {IDC_TOP_PREVIOUS, IDC_TOP_NEXT, IDC_TOP_RELOAD, IDC_TOP_SAVE})
        EXPECT_FALSE(usable(id)) << id;
    EXPECT_TRUE(usable(IDC_TOP_OPEN_URL));
    // The green count of the greyed arrow is taken now, before any window exists, and checked
    // further down.
    const int greyedPrevious = PixelsOf(GetDlgItem(top, IDC_TOP_PREVIOUS), kArrowGreen);

    HWND view = Showing("/first.html");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(usable(IDC_TOP_RELOAD));
    EXPECT_TRUE(usable(IDC_TOP_SAVE));
    EXPECT_FALSE(usable(IDC_TOP_PREVIOUS)) << "the first page";
    EXPECT_FALSE(usable(IDC_TOP_NEXT));
    ASSERT_TRUE(OpenTypedUrl(view, Url("/second.html").c_str(), nullptr, true, 0));
    ASSERT_TRUE(WaitFor(view, Url("/second.html")));
    EXPECT_TRUE(usable(IDC_TOP_PREVIOUS));
    EXPECT_FALSE(usable(IDC_TOP_NEXT));
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(greyedPrevious, 0) << "a greyed arrow is embossed, not green";
    EXPECT_GT(PixelsOf(GetDlgItem(top, IDC_TOP_PREVIOUS), kArrowGreen), 20) << "usable again: green";
    // A bar made again takes the state as it is.
    Command(CMD_BUTTON_BAR_SIMPLE);
    top = MainTopToolbar();
    EXPECT_TRUE(usable(IDC_TOP_PREVIOUS));
    EXPECT_FALSE(usable(IDC_TOP_NEXT));
    CheckWindowScreenshot(frame_, "bar-buttons-greyed");
    // The button goes back as the menu item does.
    SendMessageA(top, WM_COMMAND, MAKEWPARAM(IDC_TOP_PREVIOUS, BN_CLICKED), 0);
    ASSERT_TRUE(WaitFor(view, Url("/first.html")));
    EXPECT_FALSE(usable(IDC_TOP_PREVIOUS));
    EXPECT_TRUE(usable(IDC_TOP_NEXT));
}

// A double click on Prev or Next lists the pages behind or ahead by their
// titles (white space around them dropped), the nearest first; the page
// chosen is shown.
TEST_F(BarMenu, DoubleClickingPrevOrNextListsThePagesToGoTo) {
    ServePage("one.html", "<html><head><title>Page one</title></head><body>One</body></html>");
    // The title's surrounding newlines go, and the inner run of spaces is expected as a single
    // space.
    ServePage("two.html", "<html><head><title>\n  Page   two\n</title></head><body>Two</body></html>");
    ServePage("three.html", "<html><head><title>Page three</title></head><body>Three</body></html>");
    HWND view = Showing("/one.html");
    ASSERT_NE(view, nullptr);
    for (const char* page : {"/two.html", "/three.html"}) {
        ASSERT_TRUE(OpenTypedUrl(view, Url(page).c_str(), nullptr, true, 0));
        ASSERT_TRUE(WaitFor(view, Url(page)));
    }
    HWND top = MainTopToolbar();
    ASSERT_NE(top, nullptr);
    // MenuWatcher plays the keys into the popup that the double click opens and returns the labels
    // it saw.
    auto doubleClick = [&](int id, std::vector<WORD> keys) {
        MenuWatcher watcher(frame_, "", std::move(keys));
        SendMessageA(top, WM_COMMAND, MAKEWPARAM(id, BN_DOUBLECLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(top, id)));
        return watcher.Finish();
    };
    // The first down key highlights the first item and the second moves to "Page one", so Enter
    // opens one.html.
    MenuSeen back = doubleClick(IDC_TOP_PREVIOUS, {VK_DOWN, VK_DOWN, VK_RETURN});
    EXPECT_EQ(back.labels, (std::vector<std::string>{"Page two", "Page one"}));
    EXPECT_TRUE(WaitFor(view, Url("/one.html"))) << Shown(view);
    // From one.html the pages ahead are two and three. One down key and Enter open two.html.
    MenuSeen ahead = doubleClick(IDC_TOP_NEXT, {VK_DOWN, VK_RETURN});
    EXPECT_EQ(ahead.labels, (std::vector<std::string>{"Page two", "Page three"}));
    EXPECT_TRUE(WaitFor(view, Url("/two.html"))) << Shown(view);
    // The history is walked, not changed.
    DocumentList* list = g_windowList->GetDocumentList(view);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 3);
    // Indexes count from 1 here: one.html is 1, two.html is 2.
    EXPECT_EQ(list->GetCurrentIndex(), 2);
}

// The special button opens SPECIAL URL in a window that is free.
class SpecialButton : public FrameTest {
protected:
    // SPECIAL URL points at a page on the test server.
    std::string MoreIni() const override { return "SPECIAL URL=" + Url("/special.html") + "\r\n"; }
};

TEST_F(SpecialButton, OpensTheSpecialPageInAFreeWindow) {
    ServePage("special.html", "<html><head><title>Special</title></head><body>Special</body></html>");
    ServePage("busy.html", "<html><body>Busy</body></html>");
    HWND view = Showing("/busy.html");
    ASSERT_NE(view, nullptr);
    HWND top = MainTopToolbar();
    ASSERT_NE(top, nullptr);
    // IDC_TOP_SPARE is the special button. The click is sent as a bar notification.
    SendMessageA(top, WM_COMMAND, MAKEWPARAM(IDC_TOP_SPARE, BN_CLICKED), 0);
    EXPECT_TRUE(WaitFor(view, Url("/special.html"))) << "the idle window is reused";
    // No second window is opened.
    EXPECT_EQ(g_windowList->Count(), 1);
}

// The home button goes back to a page of the home page's server that the
// active window has in its history; without one it opens the home page in
// a free window.
class HomeButton : public FrameTest {
protected:
    // HOME URL points at a page on the test server.
    std::string MoreIni() const override { return "HOME URL=" + Url("/home.html") + "\r\n"; }
    void SetUp() override {
        // A fatal failure in the frame's setup stops here, before any page is served.
        ASSERT_NO_FATAL_FAILURE(FrameTest::SetUp());
        ServePage("home.html", "<html><body>Home</body></html>");
        ServePage("first.html", "<html><body>First</body></html>");
        local_ = dir_.File("local.html");
        WriteWholeFile(local_, "<html><body>Local</body></html>");
    }
    // Shows the local file in the window (a page of no server).
    bool ShowLocal(HWND view) {
        if (!OpenTypedUrl(view, local_.c_str(), nullptr, true, 0)) return false;
        // Waits up to 15 s for a file: address and an idle window.
        return PumpUntil([&] { return Shown(view).rfind("file:", 0) == 0 && Idle(view); },
                         std::chrono::seconds(15));
    }
    void Press() {
        HWND top = MainTopToolbar();
        ASSERT_NE(top, nullptr);
        // IDC_TOP_MIME is the button these tests press as home.
        SendMessageA(top, WM_COMMAND, MAKEWPARAM(IDC_TOP_MIME, BN_CLICKED), 0);
    }
    std::string local_;
};

TEST_F(HomeButton, GoesBackToAPageOfTheHomeServerInTheHistory) {
    HWND view = Showing("/first.html");
    ASSERT_NE(view, nullptr);
    // The history is now first.html, on the home server, followed by the local file.
    ASSERT_TRUE(ShowLocal(view));
    DocumentList* list = g_windowList->GetDocumentList(view);
    ASSERT_NE(list, nullptr);
    const int entries = list->GetCount();
    ASSERT_NO_FATAL_FAILURE(Press());
    EXPECT_TRUE(WaitFor(view, Url("/first.html"))) << Shown(view);
    EXPECT_EQ(list->GetCount(), entries) << "no new entry: the history moved";
    // The window goes back to first.html, the entry at index 1.
    EXPECT_EQ(list->GetCurrentIndex(), 1);
    EXPECT_EQ(g_windowList->Count(), 1);
}

TEST_F(HomeButton, WithoutSuchAPageOpensTheHomePageInAFreeWindow) {
    // The only history entry is the local file, so no page of the home server can be returned to.
    HWND view = NewWindow();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(ShowLocal(view));
    ASSERT_NO_FATAL_FAILURE(Press());
    // The home page opens in this same window, which is free, and no window is added.
    EXPECT_TRUE(WaitFor(view, Url("/home.html"))) << Shown(view);
    EXPECT_EQ(g_windowList->Count(), 1);
}

// --- the transfer window ------------------------------------------------------------

// 30 MB that nginx sends at 4 MB a second.
std::string BigFile() {
    // Fills 30 MB with bytes from a linear congruential step seeded with 12345, keeping the top
    // byte of each value. The seed is fixed, so every call gives the same bytes.
    std::string bytes(30 * 1024 * 1024, '\0');
    uint32_t x = 12345;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

class Transfers : public FrameTest {
protected:
    // Browsing commands are registered after the frame is set up, for the save and cancel commands
    // sent below.
    void SetUp() override {
        FrameTest::SetUp();
        RegisterBrowsingCommands();
    }
    // A window fetching the file, some of it in already; null when that
    // did not come.
    HWND Fetching(const std::string& name) {
        const std::string www = ServedFolder();
        CreateDirectoryA(www.c_str(), nullptr);
        CreateDirectoryA((www + "\\slow").c_str(), nullptr);
        // The file is built once per test and kept in served_ for comparison with what is saved.
        if (served_.empty()) served_ = BigFile();
        WriteWholeFile(www + "\\slow\\" + name, served_);
        HWND view = NewWindow();
        if (!view || !OpenTypedUrl(view, Url("/slow/" + name).c_str(), nullptr, true, 0)) return nullptr;
        // The download counts as started once the URL is loading and more than 100000 bytes are
        // in, so a save begins in mid-transfer.
        const bool started = PumpUntil([&] {
            UrlHandle url = g_windowList->GetWindowUrl(view);
            return !url.IsEmpty() && url->GetLoadStatus(true) == kLoadLoading &&
                   url->GetLoadedBytes() > 100000;
        });
        return started ? view : nullptr;
    }
    // File > Save As, the dialog answered with the path.
    void SaveAs(const std::string& path) {
        // The driver answers the dialog titled "Save As" by typing the path and pressing OK.
        DialogDriver driver(
            "Save As", [&](HWND d) { (void)TypeFileName(d, path); }, IDOK);
        SendMessageA(frame_, WM_COMMAND, CMD_SAVE_AS, 0);
        EXPECT_TRUE(driver.Found());
        PumpFor(std::chrono::milliseconds(200));
    }
    static bool Exists(const std::string& path) {
        return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    // The nginx log line of the path's request.
    static std::string LogLine(const std::string& path) {
        const std::string log = ServerFileFromEnv("NGINX", "access.log");
        // Finds the first "GET <path> " in the access log and returns its line without the
        // newline. An absent request gives an empty string.
        const size_t at = log.find("GET " + path + " ");
        return at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
    }

    std::string served_;
};

TEST_F(Transfers, SaveAsDuringADownloadListsOneRowThatEndsDoneWithTheServedBytes) {
    HWND view = Fetching("whole.bin");
    ASSERT_NE(view, nullptr);
    const std::string path = dir_.File("whole.bin");
    SaveAs(path);
    ASSERT_NE(TransferWindow(), nullptr);
    EXPECT_EQ(WindowTitle(TransferWindow()), "Transfer Window");
    ASSERT_EQ(TransferCount(), 1);
    EXPECT_EQ(TransferCell(0, 0), "whole.bin");
    // Saving hands the download over to the transfer window, which frees the view.
    EXPECT_EQ(g_windowList->GetLoadState(view), kWindowIdle) << "the window is free again";
    EXPECT_EQ(UnknownTypeDialogOf(reinterpret_cast<ViewerWindow>(view)), nullptr) << "no question left open";
    PumpFor(std::chrono::milliseconds(1500));
    const std::string running = TransferCell(0, 2);
    // Column 2 holds a percentage with a leading space while the transfer runs, and reads Done at
    // the end.
    EXPECT_TRUE(running.size() >= 3 && running[0] == ' ' && running.back() == '%') << running;
    EXPECT_NE(TransferCell(0, 4).find(" kB/s"), std::string::npos);
    EXPECT_FALSE(Exists(path)) << "no file before the whole of it is in";
    CheckWindowScreenshot(TransferWindow(), "transfer-running");
    ASSERT_TRUE(PumpUntil([] { return TransferCell(0, 2) == "Done"; }, std::chrono::seconds(40)));
    EXPECT_EQ(TransferCell(0, 3), "None");
    EXPECT_EQ(TransferCount(), 1);
    // The file only appears once every byte is in, and no .part file is left behind.
    EXPECT_TRUE(ReadWholeFile(path) == served_) << "the saved file is the served bytes";
    EXPECT_FALSE(Exists(path + ".part"));
    CheckWindowScreenshot(frame_, "transfer-done");
    // No message box was shown.
    EXPECT_TRUE(g_boxTexts.empty());
}

TEST_F(Transfers, SaveLinkAsWritesTheLinkedDocumentByteForByte) {
    const std::string www = ServedFolder();
    CreateDirectoryA(www.c_str(), nullptr);
    CreateDirectoryA((www + "\\slow").c_str(), nullptr);
    // 6 MB of the big file are used here.
    served_ = BigFile().substr(0, 6 * 1024 * 1024);
    WriteWholeFile(www + "\\slow\\linked.bin", served_);
    ServePage("links.html",
              "<html><body><p><a href=\"slow/linked.bin\">The file to save</a></p>"
              "<p>Some text beside it.</p></body></html>");
    HWND view = Showing("/links.html");
    ASSERT_NE(view, nullptr);
    const POINT on = LinkPoint(view, CurrentDocument(view));
    ASSERT_GE(on.x, 0);
    const std::string path = dir_.File("linked.bin");
    std::string proposed;
    {
        DialogDriver driver(
            "Save As", [&](HWND d) { proposed = TypeFileName(d, path); }, IDOK);
        // Down to "Save Link Document As..." past the separator.
        const MenuSeen seen = Menu(view, on, {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});
        // The menu's first item is CMD_LINK_GET.
        EXPECT_EQ(seen.firstId, static_cast<UINT>(CMD_LINK_GET));
        EXPECT_TRUE(PumpUntil([] { return TransferCount() == 1; }));
        EXPECT_TRUE(driver.Found());
    }
    EXPECT_EQ(proposed, "linked.bin") << "the link's own name is proposed";
    ASSERT_EQ(TransferCount(), 1);
    EXPECT_EQ(TransferCell(0, 0), "linked.bin");
    // The window goes on showing its page, free for other work.
    EXPECT_EQ(Shown(view), Url("/links.html"));
    EXPECT_TRUE(Idle(view));
    EXPECT_FALSE(Exists(path)) << "no file before the whole of it is in";
    // The fetch reports to the hidden download window, which shows the
    // download list.
    HWND download = g_windowList->DownloadWindow();
    ASSERT_NE(download, nullptr);
    // The download window exists but its frame is hidden.
    EXPECT_FALSE(IsWindowVisible(GetParent(download)));
    ASSERT_NE(CurrentDocument(download), nullptr);
    EXPECT_EQ(CurrentDocument(download)->GetKind(), kDocDownloadList);
    ASSERT_TRUE(PumpUntil([] { return TransferCell(0, 2) == "Done"; }, std::chrono::seconds(40)));
    EXPECT_TRUE(ReadWholeFile(path) == served_) << "the saved file is the served bytes";
    EXPECT_FALSE(Exists(path + ".part"));
    EXPECT_EQ(Shown(view), Url("/links.html"));
    // Closing the transfer window closes the download window too.
    CloseTransferWindow();
    // Closing the transfer window also removes the download window.
    EXPECT_TRUE(PumpUntil([] { return g_windowList->DownloadWindow() == nullptr; }));
    EXPECT_TRUE(g_boxTexts.empty());
}

TEST_F(Transfers, SaveLinkAsOfAMissingDocumentWritesNothingAndSaysSo) {
    ServePage("dead.html", "<html><body><p><a href=\"gone.bin\">A dead link</a></p></body></html>");
    HWND view = Showing("/dead.html");
    ASSERT_NE(view, nullptr);
    // Looks up the registry entry for the dead link's address, created when the page was shown,
    // and makes it the context URL, as a right click on the link would.
    UrlHandle link = UrlRegistry::Instance()->FindWithFragment(Url("/gone.bin").c_str());
    ASSERT_FALSE(link.IsEmpty());
    g_windowList->SetContextUrl(link);
    const std::string path = dir_.File("gone.bin");
    {
        DialogDriver driver(
            "Save As", [&](HWND d) { (void)TypeFileName(d, path); }, IDOK);
        SendMessageA(frame_, WM_COMMAND, CMD_SAVE_LINK_AS, 0);
        EXPECT_TRUE(driver.Found());
    }
    // The 404 ends the transfer as Failed within 15 s.
    ASSERT_TRUE(PumpUntil([] { return TransferCell(0, 2) == "Failed"; }, std::chrono::seconds(15)));
    EXPECT_FALSE(Exists(path)) << "the server's error page is not the document";
    EXPECT_FALSE(Exists(path + ".part"));
    EXPECT_FALSE(g_boxTexts.empty()) << "the user is told";
    // A cancelled dialog saves nothing and lists nothing more.
    {
        // Cancelling the dialog adds no second row.
        DialogDriver driver(
            "Save As", [](HWND) {}, IDCANCEL);
        SendMessageA(frame_, WM_COMMAND, CMD_SAVE_LINK_AS, 0);
        EXPECT_TRUE(driver.Found());
    }
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(TransferCount(), 1);
}

TEST_F(Transfers, SaveInTheUnknownTypeQuestionMakesATransferToo) {
    HWND view = Fetching("asked.bin");
    ASSERT_NE(view, nullptr);
    HWND asking = nullptr;
    // Waits for the question about the unknown type that the fetched .bin raises for this view.
    ASSERT_TRUE(
        PumpUntil([&] { return (asking = UnknownTypeDialogOf(reinterpret_cast<ViewerWindow>(view))); }));
    const std::string path = dir_.File("asked.bin");
    {
        DialogDriver driver(
            "Save As", [&](HWND d) { (void)TypeFileName(d, path); }, IDOK);
        // The question's Save button leads to the same Save As dialog and a transfer row.
        PressDialogButton(asking, IDC_UNKNOWN_SAVE);
        EXPECT_TRUE(PumpUntil([] { return TransferCount() == 1; }));
        EXPECT_TRUE(driver.Found());
    }
    EXPECT_EQ(g_windowList->GetLoadState(view), kWindowIdle);
    ASSERT_TRUE(PumpUntil([] { return TransferCell(0, 2) == "Done"; }, std::chrono::seconds(40)));
    EXPECT_TRUE(ReadWholeFile(path) == served_);
    EXPECT_TRUE(g_boxTexts.empty());
}

TEST_F(Transfers, CancelDownloadClosesTheConnectionAndLeavesNoFile) {
    HWND view = Fetching("cancel.bin");
    ASSERT_NE(view, nullptr);
    const std::string path = dir_.File("cancel.bin");
    SaveAs(path);
    ASSERT_EQ(TransferCount(), 1);
    // The transfer window's first child receives the cancel command.
    HWND panel = GetWindow(TransferWindow(), GW_CHILD);
    ASSERT_NE(panel, nullptr);
    SendMessageA(panel, WM_COMMAND, CMD_CANCEL_DOWNLOAD, 0);
    EXPECT_TRUE(PumpUntil([] { return TransferCell(0, 2) == "Cancelled"; }));
    // nginx logs the request once the connection is gone, not sent whole.
    ASSERT_TRUE(PumpUntil([] { return !LogLine("/slow/cancel.bin").empty(); }, std::chrono::seconds(10)));
    // A request that completed would have completion=OK in its log line.
    EXPECT_EQ(LogLine("/slow/cancel.bin").find("completion=OK"), std::string::npos)
        << LogLine("/slow/cancel.bin");
    // Gives the cancel time to remove any partial file before checking.
    PumpFor(std::chrono::milliseconds(500));
    EXPECT_FALSE(Exists(path));
    EXPECT_FALSE(Exists(path + ".part"));
    EXPECT_NE(TransferCell(0, 2), "Done");
}

TEST_F(Transfers, ClosingTheWindowMidTransferStopsItAndLeavesNoFileShownAsDone) {
    HWND view = Fetching("closed.bin");
    ASSERT_NE(view, nullptr);
    const std::string path = dir_.File("closed.bin");
    SaveAs(path);
    ASSERT_EQ(TransferCount(), 1);
    // Destroys the transfer window directly through the MDI client.
    SendMessageA(g_mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(TransferWindow()), 0);
    PumpFor(std::chrono::milliseconds(1000));
    EXPECT_EQ(TransferWindow(), nullptr);
    // The window's rows go with it.
    EXPECT_EQ(TransferCount(), 0);
    ASSERT_TRUE(PumpUntil([] { return !LogLine("/slow/closed.bin").empty(); }, std::chrono::seconds(10)));
    EXPECT_EQ(LogLine("/slow/closed.bin").find("completion=OK"), std::string::npos);
    EXPECT_FALSE(Exists(path));
    EXPECT_FALSE(Exists(path + ".part"));
    // Opened again it lists nothing.
    ASSERT_TRUE(OpenTransferWindow());
    EXPECT_EQ(TransferCount(), 0);
    EXPECT_TRUE(IsWindow(frame_));
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Installed before RUN_ALL_TESTS, so every test's failure is screenshotted.
    InstallScreenshotOnFailure();
    return RUN_ALL_TESTS();
}
