// The preference dialogs and the exit dialog shown for real over the
// program's frame: what each writes to the ini file on OK (and that Cancel
// writes nothing), the checks that keep a dialog open, and what the windows
// do with a changed setting.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/CommandDispatcher.h"
#include "core/Session.h"
#include "html/HtmlTables.h"
#include "layout/FontTable.h"
#include "net/UrlRegistry.h"
#include "resources/CoreIds.h"
#include "settings/PreferenceDialogs.h"
#include "tests/app/TestFrame.h"
#include "windows/MainToolbars.h"
#include "windows/WindowSets.h"

using namespace testing_support;

namespace {

struct Key {
    const char* section;
    const char* key;
    const char* value;
};

// Ticks or clears a box; a radio button is chosen alone among the ids given
// after it.
void Tick(HWND d, int id, bool on = true) {
    // CheckDlgButton only sends BM_SETCHECK, which raises no BN_CLICKED, so the dialog's own click
    // handlers never run; the dialog sees the new state only when it reads the box, as on OK.
    CheckDlgButton(d, id, on ? BST_CHECKED : BST_UNCHECKED);
}
void Choose(HWND d, int id, std::initializer_list<int> others) {
    // BM_SETCHECK on a radio button does not clear the others of its group, so the others are
    // cleared first; otherwise two buttons of one group could read as ticked when OK collects
    // them.
    for (int other : others) Tick(d, other, false);
    Tick(d, id);
}
void Type(HWND d, int id, const char* text) {
    SetDlgItemTextA(d, id, text);
}

// A control that must be visible and must read exactly this text, compared whole rather than as a
// substring.
struct Shown {
    int id;
    const char* text;
};

// One dialog under test: name is the resource name given to OpenPreferenceDialog, caption is the
// title the driver waits for, set works the controls before OK, written lists every key OK must
// leave, and shows lists the labels checked on screen.
struct DialogCase {
    int command;  // the menu command that opens it (0: opened from another dialog)
    const char* name;
    const char* caption;
    std::function<void(HWND)> set;
    std::vector<Key> written;
    std::vector<Shown> shows;
};

// Text longer than 199 characters is cut short; a missing control leaves the buffer empty, so the
// result is "" rather than garbage.
std::string ControlText(HWND d, int id) {
    char text[200] = "";
    GetDlgItemTextA(d, id, text, sizeof text);
    return text;
}

// The dialog as it is on the screen: saved beside the test and drawn (at
// least three colours), with the controls the settings name.
void CheckDialogShown(HWND d, const std::string& name, const std::vector<Shown>& shows) {
    // The bitmap goes to the program folder under the given name, e.g. "prefs-CACHEPREFS.bmp", so
    // each dialog's look can be inspected after the run.
    EXPECT_TRUE(SaveScreenshot(ProgramFolder() + name + ".bmp"));
    int w = 0, h = 0;
    std::vector<uint32_t> pixels = CaptureClientArea(d, w, h);
    // After sorting, std::unique packs the distinct colours to the front and the distance to its
    // result counts them; a blank dialog with only a face colour and one text colour gives 2 and
    // fails.
    std::sort(pixels.begin(), pixels.end());
    EXPECT_GE(std::unique(pixels.begin(), pixels.end()) - pixels.begin(), 3) << name << " is not drawn";
    for (const Shown& s : shows) {
        HWND control = GetDlgItem(d, s.id);
        // A null handle fails here before IsWindowVisible is asked, so a missing id is reported by
        // number instead of crashing.
        EXPECT_TRUE(control && IsWindowVisible(control)) << s.id;
        EXPECT_EQ(ControlText(d, s.id), s.text) << s.id;
    }
}

// Every dialog: its controls set as a user would, OK, and the exact keys.
const std::vector<DialogCase>& Cases() {
    // Static so the list is built once and the same objects serve both the Range registered at
    // start-up and every test that indexes it.
    static const std::vector<DialogCase> cases = {
        {CMD_PREFS_GENERIC, "PREFERANSER", "Generic Preferences",
         [](HWND d) {
             // Clearing 10553 ("Show Menu at Start") is expected to store SHOW MENU as 0.
             Tick(d, 10553, false);
             Tick(d, 10074);
             Tick(d, 10223);
             Type(d, 10224, "5");
             Tick(d, 10261, false);
             // Zero is the lowest count the dialog accepts; the refusal test below shows its range
             // is 0 to 255.
             Type(d, 10260, "0");
             // With box 10816 cleared, the 300 typed beside it is expected back as -300: the count
             // is kept and only its sign changes.
             Tick(d, 10816, false);
             Type(d, 10817, "300");
             Choose(d, 10491, {10490, 10492});
         },
         {{"USER PREFS", "SHOW MENU", "0"},
          {"USER PREFS", "NEW WINDOW", "1"},
          {"USER PREFS", "MAX WINDOW HISTORY LINES", "5"},
          {"USER PREFS", "MAX DIRECT HISTORY LINES", "0"},
          {"USER PREFS", "MAX GLOBAL HISTORY LINES", "-300"},
          {"USER PREFS", "STARTUP TYPE", "1"}},
         {{10553, "Show Menu at Start"}, {10223, "History (lines)"}, {10492, "Show single window with global home page"}, {10873, "&Personal Information..."}}},
        {0, "PERSONALINFO", "Personal Information",
         [](HWND d) {
             // This dialog has no menu command of its own (command 0), so both passes open it
             // directly by name.
             Type(d, 10875, "Ada");
             Type(d, 10893, "ada@example.org");
             Type(d, 10901, "third");
         },
         {{"PERSONAL INFO", "FIRST NAME", "Ada"},
          {"PERSONAL INFO", "EMAIL", "ada@example.org"},
          {"PERSONAL INFO", "SPECIAL 3", "third"}},
         {{10938, "The fields in this dialog can be pasted into text fields using the right mouse button"}}},
        {CMD_PREFS_ADVANCED, "ADVPREFERANSER", "Advanced Preferences",
         [](HWND d) {
             // A path with backslashes must come back unchanged, since GetPrivateProfileString
             // returns the value verbatim.
             Type(d, 10254, "C:\\net\\telnet.exe");
             Choose(d, 10448, {10446, 10447});
             Tick(d, 10659, false);
             Tick(d, 10415);
             // The count typed here is within the 1 to 64 range the refusal test quotes for this
             // field.
             Type(d, 10211, "4");
             // 999 is the top of the accepted range; the refusal test shows 1000 is turned away.
             Type(d, 10218, "999");
             // The typed 0 is expected stored as 1, so this field is raised to a minimum of 1
             // rather than refused.
             Type(d, 10435, "0");
         },
         {{"ADV USER PREFS", "TELNET APP", "C:\\net\\telnet.exe"},
          {"PERFORMANCE", "HTTP ERROR STRATEGY", "1"},
          {"USER PREFS", "ENABLE COOKIES", "0"},
          {"PERFORMANCE", "SYNCHRONOUS DNS LOOKUP", "1"},
          {"PERFORMANCE", "MAX CONNECTIONS SERVER", "4"},
          {"PERFORMANCE", "MAX CONNECTIONS TOTAL", "999"},
          {"PERFORMANCE", "NETWORK BUFFER SIZE", "1"}},
         {{10447, "Always show server response"}, {10659, "Cookie Logging"}, {11035, "Name Completion..."}}},
        {0, "NAMECOMPLETION", "Name Completion",
         [](HWND d) {
             // Ticking 11029 ("Look for local network machine") is expected to write CHECK LOCAL
             // HOSTNAME as 1.
             Tick(d, 11029);
             Type(d, 11033, "web");
             Type(d, 11034, "net");
         },
         {{"ADV USER PREFS", "CHECK LOCAL HOSTNAME", "1"},
          {"ADV USER PREFS", "HOSTNAME EXPANSION PREFIX", "web"},
          {"ADV USER PREFS", "HOSTNAME EXPANSION POSTFIX", "net"}},
         {{11029, "Look for local network machine"}, {11030, "Try name completion using:"}}},
        {CMD_PREFS_LINK_PRESENTATION, "STIL", "Link Presentation",
         [](HWND d) {
             Tick(d, 10098);
             Tick(d, 10284);
             Tick(d, 10107);
             Tick(d, 10481);
             Type(d, 10501, "7");
             // "x" is not a number; the expected EXPIRY (HOURS) value of -1 shows how unparsable
             // hours are stored.
             Type(d, 10503, "x");
         },
         {{"LINK", "UNDERLINE", "1"},
          {"VISITED LINK", "STRIKETHROUGH", "1"},
          {"LINK", "BOLD", "1"},
          {"LINK", "FORCE IMAGE FRAME", "1"},
          {"LINK", "EXPIRY", "7"},
          {"LINK", "EXPIRY (HOURS)", "-1"}},
         {{10099, "Strike Through"}, {10481, "Always have border on image links"}, {10703, "Frame"}}},
        {CMD_PREFS_JPEG, "JPEGDLGPREFS", "JPEG Preferences",
         [](HWND d) {
             // Each pair of ids given as others belongs to one radio group; four groups give the
             // four JPEG keys.
             Choose(d, 10319, {10316, 10318});
             Choose(d, 10321, {10315, 10322});
             Choose(d, 10327, {10326});
             Choose(d, 10323, {10324});
         },
         {{"JPEG", "DCT METHOD", "2"}, {"JPEG", "DITHERING", "1"}, {"JPEG", "PASSES", "1"}, {"JPEG", "SMOOTHING", "1"}},
         {{10316, "Integer (default)"}, {10315, "Floyd-Steinberg (default)"}, {10327, "Two passes"}, {10323, "ON"}}},
        {CMD_PREFS_PROXY, "PROXYPREFS", "Proxy server preferences",
         [](HWND d) {
             Tick(d, 10301);
             Type(d, 10046, "proxy.example:3128");
             Tick(d, 10300, false);
             // An emptied field must still be written: Ini reports "(missing)" for an absent key,
             // so the expected "" proves the key exists with no value.
             Type(d, 10047, "");
             Type(d, 10414, "*.local, intranet");
             Tick(d, 10303);
         },
         {{"PROXY", "USE HTTP", "1"},
          {"PROXY", "HTTP SERVER", "proxy.example:3128"},
          {"PROXY", "USE FTP", "0"},
          {"PROXY", "FTP SERVER", ""},
          {"PROXY", "NO PROXY SERVERS", "*.local, intranet"},
          {"PROXY", "NO PROXY SERVERS CHECK", "1"}},
         {{10301, "HTTP"}, {10840, "HTTPS"}, {10299, "Gopher"}, {10303, "Do not use proxy on:"}}},
        {CMD_PREFS_CACHE, "CACHEPREFS", "Cache",
         [](HWND d) {
             // Letters in the size field are expected to be stored as SIZE 0, not refused.
             Type(d, 10335, "abc");
             Tick(d, 10342);
             Type(d, 10066, "700");
             // 10364 and 10347 are each chosen from their own group of three; the expected FIGS
             // and DOCS MODIFICATION values come from these two choices.
             Choose(d, 10364, {10363, 10365});
             Type(d, 10366, "3");
             Choose(d, 10347, {10345, 10346});
             Type(d, 10350, "9");
             Tick(d, 10790);
         },
         {{"DISK CACHE", "SIZE", "0"},
          {"DISK CACHE", "EMPTY ON EXIT", "1"},
          {"CACHE", "DOCUMENT", "700"},
          {"DISK CACHE", "FIGS MODIFICATION", "0"},
          {"DISK CACHE", "DOCS MODIFICATION", "2"},
          {"DISK CACHE", "DOCS EXP HOURS", "9"},
          {"USER PREFS", "OFFLINE MODE", "1"}},
         {{10329, "&Disk Cache"}, {10343, "Empty now"}, {10172, "&RAM-Cache"}, {10790, "&Offline Browse Mode"}, {11091, "Always Check Redirect (Images)"}}},
        {CMD_PREFS_MAIL, "MAILPREFS", "Mail Settings",
         [](HWND d) {
             Type(d, 10398, "smtp.example.org");
             Type(d, 10395, "Ada Lovelace");
             Type(d, 10764, "C:\\mail\\out.mbx");
         },
         {{"MAIL", "SERVER", "smtp.example.org"},
          {"MAIL", "NAME", "Ada Lovelace"},
          {"MAIL", "MAIL OUT FILE", "C:\\mail\\out.mbx"}},
         {{10540, "Edit"}, {10541, "..."}}},
        {CMD_PREFS_NEWS, "NEWSSETTINGS", "News Settings",
         [](HWND d) {
             Type(d, 10082, "news.example.org");
             Tick(d, 10861);
             Choose(d, 10574, {10573, 10575});
             Choose(d, 10582, {10581, 10583});
             // With "Open All" (10684) cleared, OPEN THREADS is expected as 0.
             Tick(d, 10684, false);
             Type(d, 10685, "3");
         },
         {{"USER PREFS", "NEWS SERVER", "news.example.org"},
          {"USER PREFS", "SECURE NEWS SERVER", "1"},
          {"NEWS", "SORT", "2"},
          {"NEWS", "GROUP MODE", "0"},
          {"NEWS", "OPEN THREADS", "0"},
          {"NEWS", "MAX ARTICLES", "10"},
          {"NEWS", "FORCEWRAP LINES", "1"}},
         {{10861, "Secure"}, {10581, "One for each Group List Window"}, {10628, "Show"}, {10684, "Open All"}}},
        {CMD_PREFS_MULTIMEDIA, "MULTIMEDIAPREFS", "Multimedia",
         [](HWND d) {
             // Choosing 10443 over 10439 ("Do not load and show images") is expected to give LOAD
             // FIGURES 0 together with SHOW FIGURES 1.
             Choose(d, 10443, {10439, 10441});
             Tick(d, 10828, false);
             Tick(d, 10762);
             Tick(d, 11081, false);
         },
         {{"USER PREFS", "LOAD FIGURES", "0"},
          {"USER PREFS", "SHOW FIGURES", "1"},
          {"USER PREFS", "IGNORE TARGET", "1"},
          {"EXTENSIONS", "FRAMES SHOW ACTIVE", "1"},
          {"USER PREFS", "TABLES ENABLED", "0"}},
         {{10439, "Do not load and show images"}, {10828, "Allow Window Create From Documents"}, {11081, "Enable Tables"}}},
        {CMD_SOUNDS, "SOUNDS", "Sounds",
         [](HWND d) {
             Tick(d, 10603, false);
             // The second event ("Exit") gets "None" chosen from the list.
             SendDlgItemMessageA(d, 10600, LB_SETCURSEL, 1, 0);
             // LB_SETCURSEL sent by a program raises no LBN_SELCHANGE, so the notification is sent
             // to the dialog by hand, making its handler run as it would after a click.
             SendMessageA(d, WM_COMMAND, MAKEWPARAM(10600, LBN_SELCHANGE), (LPARAM)GetDlgItem(d, 10600));
             HWND list = GetDlgItem(d, 10601);
             // With a start index of -1 the exact-match search covers the whole list; if "None" is
             // absent it returns LB_ERR, and LB_SETCURSEL with that value clears the selection
             // instead.
             auto at = SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM) "None");
             SendMessageA(list, LB_SETCURSEL, (WPARAM)at, 0);
             // The event list's notification again has to be sent by hand; START is expected to
             // keep the preset path from MoreIni, since only the second event was changed.
             SendMessageA(d, WM_COMMAND, MAKEWPARAM(10601, LBN_SELCHANGE), (LPARAM)list);
         },
         {{"SOUNDS", "ENABLED", "0"}, {"SOUNDS", "END", "None"}, {"SOUNDS", "START", "C:\\sounds\\hello.wav"}},
         {{10603, "Enable sounds"}, {10605, "&Test"}}},
        {CMD_PREFS_DOCUMENT_WINDOW, "WINPREFDLG", "Document window preferences",
         [](HWND d) {
             Tick(d, 10590, false);
             Tick(d, 10839);
             // The percent sign is typed as a user would; the expected SCALE of 120 rather than
             // 125 shows the stored scale is not simply the number typed.
             Type(d, 10589, "125%");
         },
         {{"USER PREFS", "SHOW SCROLLBARS", "0"}, {"USER PREFS", "SHOW WINDOW SIZE", "1"}, {"USER PREFS", "SCALE", "120"}},
         {{10590, "Show Scroll Bars"}, {10624, "Show News Toolbar when Appropriate"}, {10589, "125%"}}},
        {CMD_PREFS_BARS, "BARPREFS", "Button- and Statusbar",
         [](HWND d) {
             // Three radio groups: 10410 for the toolbar and 10119 for the status line, each among
             // three choices, then single boxes.
             Choose(d, 10410, {10117, 10411});
             Choose(d, 10119, {10118, 10120});
             Tick(d, 11078);
             Tick(d, 10783, false);
             Tick(d, 10689, false);
             Tick(d, 10407, false);
         },
         {{"USER PREFS", "TOOLBAR TYPE", "1"},
          {"USER PREFS", "STATUS LINE", "2"},
          {"USER PREFS", "BUTTON TYPE", "2"},
          {"USER PREFS", "SHOW CLOCK", "0"},
          {"USER INTERFACE", "SMALL NEWS BUTTONS", "0"},
          {"USER PREFS", "POPUP BUTTON HELP", "0"}},
         {{10409, "Button B&ar"}, {10117, "No Buttons"}, {10120, "None"}, {10783, "Show Time"}, {10946, "Always Show Color"}, {10947, "Show Link Title"}}},
        {CMD_PREFS_APPEARANCE, "FONTEDIT", "Document Appearance",
         [](HWND d) {
             // Ticking "Document CSS priority" (11085) is expected to give CSS LOCAL OVERRIDE 0,
             // and clearing 11092 to give DOCUMENT MODE 1; both keys run opposite to their boxes.
             Tick(d, 11085);
             Tick(d, 11092, false);
             Tick(d, 10788);
             // "30%" is expected stored as 30, the percent sign dropped.
             Type(d, 10595, "30%");
             Type(d, 11041, "C:\\styles\\mine.css");
         },
         {{"USER PREFS", "CSS LOCAL OVERRIDE", "0"},
          {"USER PREFS", "DOCUMENT MODE", "1"},
          {"USER PREFS", "INVERT ACTIVE ELEMENT", "1"},
          {"FONT TAG", "SCALE", "30"},
          {"USER PREFS", "LOCAL CSS FILE", "C:\\styles\\mine.css"}},
         {{11055, "&Font and Background"}, {10788, "Invert Marked Text"}, {11085, "Document CSS priority"}, {11092, "Use User Mode As Default"}}},
    };
    return cases;
}

