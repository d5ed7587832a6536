// Printing in a real frame under Wine and Xvfb, on a real printer: Wine's
// PostScript driver with a printer whose port is a file, installed by the
// suite. What the driver wrote is read back page by page as the glyphs it
// shows. Pages come from an nginx on 127.0.0.1.
#include <windows.h>

#include <winspool.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "app/MessageLoop.h"
#include "core/DialogRuntime.h"
#include "core/Preferences.h"
#include "documents/DocumentMessages.h"
#include "resources/CoreIds.h"
#include "resources/PrintingIds.h"
#include "tests/app/TestFrame.h"
#include "windows/PrinterDevice.h"
#include "windows/HelpWindow.h"
#include "windows/Printing.h"

using namespace testing_support;

namespace {

// The name is used to find and delete a printer left under it, to add the new one and make it the
// default, and as the name the Print Setup test expects in the system dialog's printer box.
const char kPrinter[] = "Zintu Test Printer";

// One file a shard: shards print side by side (each in a Wine of its own,
// whose process ids may well be the same).
std::string PortFile() {
    // Under sharding the variable holds the shard's number, so shard 2 writes to printed-2.ps in
    // the program's folder. Without sharding it is unset and every test writes printed-all.ps.
    const char* shard = std::getenv("GTEST_SHARD_INDEX");
    return ProgramFolder() + "printed-" + (shard ? shard : "all") + ".ps";
}

// A PostScript printer of Wine's driver that writes each job to the port
// file, made the default printer.
bool InstallTestPrinter() {
    char dir[MAX_PATH] = "";
    DWORD need = 0;
    // The PPD has to sit in the driver directory that the spooler reports, so its path is asked
    // for first. A failure returns before anything is installed.
    if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof dir, &need))
        return false;
    const std::string ppd = std::string(dir) + "\\zintu-test.ppd";
    // FALSE lets the copy overwrite a PPD already there, so a second install in the same prefix
    // still succeeds.
    if (!CopyFileA(SourcePath("tests/windows/printing/test-printer.ppd").c_str(), ppd.c_str(), FALSE)) return false;
    DRIVER_INFO_3A driver = {};
    driver.cVersion = 3;
    driver.pName = const_cast<char*>("Wine PostScript Driver");
    driver.pDriverPath = const_cast<char*>("wineps.drv");
    driver.pConfigFile = const_cast<char*>("wineps.drv");
    driver.pDataFile = const_cast<char*>(ppd.c_str());
    (void)AddPrinterDriverExA(nullptr, 3, reinterpret_cast<BYTE*>(&driver), APD_COPY_NEW_FILES);
    PRINTER_DEFAULTSA all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE old = nullptr;
    // Any printer already under this name is removed first, so that AddPrinterA does not meet a
    // name that is taken.
    if (OpenPrinterA(const_cast<char*>(kPrinter), &old, &all)) {
        DeletePrinter(old);
        ClosePrinter(old);
    }
    // The port is the file's path, so the driver's PostScript for each job lands in that file. The
    // string must outlive info, which holds only its c_str().
    const std::string port = PortFile();
    PRINTER_INFO_2A info = {};
    info.pPrinterName = const_cast<char*>(kPrinter);
    info.pPortName = const_cast<char*>(port.c_str());
    info.pDriverName = driver.pName;
    info.pPrintProcessor = const_cast<char*>("WinPrint");
    info.pDatatype = const_cast<char*>("RAW");
    // Only the printer's registration is needed, so the handle is closed at once.
    HANDLE made = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&info));
    if (!made) return false;
    ClosePrinter(made);
    // As the default, it is the printer the Print dialog and the job use.
    return SetDefaultPrinterA(kPrinter) != FALSE;
}