class PreferenceDialogs : public FrameTest {
protected:
    // Preference commands are registered after the base set-up on each test, so the frame's
    // WM_COMMAND reaches them and IsDispatchedCommand can answer for them.
    void SetUp() override {
        FrameTest::SetUp();
        RegisterPreferenceCommands();
    }
    // The keeper is cleared after the base tear-down, so one that a test installed does not carry
    // over into the next test.
    void TearDown() override {
        FrameTest::TearDown();
        SetWindowSetKeeper(nullptr);
    }
    std::string MoreIni() const override {
        // The preset START sound is the one the Sounds case expects to survive untouched;
        // extraIni_ comes last, so its text can add keys after these sections.
        return "[SOUNDS]\r\nSTART=C:\\sounds\\hello.wav\r\n[SYSTEM]\r\nASK SAVE WINDOWS EXIT=1\r\n" + extraIni_;
    }
    std::string Ini(const char* section, const char* key) const {
        // "(missing)" is the default, so an absent key is told apart from one written empty;
        // values longer than 599 characters are cut.
        char value[600];
        GetPrivateProfileStringA(section, key, "(missing)", value, sizeof value, ini_.c_str());
        return value;
    }
    // Runs the menu command; the steps work the dialog of the caption and
    // press the button. Answers whether the dialog showed up.
    bool Run(int command, const char* caption, std::function<void(HWND)> steps, int button) {
        // The driver is built before the command is sent so that it is already waiting when the
        // modal dialog opens inside SendMessage; SendMessage returns only after the dialog has
        // closed, so Found() is then final.
        DialogDriver driver(caption, std::move(steps), button);
        SendMessageA(frame_, WM_COMMAND, static_cast<WPARAM>(command), 0);
        return driver.Found();
    }
    bool Open(const char* name, const char* caption, std::function<void(HWND)> steps, int button,
              INT_PTR* result = nullptr) {
        DialogDriver driver(caption, std::move(steps), button);
        // The dialog's return value is passed out, e.g. 1 after OK, or the id of a custom closing
        // button such as 10362.
        INT_PTR r = OpenPreferenceDialog(frame_, name);
        if (result) *result = r;
        return driver.Found();
    }

    std::string extraIni_;
};

// The parameter is an index into Cases(), one instance per dialog.
class PreferenceDialogCases : public PreferenceDialogs, public ::testing::WithParamInterface<size_t> {};

// The check boxes and radio buttons of a dialog, by id, ticked or not.
std::map<int, bool> BoxStates(HWND d) {
    std::map<int, bool> states;
    for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        // Masking with BS_TYPEMASK leaves only the button type, so push buttons, group boxes and
        // three-state boxes are skipped; only direct children are walked.
        const LONG_PTR type = GetWindowLongPtrA(c, GWL_STYLE) & BS_TYPEMASK;
        char cls[16] = "";
        GetClassNameA(c, cls, sizeof cls);
        if (lstrcmpiA(cls, "Button") == 0 && (type == BS_AUTOCHECKBOX || type == BS_AUTORADIOBUTTON))
            states[GetDlgCtrlID(c)] = SendMessageA(c, BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    return states;
}

// OK writes exactly the keys of the settings set; the dialog opened again
// from its menu item shows them back, and changes cancelled there write
// nothing.
TEST_P(PreferenceDialogCases, OkWritesItsKeysAndCancelWritesNothing) {
    // First pass: set the controls, record the box states and take the screenshot, all while the
    // dialog is open, then press OK.
    const DialogCase& c = Cases()[GetParam()];
    SCOPED_TRACE(c.name);
    INT_PTR result = 0;
    std::map<int, bool> set;
    ASSERT_TRUE(Open(c.name, c.caption,
                     [&](HWND d) {
                         c.set(d);
                         // States are taken after set and before OK, so they are exactly what the
                         // reopened dialog must show from the stored settings.
                         set = BoxStates(d);
                         CheckDialogShown(d, std::string("prefs-") + c.name, c.shows);
                     },
                     IDOK, &result));
    // OpenPreferenceDialog is expected to return 1 (IDOK) when closed with OK.
    EXPECT_EQ(result, 1);
    for (const Key& k : c.written) EXPECT_EQ(Ini(k.section, k.key), k.value) << k.section << " " << k.key;

    // The whole file is kept byte for byte, so any write by the cancelled dialog, even an
    // unchanged value, shows as a difference.
    const std::string before = ReadWholeFile(ini_);
    std::map<int, bool> shown;
    // Every box is flipped and every edit set to "9" so that a dialog writing on Cancel would
    // leave values different from those just stored.
    auto changeAll = [&](HWND d) {
        shown = BoxStates(d);
        for (const auto& [id, on] : shown) Tick(d, id, !on);
        for (HWND e = GetWindow(d, GW_CHILD); e; e = GetWindow(e, GW_HWNDNEXT)) {
            char cls[16] = "";
            GetClassNameA(e, cls, sizeof cls);
            if (lstrcmpiA(cls, "Edit") == 0) SetWindowTextA(e, "9");
        }
    };
    // A dialog with a menu command is reopened through the frame, which also tests that the
    // command is routed; the others are opened by name again.
    if (c.command) {
        EXPECT_TRUE(IsDispatchedCommand(c.command));
        ASSERT_TRUE(Run(c.command, c.caption, changeAll, IDCANCEL)) << "no dialog";
    } else {
        ASSERT_TRUE(Open(c.name, c.caption, changeAll, IDCANCEL)) << "no dialog";
    }
    // Whole maps are compared, so every box and radio button must come back, not only the ones the
    // first pass changed.
    EXPECT_EQ(shown, set) << "the stored settings are shown again";
    EXPECT_EQ(ReadWholeFile(ini_), before) << "Cancel wrote";
}

INSTANTIATE_TEST_SUITE_P(EveryDialog, PreferenceDialogCases, ::testing::Range<size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             // Instances are named after resource names, all plain letters as
                             // gtest requires, e.g. ".../CACHEPREFS".
                             return std::string(Cases()[info.param].name);
                         });