// The text of each printed page, from the glyphs the driver showed, in
// their order, without the blanks between words.
std::vector<std::string> PrintedPages(const std::string& postScript) {
    // Maps multi-letter glyph names to their characters. Any other multi-letter name, such as
    // space, matches nothing here and is dropped, which is why the words run together.
    static const std::pair<const char*, char> kNamed[] = {
        {"zero", '0'},  {"one", '1'},    {"two", '2'},     {"three", '3'},  {"four", '4'},
        {"five", '5'},  {"six", '6'},    {"seven", '7'},   {"eight", '8'},  {"nine", '9'},
        {"period", '.'}, {"colon", ':'}, {"slash", '/'},   {"hyphen", '-'}, {"comma", ','},
    };
    std::vector<std::string> pages;
    std::istringstream lines(postScript);
    std::string line;
    while (std::getline(lines, line)) {
        // Removes the CR of CRLF line ends, which would otherwise stop the tail match below.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Each DSC page comment starts a new page. Glyph lines before the first one are skipped
        // through the pages.empty() check.
        if (line.rfind("%%Page:", 0) == 0) {
            pages.emplace_back();
            continue;
        }
        const std::string tail = " glyphshow";
        // Only lines of the form "/name glyphshow" with a name of at least one character pass. "/W
        // glyphshow" is 12 characters, exactly 2 plus the tail.
        if (pages.empty() || line.size() < 2 + tail.size() || line[0] != '/' ||
            line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
            continue;
        // "/period glyphshow" is 17 characters, and substr(1, 17 - 1 - 10) gives "period", which
        // the table turns into '.'.
        const std::string name = line.substr(1, line.size() - 1 - tail.size());
        // A one-character glyph name, such as W, is the character itself.
        if (name.size() == 1) {
            pages.back() += name;
            continue;
        }
        for (const auto& named : kNamed)
            if (name == named.first) pages.back() += named.second;
    }
    return pages;
}

// The program's own loop (accelerators, registered dialogs), run until the
// condition holds or 20 seconds have passed.
std::function<bool()> g_loopDone;
// These are globals because the timer callback gets no context of its own. Only one RunLoopUntil
// can be running at a time.
DWORD g_loopDeadline = 0;
void CALLBACK CheckLoopDone(HWND, UINT, UINT_PTR timer, DWORD) {
    // The check runs every 50 ms. After 20000 ms by GetTickCount the loop is ended even if the
    // condition still fails.
    if (g_loopDone() || GetTickCount() > g_loopDeadline) {
        // With no window, SetTimer chose this id itself, and it comes back in the callback for
        // killing.
        KillTimer(nullptr, timer);
        PostQuitMessage(0);
    }
}
bool RunLoopUntil(std::function<bool()> done) {
    g_loopDone = std::move(done);
    g_loopDeadline = GetTickCount() + 20000;
    // Fires every 50 ms, starting after the program's own message loop begins below.
    SetTimer(nullptr, 0, 50, CheckLoopDone);
    (void)RunMessageLoop();
    // The condition is checked once more after the loop, so a loop ended by the deadline gives
    // false.
    return g_loopDone();
}

class Printing : public FrameTest {
protected:
    // Runs once per suite. A failed install fails every test in it.
    static void SetUpTestSuite() { ASSERT_TRUE(InstallTestPrinter()); }
    static void TearDownTestSuite() { DeleteFileA(PortFile().c_str()); }

    void SetUp() override {
        FrameTest::SetUp();
        RegisterPrintCommands();
        // The port file is shared by every test in the shard. Deleting it makes PrintedFile see
        // only this test's job.
        DeleteFileA(PortFile().c_str());
    }

    // File > Print with the system's dialog answered OK: answers whether the
    // dialog came.
    bool StartPrint(const std::function<void(HWND)>& steps = [](HWND) {}) {
        // The driver is built before the command is sent, so it is in place when the dialog opens.
        // The steps run while that dialog is up.
        DialogDriver driver("Print", steps, IDOK);
        SendMessageA(frame_, WM_COMMAND, CMD_PRINT, 0);
        return driver.Found();
    }
    static bool WaitJobEnded() {
        return PumpUntil([] { return !PrintJobRunning(); }, std::chrono::seconds(30));
    }
    // What the printer's port got, once it got a whole document.
    static std::string PrintedFile() {
        std::string text;
        (void)PumpUntil(
            [&] {
                text = ReadWholeFile(PortFile());
                // The trailer appears only once the driver has ended the document. After 10
                // seconds, whatever was read is returned, whole or not.
                return text.find("%%EOF") != std::string::npos;
            },
            std::chrono::seconds(10));
        return text;
    }
};

TEST_F(Printing, AServedPagePrintsInOrderWithHeadersFootersAndItsPageBreak) {
    HWND view = Showing("/print.html");
    ASSERT_NE(view, nullptr);
    // A page of more than three screens.
    ASSERT_GT(CurrentDocument(view)->GetContentHeight(), 3 * 600);
    // The File menu (the maximised window's own menu comes first).
    HMENU bar = GetMenu(frame_), file = nullptr;
    // GetMenuState returns UINT(-1) for a menu without the item, so this finds the first submenu
    // that holds CMD_PRINT.
    for (int i = 0; !file && i < GetMenuItemCount(bar); ++i)
        if (HMENU sub = GetSubMenu(bar, i); sub && GetMenuState(sub, CMD_PRINT, MF_BYCOMMAND) != UINT(-1)) file = sub;
    ASSERT_NE(file, nullptr);
    // Lets the frame enable or gray the items as it would when the menu opens.
    SendMessageA(frame_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
    for (UINT id : {CMD_PRINT, CMD_PRINT_SETUP, CMD_PRINT_MARGINS})
        EXPECT_FALSE(GetMenuState(file, id, MF_BYCOMMAND) & MF_GRAYED) << id;

    // Nothing is selected: the dialog offers no Selection.
    bool selectionOffered = true;
    // The dialog's state can only be read inside the steps, while the dialog still exists.
    ASSERT_TRUE(StartPrint([&](HWND d) { selectionOffered = IsWindowEnabled(GetDlgItem(d, 0x421 /* rad2 */)); }));
    ASSERT_TRUE(WaitJobEnded());
    EXPECT_FALSE(selectionOffered);
    EXPECT_TRUE(g_boxTexts.empty()) << g_boxTexts.front();
    EXPECT_TRUE(Idle(view));
    const std::vector<std::string> pages = PrintedPages(PrintedFile());
    ASSERT_GE(pages.size(), 3u);
    // The footer is the page's address on the nginx port taken from the environment.
    const std::string footer = "http://127.0.0.1:" + std::to_string(ServerPortFromEnv("NGINX")) + "/print.html";
    std::string body;
    for (size_t i = 0; i < pages.size(); ++i) {
        // With blanks dropped, page 2 starts "PrintingtestPage2".
        const std::string header = "Printingtest" + std::string("Page") + std::to_string(i + 1);
        EXPECT_EQ(pages[i].rfind(header, 0), 0u) << "page " << i + 1 << ": " << pages[i].substr(0, 40);
        const size_t at = pages[i].find(footer);
        EXPECT_NE(at, std::string::npos) << "page " << i + 1;
        // Keeps only the text between the header and the footer, so the paragraph search below
        // sees body text alone.
        if (at != std::string::npos) body += pages[i].substr(header.size(), at - header.size());
    }
    // Every paragraph once, in order, and the break's paragraph first on
    // its page.
    size_t from = 0;
    // Each search starts where the previous paragraph was found, so Para001 to Para090 must appear
    // in this order. "%03d" turns 7 into "Para007".
    for (int n = 1; n <= 90; ++n) {
        char para[16];
        std::snprintf(para, sizeof para, "Para%03d", n);
        const size_t at = body.find(para, from);
        ASSERT_NE(at, std::string::npos) << para;
        from = at;
        // Para060 has to come before the text of the break.
        if (n == 60) {
            EXPECT_LT(at, body.find("Breakhere"));
        }
    }
    bool breakStartsAPage = false;
    for (size_t i = 0; i < pages.size(); ++i)
        breakStartsAPage |= pages[i].find("Page" + std::to_string(i + 1) + "Breakhere") != std::string::npos;
    EXPECT_TRUE(breakStartsAPage);
}

// Print in the help window prints the help page it shows, through the
// same dialog and job as File > Print.
TEST_F(Printing, HelpPrintPrintsTheHelpPageShown) {
    // Reset at the end of the test.
    SetHelpPageOpener(ShowHelpPage);
    RegisterHelpCommands();
    ShowHelpPage(frame_, "keys.htm");
    ASSERT_NE(g_helpViewer, nullptr);
    HWND help = g_helpViewer->Window();
    ASSERT_NE(help, nullptr);
    // Waits for a complete help document, so the job prints the whole page and not a partial one.
    ASSERT_TRUE(PumpUntil([] {
        HWND view = g_helpViewer->View();
        return view && Idle(view) && CurrentDocument(view) && CurrentDocument(view)->IsComplete();
    }));
    DialogDriver driver("Print", [](HWND) {}, IDOK);
    SendMessageA(help, WM_COMMAND, CMD_HELP_PRINT, 0);
    EXPECT_TRUE(driver.Found());
    ASSERT_TRUE(WaitJobEnded());
    const std::vector<std::string> pages = PrintedPages(PrintedFile());
    ASSERT_FALSE(pages.empty());
    // The header, with its page number, must open the first page.
    EXPECT_EQ(pages[0].rfind("KeyboardShortcutsPage1", 0), 0u) << pages[0].substr(0, 60);
    EXPECT_NE(pages[0].find("Openalocalfile"), std::string::npos) << pages[0];
    SetHelpPageOpener(nullptr);
}

TEST_F(Printing, APageRangeOfOnePagePrintsThatPageUnderItsOwnNumber) {
    HWND view = Showing("/print.html");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(StartPrint([](HWND d) {
        // The system dialog's "Pages" choice, from 2 to 2.
        SendMessageA(GetDlgItem(d, 0x420 /* rad3 */), BM_CLICK, 0, 0);
        SetDlgItemTextA(d, 0x480 /* edt1 */, "2");
        SetDlgItemTextA(d, 0x481 /* edt2 */, "2");
    }));
    ASSERT_TRUE(WaitJobEnded());
    const std::vector<std::string> pages = PrintedPages(PrintedFile());
    // Only the chosen page is printed.
    ASSERT_EQ(pages.size(), 1u);
    // It keeps its own number 2 in the header, not 1.
    EXPECT_EQ(pages[0].rfind("PrintingtestPage2", 0), 0u) << pages[0].substr(0, 40);
    // Para001 is on page 1, so it must not be here, though other paragraphs must.
    EXPECT_EQ(pages[0].find("Para001"), std::string::npos);
    EXPECT_NE(pages[0].find("Para"), std::string::npos);
}

TEST_F(Printing, WithTextSelectedTheDialogChoosesTheSelectionAndPrintsIt) {
    HWND view = Showing("/plain.txt");
    ASSERT_NE(view, nullptr);
    // With a selection present, the dialog should open with Selection already checked.
    CurrentDocument(view)->SelectAll();
    bool selectionChosen = false;
    ASSERT_TRUE(StartPrint([&](HWND d) { selectionChosen = IsDlgButtonChecked(d, 0x421 /* rad2 */) == BST_CHECKED; }));
    ASSERT_TRUE(WaitJobEnded());
    EXPECT_TRUE(selectionChosen);
    EXPECT_TRUE(g_boxTexts.empty()) << g_boxTexts.front();
    const std::vector<std::string> pages = PrintedPages(PrintedFile());
    ASSERT_EQ(pages.size(), 1u);
    // Both lines, joined because the blanks are dropped, show the selection's text was printed.
    EXPECT_NE(pages[0].find("FirstlineofplaintextSecondlineofplaintext"), std::string::npos) << pages[0];
}

TEST_F(Printing, APlainTextDocumentPrintsThroughTheSameJob) {
    HWND view = Showing("/plain.txt");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(StartPrint());
    ASSERT_TRUE(WaitJobEnded());
    const std::vector<std::string> pages = PrintedPages(PrintedFile());
    ASSERT_EQ(pages.size(), 1u);
    // A text document gets the same header, "Page1" and then its lines.
    EXPECT_NE(pages[0].find("Page1FirstlineofplaintextSecondlineofplaintext"), std::string::npos) << pages[0];
    // The footer carries the document's address.
    EXPECT_NE(pages[0].find("/plain.txt"), std::string::npos) << pages[0];
}

TEST_F(Printing, ALongTitleIsCutWithDotsAndTheLabelStaysWhole) {
    HWND view = Showing("/long.html");
    ASSERT_NE(view, nullptr);
    // Ctrl+P, as the user types it.
    DialogDriver driver("Print", [](HWND) {}, IDOK);
    // The keystroke reaches Print only through the program's accelerators, so the program's own
    // loop runs it, not PumpUntil.
    SendKeyPress('P', {VK_CONTROL});
    ASSERT_TRUE(RunLoopUntil([&] { return driver.Found() && !PrintJobRunning(); }));
    const std::vector<std::string> pages = PrintedPages(PrintedFile());
    ASSERT_EQ(pages.size(), 1u);
    // The dots come straight before the label "Page1": the title is cut, the label is not.
    const size_t dots = pages[0].find("...Page1");
    EXPECT_NE(dots, std::string::npos) << pages[0];
    EXPECT_EQ(pages[0].rfind("WideWWWW", 0), 0u);
    EXPECT_NE(pages[0].find("Shortpage"), std::string::npos);
}

TEST_F(Printing, CancelInTheAbortDialogEndsTheJobWithNothingComplete) {
    HWND view = Showing("/print.html");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(StartPrint());
    // StartPrint returns with the job still running, because pages are printed only as each
    // kMsgPrintReady message is handled.
    ASSERT_TRUE(PrintJobRunning());
    // While it prints, the frame takes no input and a second Print is refused.
    EXPECT_FALSE(IsWindowEnabled(frame_));
    // Sending Print straight to the handler while a job runs returns 0 and shows exactly one
    // message box.
    EXPECT_EQ(PrintDocument(frame_, WM_COMMAND, CMD_PRINT, 0), 0);
    ASSERT_EQ(g_boxTexts.size(), 1u);
    EXPECT_EQ(g_boxTexts[0], "Only one document can be sent to the printer/spooler at any given time");
    // The first page.
    MSG m;
    // PM_REMOVE takes the message out of the queue, so dispatching it by hand handles it only
    // once. That first page brings up the abort dialog.
    ASSERT_TRUE(PeekMessageA(&m, view, kMsgPrintReady, kMsgPrintReady, PM_REMOVE));
    DispatchMessageA(&m);
    HWND dialog = PrintAbortDialog();
    ASSERT_NE(dialog, nullptr);
    char text[100] = "";
    GetWindowTextA(dialog, text, sizeof text);
    EXPECT_STREQ(text, "Print");
    GetDlgItemTextA(dialog, IDC_PRINT_STATUS, text, sizeof text);
    EXPECT_STREQ(text, "Printing page 1...");
    GetDlgItemTextA(dialog, IDCANCEL, text, sizeof text);
    EXPECT_STREQ(text, "&Cancel");
    UpdateWindow(dialog);
    CheckWindowScreenshot(dialog, "print_abort_dialog");
    // Esc, as the user presses it, between two pages.
    SetForegroundWindow(dialog);
    // Esc reaches the abort dialog through the program's loop, which handles registered dialogs,
    // hence RunLoopUntil.
    SendKeyPress(VK_ESCAPE);
    ASSERT_TRUE(RunLoopUntil([] { return !PrintJobRunning(); }));
    EXPECT_TRUE(IsWindowEnabled(frame_));
    EXPECT_TRUE(Idle(view));
    EXPECT_EQ(PrintAbortDialog(), nullptr);
    PumpFor(std::chrono::milliseconds(500));
    // No trailer means the document was never ended as a whole.
    EXPECT_EQ(ReadWholeFile(PortFile()).find("%%EOF"), std::string::npos);
}

TEST_F(Printing, ClosingTheWindowWhileItPrintsEndsTheJob) {
    HWND view = Showing("/print.html");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(StartPrint());
    ASSERT_TRUE(PrintJobRunning());
    // Closing the window ends the job at once, as the checks straight after show.
    SendMessageA(g_mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(GetParent(view)), 0);
    EXPECT_FALSE(PrintJobRunning());
    EXPECT_TRUE(IsWindowEnabled(frame_));
    // The page messages still on their way find no job.
    PumpFor(std::chrono::milliseconds(300));
    // The messages still queued, pumped above, must not finish the document.
    EXPECT_EQ(ReadWholeFile(PortFile()).find("%%EOF"), std::string::npos);
}

// The scale and margins dialog, driven from beside it: each value typed
// and OK pressed, as a user would.
struct ScaleDialogRun {
    // These are filled inside the dialog callback, because the dialog is gone once
    // ShowPrintScaleDialog returns.
    std::string statics, scale, left, bottom;
    bool background = false;
    // Starts true and is ANDed after every press, so a single press that closed the window makes
    // it false.
    bool stayedOpen = true;
};

void TypeAndPressOk(HWND dialog, const char* scale, const char* left, const char* right, bool& open) {
    SetDlgItemTextA(dialog, IDC_PRINT_SCALE, scale);
    SetDlgItemTextA(dialog, IDC_PRINT_LEFT, left);
    SetDlgItemTextA(dialog, IDC_PRINT_RIGHT, right);
    // BN_CLICKED with the button's window as lParam is what a real click on OK sends.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    open = open && IsWindow(dialog);
}

std::string Field(HWND dialog, int id) {
    char text[32] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

TEST_F(Printing, TheScaleAndMarginsDialogStoresValidValuesAndRefusesOthers) {
    ScaleDialogRun run;
    {
        DialogDriver driver("Print Scale and Margins", [&](HWND d) {
            CheckWindowScreenshot(d, "print_scale_dialog");
            run.statics = StaticTexts(d);
            run.scale = Field(d, IDC_PRINT_SCALE);
            run.left = Field(d, IDC_PRINT_LEFT);
            run.background = IsDlgButtonChecked(d, IDC_PRINT_BACKGROUND) == BST_CHECKED;
            // 19 and 401 fall outside 20 to 400, so each gives the scale box. 5,01 and abc give
            // the margin box twice. Every refusal must leave the dialog open.
            TypeAndPressOk(d, "19", "1", "1", run.stayedOpen);
            TypeAndPressOk(d, "401", "1", "1", run.stayedOpen);
            TypeAndPressOk(d, "150", "5,01", "1", run.stayedOpen);
            TypeAndPressOk(d, "150", "abc", "1", run.stayedOpen);
            // TypeAndPressOk never touches the bottom field, so it is typed here, before the last
            // press.
            SetDlgItemTextA(d, IDC_PRINT_BOTTOM, "1,05");
            // "150%" with its sign, "1,5" and "1.5" are all accepted. Margins are stored in
            // hundredths of a centimetre, so 1,5 becomes 150 and 1,05 becomes 105.
            TypeAndPressOk(d, "150%", "1,5", "1.5", run.stayedOpen);
        });
        // 1 is IDOK, from the last press.
        EXPECT_EQ(ShowPrintScaleDialog(frame_), 1);
        EXPECT_TRUE(driver.Found());
    }
    for (const char* label : {"Print scale to", "Left", "Right", "Top", "Bottom"})
        EXPECT_NE(run.statics.find(label), std::string::npos) << label;
    EXPECT_EQ(run.scale, "100%");
    EXPECT_EQ(run.left, "1,00");
    EXPECT_FALSE(run.background);
    EXPECT_TRUE(run.stayedOpen);
    const std::string scaleText = "Printer scale can only be set between 20 and 400%. Please enter a legal value";
    const std::string marginText = "Illegal margin size. Must lie between 0 and 5 cm";
    EXPECT_EQ(g_boxTexts, (std::vector<std::string>{scaleText, scaleText, marginText, marginText}));
    EXPECT_EQ(g_preferences->Get(PrefInt::PrinterScale), 150);
    EXPECT_EQ(g_preferences->Get(PrefInt::LeftMargin), 150);
    EXPECT_EQ(g_preferences->Get(PrefInt::RightMargin), 150);
    EXPECT_EQ(g_preferences->Get(PrefInt::BottomMargin), 105);

    // Opened again it shows what was stored.
    {
        DialogDriver driver("Print Scale and Margins", [&](HWND d) {
            run.scale = Field(d, IDC_PRINT_SCALE);
            run.bottom = Field(d, IDC_PRINT_BOTTOM);
        }, IDCANCEL);
        // 2 is IDCANCEL, the driver's answer this time.
        EXPECT_EQ(ShowPrintScaleDialog(frame_), 2);
    }
    EXPECT_EQ(run.scale, "150%");
    EXPECT_EQ(run.bottom, "1,05");
}

TEST_F(Printing, PrintSetupShowsTheSystemsDialogOnTheKeptPrinter) {
    std::string statics;
    {
        DialogDriver driver("Print Setup", [&](HWND d) {
            CheckWindowScreenshot(d, "print_setup_dialog");
            char name[100] = "";
            // The printer's name in the system dialog's combo box.
            GetDlgItemTextA(d, 0x470 /* cmb1 */, name, sizeof name);
            statics = name;
        }, IDCANCEL);
        SendMessageA(frame_, WM_COMMAND, CMD_PRINT_SETUP, 0);
        EXPECT_TRUE(driver.Found());
    }
    EXPECT_EQ(statics, kPrinter);
}

TEST_F(Printing, TheDeviceMeasuresFromItsWidthCacheAndKeepsThePrintersTextColour) {
    // The printer is opened by device name alone.
    HDC dc = CreateDCA(nullptr, kPrinter, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    {
        PrinterDevice device(dc, frame_, 100);
        // A layout unit is a screen pixel: the page less its margins is far
        // narrower in units than in the printer's pixels.
        EXPECT_LT(device.GetViewWidth(), device.PageWidthPixels() / 2);
        // The page less its margins is still over 500 units wide.
        EXPECT_GT(device.GetViewWidth(), 500);
        LogFont font;
        SetLogFontFace(font, "Arial");
        font.weight = 400;
        device.SetLogFont(font);
        device.SetFontHeight(16);
        const int32_t wide = device.GetTextExtent("WWWW", 4);
        EXPECT_GT(wide, device.GetTextExtent("iiii", 4));
        // Measuring twice in one font creates only one cache entry.
        EXPECT_EQ(device.CachedFonts(), 1u);
        device.SetBold();
        const int32_t bold = device.GetTextExtent("WWWW", 4);
        EXPECT_GE(bold, wide);
        device.ClearBold();
        // Clearing bold finds the first entry again. That gives two entries, not three.
        EXPECT_EQ(device.GetTextExtent("WWWW", 4), wide);
        EXPECT_EQ(device.CachedFonts(), 2u) << "one entry per font, found again by the whole font";
        // [PRINTER] PRINT BACKGROUND is off: a page's colours do not reach
        // the paper.
        const DeviceColor before = device.GetTextColor();
        device.SetTextColor(0x0000FF);
        EXPECT_EQ(device.GetTextColor(), before);
    }
    DeleteDC(dc);
}

class PrintingWithoutHeaders : public Printing {
protected:
    std::string MoreIni() const override { return "[PRINTING]\r\nSHOW PRINTER HEADER=0\r\n"; }
};

TEST_F(PrintingWithoutHeaders, PagesPrintWithNeitherHeaderNorFooter) {
    HWND view = Showing("/long.html");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(StartPrint());
    ASSERT_TRUE(WaitJobEnded());
    const std::vector<std::string> pages = PrintedPages(PrintedFile());
    ASSERT_EQ(pages.size(), 1u);
    // No header or footer: only the body, with the blanks dropped, is on the page.
    EXPECT_EQ(pages[0], "Shortpage");
}

}  // namespace