TEST_F(PreferenceDialogs, AssociateAndSaveWindowSettingsOpenFromTheMenu) {
    // The keeper is installed so that saving window settings actually writes a window-set file to
    // check.
    InstallWindowSetKeeper();
    ASSERT_NE(Showing("/one.html"), nullptr);
    // The Associate dialog only has to appear; Cancel closes it without effect.
    EXPECT_TRUE(Run(CMD_PREFS_ASSOCIATE, "Associate", [](HWND) {}, IDCANCEL));
    const std::string set = dir_.File("mine.win");
    INT_PTR result = 0;
    ASSERT_TRUE(Open("SAVEWINDOWSETTINGS", "Save Window Settings",
                     [&](HWND d) {
                         Type(d, 10662, set.c_str());
                         // Clearing "Use at startup" (10665) is expected to write WIN SAVE USE DEF
                         // as 0.
                         Tick(d, 10665, false);
                         CheckDialogShown(d, "prefs-SAVEWINDOWSETTINGS", {{10661, "Filename"}, {10665, "Use at startup"}});
                     },
                     10362, &result));
    EXPECT_EQ(result, 10362);
    EXPECT_EQ(Ini("TEMP", "WIN SAVE NAME"), set);
    EXPECT_EQ(Ini("TEMP", "WIN SAVE USE DEF"), "0");
    // The saved set must name the page that was open when it was saved.
    EXPECT_NE(ReadWholeFile(set).find("/one.html"), std::string::npos);
}

// Proxy settings entered in the dialog route the next load through the
// proxy, which logs it.
TEST_F(PreferenceDialogs, ProxyEnteredInTheDialogCarriesTheNextLoad) {
    // The proxy's port comes from the environment, so the test uses whatever local proxy the run
    // started.
    const std::string proxy = "127.0.0.1:" + std::to_string(ServerPortFromEnv("TINYPROXY"));
    ASSERT_TRUE(Open("PROXYPREFS", "Proxy server preferences",
                     [&](HWND d) {
                         Tick(d, 10301);
                         Type(d, 10046, proxy.c_str());
                         // The "Do not use proxy on" box is cleared so that no exclusion list can
                         // route the local address around the proxy.
                         Tick(d, 10303, false);
                     },
                     IDOK));
    EXPECT_EQ(Ini("PROXY", "HTTP SERVER"), proxy);
    ASSERT_NE(Showing("/two.html"), nullptr);
    // The proxy's log must mention the page, proving the request went through it.
    EXPECT_NE(ServerFileFromEnv("TINYPROXY", "tinyproxy.log").find("/two.html"), std::string::npos);
}

// "Empty now" takes every cached file no window shows, and the cache
// lists none.
TEST_F(PreferenceDialogs, EmptyNowEmptiesTheCacheFolder) {
    HWND view = Showing("/one.html");
    ASSERT_NE(view, nullptr);
    UrlRegistry* registry = UrlRegistry::Instance();
    ASSERT_NE(registry, nullptr);
    // Counts files named "znt*" in the cache folder; FindFirstFile failing means none, giving 0.
    auto cachedFiles = [&] {
        int n = 0;
        WIN32_FIND_DATAA found;
        HANDLE h = FindFirstFileA((registry->CacheDirectory() + "znt*").c_str(), &found);
        if (h == INVALID_HANDLE_VALUE) return 0;
        do ++n;
        while (FindNextFileA(h, &found));
        FindClose(h);
        return n;
    };
    // Showing the page must first have left a cache record, or emptying would prove nothing.
    ASSERT_FALSE(registry->CacheTable().Records().empty()) << registry->CacheDirectory();
    // Closing the view's parent window leaves no window showing the cached file, and the short
    // pump lets the close finish first.
    SendMessageA(GetParent(view), WM_CLOSE, 0, 0);
    PumpFor(std::chrono::milliseconds(100));
    // "Empty now" is clicked with its own notification and the dialog then closed with Cancel, so
    // the emptying cannot come from OK.
    ASSERT_TRUE(Open("CACHEPREFS", "Cache", [](HWND d) { SendMessageA(d, WM_COMMAND, MAKEWPARAM(10343, BN_CLICKED), (LPARAM)GetDlgItem(d, 10343)); }, IDCANCEL));
    EXPECT_EQ(cachedFiles(), 0);
    EXPECT_TRUE(registry->CacheTable().Records().empty());
}

// Values the dialogs refuse keep them open with their message; values
// they bound are stored bounded.
TEST_F(PreferenceDialogs, OutOfRangeValuesKeepTheDialogOpenWithTheirMessage) {
    const struct {
        const char* name;
        const char* caption;
        int edit;
        const char* text;
        const char* message;
    } refused[] = {
        {"PREFERANSER", "Generic Preferences", 10224, "256", "The number of history lines must be set between 0 and 255"},
        {"PREFERANSER", "Generic Preferences", 10260, "x", "The number of history lines must be set between 0 and 255"},
        {"ADVPREFERANSER", "Advanced Preferences", 10218, "1000", "The max number of connectionsmust be between 1 and 999"},
        {"ADVPREFERANSER", "Advanced Preferences", 10211, "65", "must be between 1 and 64"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.text);
        // Cleared per value so that exactly one message box text means this attempt produced one
        // message.
        g_boxTexts.clear();
        const std::string before = ReadWholeFile(ini_);
        bool stayed = false;
        ASSERT_TRUE(Open(r.name, r.caption,
                         [&](HWND d) {
                             Type(d, r.edit, r.text);
                             // OK is sent from inside the steps while the dialog runs; if the
                             // dialog refused, it is still a visible window when stayed is read,
                             // and the driver then closes it with Cancel.
                             SendMessageA(d, WM_COMMAND, IDOK, (LPARAM)GetDlgItem(d, IDOK));
                             stayed = IsWindow(d) && IsWindowVisible(d);
                         },
                         IDCANCEL));
        EXPECT_TRUE(stayed);
        ASSERT_EQ(g_boxTexts.size(), 1u);
        EXPECT_NE(g_boxTexts[0].find(r.message), std::string::npos) << g_boxTexts[0];
        // A refused value must leave the ini file byte for byte unchanged.
        EXPECT_EQ(ReadWholeFile(ini_), before);
    }
}

TEST_F(PreferenceDialogs, StatusLineNoneRemovesTheStatusBarAndChecksItsMenuItem) {
    // Choosing 10119 first makes sure a status bar exists, so its removal by the second choice is
    // seen.
    ASSERT_TRUE(Open("BARPREFS", "Button- and Statusbar", [](HWND d) { Choose(d, 10119, {10118, 10120}); }, IDOK));
    EXPECT_NE(MainStatusBar(), nullptr);
    ASSERT_TRUE(Open("BARPREFS", "Button- and Statusbar", [](HWND d) { Choose(d, 10120, {10118, 10119}); }, IDOK));
    EXPECT_EQ(MainStatusBar(), nullptr);
    EXPECT_EQ(Ini("USER PREFS", "STATUS LINE"), "0");
    HMENU menu = GetMenu(frame_);
    // The frame's menu must follow the dialog: the "off" item checked and the "bottom" item not.
    EXPECT_EQ(GetMenuState(menu, CMD_STATUS_OFF, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(GetMenuState(menu, CMD_STATUS_BOTTOM, MF_BYCOMMAND) & MF_CHECKED, 0u);
}

// Presses the dialog's sample button and picks, in the font chooser it
// opens, another face than the one shown; the face picked.
std::string PickAnotherFace(HWND d, int button) {
    std::string chosen;
    // The chooser is driven by title; its combo box at 0x470 lists the faces, and the change is
    // sent by hand since CB_SETCURSEL raises no notification.
    DialogDriver font("Font", [&](HWND f) {
        HWND faces = GetDlgItem(f, 0x470);
        char now[LF_FACESIZE] = "", face[LF_FACESIZE] = "";
        GetWindowTextA(faces, now, sizeof now);
        const LRESULT count = SendMessageA(faces, CB_GETCOUNT, 0, 0);
        // Reads entries until one is non-empty and differs from the face shown; with no entries
        // the face stays "" and callers fail on the empty result, and with one entry equal to the
        // shown face that face is returned.
        for (LRESULT i = 0; i < count && (!*face || lstrcmpiA(face, now) == 0); ++i)
            SendMessageA(faces, CB_GETLBTEXT, static_cast<WPARAM>(i), (LPARAM)face);
        chosen = face;
        const LRESULT at = SendMessageA(faces, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)face);
        SendMessageA(faces, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
        SendMessageA(f, WM_COMMAND, MAKEWPARAM(0x470, CBN_SELCHANGE), (LPARAM)faces);
    }, IDOK);
    PressDialogButton(d, button);
    // Waits up to 500 × 20 ms, 10 seconds, until the chooser has been seen and no dialog titled
    // "Font" remains.
    for (int i = 0; i < 500 && (!font.Found() || FindWindowByClass("#32770", "Font")); ++i) Sleep(20);
    return chosen;
}

std::string IniFace(const std::string& ini, const char* section) {
    char written[LF_FACESIZE] = "";
    // An absent FACENAME gives "", which never equals a picked face.
    GetPrivateProfileStringA(section, "FACENAME", "", written, sizeof written, ini.c_str());
    return written;
}

// A font chosen for "Normal" in Document Appearance is the page text's
// face as the dialog closes.
TEST_F(PreferenceDialogs, AFontChosenInAppearanceIsThePageFaceAtOnce) {
    ASSERT_NE(Showing("/one.html"), nullptr);
    std::string chosen;
    ASSERT_TRUE(Open("FONTEDIT", "Document Appearance",
                     [&](HWND d) {
                         // Entry 0 of the element list is selected before the sample button, so
                         // the chosen face applies to it.
                         SendDlgItemMessageA(d, 10095, LB_SETCURSEL, 0, 0);
                         chosen = PickAnotherFace(d, 10093);
                     },
                     IDOK));
    ASSERT_FALSE(chosen.empty());
    ASSERT_NE(g_fontTable, nullptr);
    ASSERT_NE(g_fontTable->Default().Font(), nullptr);
    // The default style's face must already be the picked one when OK returns, without reloading
    // the page.
    EXPECT_STREQ(g_fontTable->Default().Font()->faceName, chosen.c_str());
    EXPECT_EQ(IniFace(ini_, "FONT.NORMAL"), chosen);
}

// Links keep their parent's font until one is chosen for "Links (A)"; the
// face chosen is then written and is the links' face at once, where it was
// dropped without a word.
TEST_F(PreferenceDialogs, AFontChosenForLinksIsKeptAndIsTheLinksFace) {
    ASSERT_NE(Showing("/one.html"), nullptr);
    ASSERT_NE(g_fontTable, nullptr);
    ASSERT_NE(g_fontTable->OwnForElement(kTagA), nullptr);
    // Before the change the link style has its own entry but no font of its own.
    EXPECT_EQ(g_fontTable->OwnForElement(kTagA)->Font(), nullptr) << "links inherit their font";
    std::string chosen;
    ASSERT_TRUE(Open("FONTEDIT", "Document Appearance",
                     [&](HWND d) {
                         const LRESULT at = SendDlgItemMessageA(d, 10095, LB_FINDSTRINGEXACT, (WPARAM)-1,
                                                                (LPARAM) "Links (A)");
                         SendDlgItemMessageA(d, 10095, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
                         chosen = PickAnotherFace(d, 10093);
                     },
                     IDOK));
    ASSERT_FALSE(chosen.empty());
    EXPECT_EQ(IniFace(ini_, "FONT.A"), chosen);
    const FontStyle* link = g_fontTable->OwnForElement(kTagA);
    ASSERT_NE(link, nullptr);
    ASSERT_NE(link->Font(), nullptr);
    EXPECT_STREQ(link->Font()->faceName, chosen.c_str());
    // The default face must stay different, so the choice touched the links only.
    EXPECT_NE(g_fontTable->Default().Font() ? g_fontTable->Default().Font()->faceName : "", chosen)
        << "only the links changed";
}

// The bars' "Normal text" font chosen in the bar dialog is written as its
// text style and becomes the bars' font; the inactive one stays.
TEST_F(PreferenceDialogs, ABarFontChosenIsWrittenAndUsedByTheBars) {
    LOGFONTA inactive{};
    // The inactive bar font is read first, so the file can be checked to hold it unchanged
    // afterwards.
    ASSERT_TRUE(g_preferences->ReadFont(kStyleUiDisabled, &inactive));
    std::string chosen;
    ASSERT_TRUE(Open("BARPREFS", "Button- and Statusbar", [&](HWND d) { chosen = PickAnotherFace(d, 10695); },
                     IDOK));
    ASSERT_FALSE(chosen.empty());
    EXPECT_EQ(IniFace(ini_, "FONT.UI"), chosen);
    LOGFONTA used{};
    ASSERT_NE(g_preferences->GetUiFont(), nullptr);
    // GetObject fills the LOGFONT from the bars' HFONT and returns 0 on failure, which fails the
    // test before the face is compared.
    ASSERT_NE(GetObjectA(g_preferences->GetUiFont(), sizeof used, &used), 0);
    EXPECT_STREQ(used.lfFaceName, chosen.c_str());
    EXPECT_EQ(IniFace(ini_, "FONT.UIDIS"), inactive.lfFaceName) << "stored as it was";
}

// OK in the document window preferences, with the question answered OK,
// gives every open window the new defaults at once.
TEST_F(PreferenceDialogs, DocumentWindowDefaultsReachTheOpenWindowsWhenAsked) {
    HWND view = Showing("/one.html");
    ASSERT_NE(view, nullptr);
    // No bottom toolbar before, so its appearance after OK comes from the new defaults.
    ASSERT_EQ(g_windowList->GetBottomToolbar(view), nullptr);
    // The question box asked on OK is answered OK by this presser, which also records the text it
    // saw.
    DialogPresser yes("Zintu", IDOK);
    ASSERT_TRUE(Open("WINPREFDLG", "Document window preferences",
                     [](HWND d) {
                         Tick(d, 10590, false);
                         Tick(d, 10591);
                         Type(d, 10589, "50%");
                     },
                     IDOK));
    // Exactly one question, so the dialog asks once for all open windows.
    EXPECT_EQ(yes.Presses(), 1);
    EXPECT_NE(yes.SeenText().find("Update all windows using defaults?"), std::string::npos) << yes.SeenText();
    EXPECT_EQ(g_windowList->GetScale(view), 50);
    EXPECT_FALSE(g_windowList->GetShowScrollBars(view));
    EXPECT_NE(g_windowList->GetBottomToolbar(view), nullptr);
}

// The exit dialog: Cancel keeps the program, OK with "Save windows" stores
// the choice and the closing frame writes the window set.
class ExitDialogTest : public PreferenceDialogs {
protected:
    // Makes the frame ask before exiting, which brings up the exit dialog.
    bool AsksOnExit() const override { return true; }
    // This line has no section header of its own, so it falls in whichever section is open where
    // the text is placed.
    std::string MoreIni() const override { return "SAVE WINDOWS=0\r\n" + PreferenceDialogs::MoreIni(); }
};

TEST_F(ExitDialogTest, ExitAsksAndSaveWindowsWritesTheWindowSet) {
    InstallWindowSetKeeper();
    HWND view = Showing("/one.html");
    ASSERT_NE(view, nullptr);
    bool enabled = false;
    {
        // Kept in its own block so this driver is gone before the second driver for the same
        // caption is made.
        DialogDriver cancel("Exit Zintu ?", [&](HWND d) {
            enabled = IsWindowEnabled(GetDlgItem(d, 10400)) != FALSE;
            CheckDialogShown(d, "exit-dialog", {{10400, "Save windows"}});
        }, IDCANCEL);
        SendMessageA(frame_, WM_COMMAND, CMD_EXIT, 0);
        // Waits up to 20 seconds, pumping messages, for the exit dialog to be found.
        ASSERT_TRUE(PumpUntil([&] { return cancel.Found(); }, std::chrono::seconds(20)));
        // Pumping a little longer lets Cancel finish before the frame is checked.
        PumpFor(std::chrono::milliseconds(200));
    }
    EXPECT_TRUE(IsWindow(frame_)) << "Cancel keeps the program";
    EXPECT_TRUE(enabled);
    EXPECT_EQ(Ini("USER PREFS", "SAVE WINDOWS"), "0");

    const std::string set = g_preferences->Get(PrefText::WindowsStorageFile);
    // The old file is deleted so that finding the page in it afterwards proves the closing frame
    // wrote it.
    DeleteFileA(set.c_str());
    DialogDriver ok("Exit Zintu ?", [](HWND d) { Tick(d, 10400); }, IDOK);
    // Posted rather than sent, so the close and the frame's destruction run inside PumpUntil's
    // pumping, which stops once the frame window is gone.
    PostMessageA(frame_, WM_CLOSE, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(frame_); }, std::chrono::seconds(20)));
    EXPECT_TRUE(ok.Found());
    EXPECT_EQ(Ini("USER PREFS", "SAVE WINDOWS"), "1");
    EXPECT_NE(ReadWholeFile(set).find("/one.html"), std::string::npos) << set;
}

}  // namespace
