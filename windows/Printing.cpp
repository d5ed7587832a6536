/*
 * Runs one print job at a time for the current document of a view, with all job state in g_job.
 * PrintDocument shows the system dialog, marks the window as loading and disables the frame, opens
 * the modeless "ABORTDLG" dialog, hooks PrintAbort to the DC, builds a PrinterDevice on that DC,
 * starts the document and its first page, and hands the device to the document. The document then
 * prints page by page through messages that HandlePrintMessage routes to PrintNextPage,
 * FinishPrintJob or AbortPrintJob, so the message loop runs between pages. The PRINTDLGA record
 * and the chosen printer outlive each job. The file also has the dialog that stores the print
 * scale, margins and background setting in the preferences.
 */
#include "windows/Printing.h"

#include <commdlg.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "core/AppGlobals.h"
#include "core/CommandDispatcher.h"
#include "core/DialogRuntime.h"
#include "core/MessageBoxes.h"
#include "core/Preferences.h"
#include "core/TextRoutines.h"
#include "core/Win32Utilities.h"
#include "core/WindowBase.h"
#include "documents/Document.h"
#include "documents/DocumentList.h"
#include "documents/DocumentMessages.h"
#include "resources/CoreIds.h"
#include "resources/PrintingIds.h"
#include "windows/DocumentWindow.h"
#include "windows/PrinterDevice.h"
#include "windows/WindowCommands.h"
#include "windows/WindowList.h"

namespace {

// The one print job, and the print-dialog record kept between jobs.
struct PrintJob {
    // The device settings in hDevMode and hDevNames outlive jobs. hDC is the current job's DC,
    // deleted when the job ends.
    PRINTDLGA dialog{};
    // Set by PrintStopDlg on any command of the abort dialog and cleared when a job starts.
    // PrintAbort and PrintNextPage poll it.
    bool aborted = false;
    HWND abortDialog = nullptr;
    // Built on dialog.hDC, which it keeps, so it must go before that DC is deleted.
    std::unique_ptr<PrinterDevice> device;
    // Together with view, this names the job that page messages belong to. Messages for any other
    // view are swallowed.
    Document* document = nullptr;
    HWND view = nullptr;
    bool printing = false;
    bool selection = false;
};
PrintJob g_job;

HWND Frame(HWND fallback) {
    return g_frameWindow ? g_frameWindow : fallback;
}

// Frees the remembered printer's settings and nulls the handles, so the next PrintDlgA falls back
// to the default printer.
void DropDeviceSettings() {
    if (g_job.dialog.hDevMode) GlobalFree(g_job.dialog.hDevMode);
    if (g_job.dialog.hDevNames) GlobalFree(g_job.dialog.hDevNames);
    g_job.dialog.hDevMode = nullptr;
    g_job.dialog.hDevNames = nullptr;
}

// A zero lStructSize means InitPrintDialogData has not run yet.
void EnsureDialogData() {
    if (g_job.dialog.lStructSize == 0) InitPrintDialogData(g_frameWindow);
}

// The system's print dialog; when it fails (not cancelled) the remembered
// printer may be gone: once more without it.
bool RunPrintDialog() {
    if (PrintDlgA(&g_job.dialog)) return true;
    // An extended error of 0 means the user cancelled, so the dialog is not retried.
    if (CommDlgExtendedError() == 0) return false;
    DropDeviceSettings();
    return PrintDlgA(&g_job.dialog) != FALSE;
}

Document* CurrentDocumentOf(HWND view) {
    DocumentList* list = g_windowList ? g_windowList->GetDocumentList(view) : nullptr;
    return list ? list->GetCurrentDocument() : nullptr;
}

void ShowPrintError(HWND owner, UINT id, const char* caption) {
    if (g_messageBoxes) g_messageBoxes->ShowError(owner, id, caption, nullptr);
}

// Ends the job: the dialog goes, the frame takes input again, the device and
// the printer's DC are freed. The window, unless it is going, is idle again.
void EndPrintJob(HWND view, bool windowGoing) {
    // The dialog is unregistered before it is destroyed, so the message loop stops routing keys to
    // a dead handle.
    if (g_job.abortDialog) {
        (void)UnregisterModelessDialog(g_job.abortDialog);
        DestroyWindow(g_job.abortDialog);
    }
    g_job.abortDialog = nullptr;
    if (g_frameWindow) EnableWindow(g_frameWindow, TRUE);
    // Skipped when the window is going, since it may no longer be valid to focus.
    if (!windowGoing && view && IsWindow(view)) SetFocus(GetParent(view));
    // Reset before the DeleteDC below, because the device still holds that DC.
    g_job.device.reset();
    if (!windowGoing && g_windowList && g_windowList->FindWindowById(view)) g_windowList->SetLoadState(view, kWindowIdle);
    g_job.printing = false;
    g_job.document = nullptr;
    g_job.view = nullptr;
    if (g_job.dialog.hDC) DeleteDC(g_job.dialog.hDC);
    g_job.dialog.hDC = nullptr;
}

// Stops the job with nothing more sent: the spooler drops the document.
void AbortPrintJob(HWND view, bool windowGoing) {
    // Layout state is dropped before AbortDoc, because no further page will use it.
    if (g_job.document) g_job.document->DiscardLayoutState();
    if (g_job.dialog.hDC) AbortDoc(g_job.dialog.hDC);
    EndPrintJob(view, windowGoing);
}

void ShowPageNumber(int page) {
    if (!g_job.abortDialog) return;
    char word[100] = "";
    // Falls back to a built-in text when the string resource cannot be loaded.
    char text[160];
    if (LoadStringResource(IDS_PRINT_PAGE_STATUS, word, sizeof word) > 0)
        std::snprintf(text, sizeof text, "%s %d...", word, page);
    else
        std::snprintf(text, sizeof text, "Skriver ut side %d...", page);
    SetDlgItemTextA(g_job.abortDialog, IDC_PRINT_STATUS, text);
}

// The pages the dialog asked for are all printed.
bool RangeDone(int printed) {
    // Without a page range this never ends the job; the document's kMsgPrintLastPage does.
    if (!(g_job.dialog.Flags & PD_PAGENUMS)) return false;
    // For pages 3 to 5 the range holds 5 - 3 + 1 = 3 pages, so the job is done once printed
    // reaches 3.
    return printed >= static_cast<int>(g_job.dialog.nToPage) - static_cast<int>(g_job.dialog.nFromPage) + 1;
}

void FinishPrintJob(HWND view) {
    if (g_job.device) (void)g_job.device->EndDocument();
    if (g_job.document) g_job.document->DiscardLayoutState();
    EndPrintJob(view, false);
}

// The document prints its next page, the one after the pages printed.
void PrintNextPage(HWND view, int printed) {
    if (g_job.aborted) {
        AbortPrintJob(view, false);
        return;
    }
    if (printed > 0 && RangeDone(printed)) {
        FinishPrintJob(view);
        return;
    }
    ShowPageNumber(printed + 1);
    // For pages 3 to 5 with 2 printed, 5 <= 3 + 2 holds, so the page about to print is the range's
    // last.
    const bool last = (g_job.dialog.Flags & PD_PAGENUMS) &&
                      static_cast<int>(g_job.dialog.nToPage) <= static_cast<int>(g_job.dialog.nFromPage) + printed;
    const uint8_t result = g_job.document->PrintPage(g_job.device.get(), g_job.selection, last);
    // Cancel may have been pressed while PrintPage ran, because PrintAbort pumps messages during
    // spooling.
    if (g_job.aborted) {
        AbortPrintJob(view, false);
    } else if (result == 5 || (g_job.device && g_job.device->PageFailed())) {
        // A page the printer would not start (the user was told), or a
        // document that had nothing more: what was printed is dropped.
        AbortPrintJob(view, false);
    }
}

LRESULT CmdPrint(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return PrintDocument(window, message, wParam, lParam);
}

LRESULT CmdPrintSetup(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return ShowPrinterSetupDialog(window, message, wParam, lParam);
}

LRESULT CmdPrintScale(HWND window, UINT, WPARAM, LPARAM) {
    (void)ShowPrintScaleDialog(window);
    return 0;
}

// A margin as typed: digits with at most one '.' or ',' and two decimals,
// white space around; anything else is no margin at all.
bool ReadMargin(const char* text, int& hundredths) {
    while (*text == ' ') ++text;
    char clean[16];
    size_t n = 0;
    int digits = 0, decimals = 0;
    bool mark = false;
    for (; *text && *text != ' '; ++text) {
        const char c = *text;
        if (c == '.' || c == ',') {
            if (mark) return false;
            mark = true;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            (mark ? decimals : digits)++;
        } else {
            return false;
        }
        // Also caps the copy at 15 characters, leaving room for the terminator.
        if (n + 1 >= sizeof clean) return false;
        clean[n++] = c;
    }
    while (*text == ' ') ++text;
    // At most two whole digits, so the largest margin this accepts is 99,99.
    if (*text || (digits == 0 && decimals == 0) || decimals > 2 || digits > 2) return false;
    clean[n] = '\0';
    hundredths = ParseHundredths(clean);
    return true;
}

// Index for index, this parallels kMarginFields, so margin i goes with field i.
const PrefInt kMargins[] = {PrefInt::LeftMargin, PrefInt::RightMargin, PrefInt::TopMargin, PrefInt::BottomMargin};
const int kMarginFields[] = {IDC_PRINT_LEFT, IDC_PRINT_RIGHT, IDC_PRINT_TOP, IDC_PRINT_BOTTOM};

class PrintScaleDialog : public DialogBase {
public:
    PrintScaleDialog() : DialogBase(HELP_PRINT_SCALE) {}

protected:
    INT_PTR OnInitDialog() override {
        CenterWindow(Handle(), GetParent(Handle()));
        HWND combo = GetDlgItem(Handle(), IDC_PRINT_SCALE);
        // Four characters fit "400%", the longest entry.
        SendMessageA(combo, CB_LIMITTEXT, 4, 0);
        SendMessageA(combo, CB_RESETCONTENT, 0, 0);
        for (const char* scale : {"20%", "50%", "70%", "80%", "100%", "120%", "130%", "150%", "180%", "200%",
                                  "250%", "300%", "350%", "400%"})
            SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(scale));
        char text[32];
        std::snprintf(text, sizeof text, "%d%c", Get(PrefInt::PrinterScale, 100), '%');
        SetWindowTextA(combo, text);
        for (size_t i = 0; i < 4; ++i) {
            // Five characters fit "99,99", the widest margin ReadMargin accepts.
            SendDlgItemMessageA(Handle(), kMarginFields[i], EM_LIMITTEXT, 5, 0);
            const int margin = Get(kMargins[i], 100);
            // Two places after the mark: 105 is 1,05 cm, not 1,5.
            std::snprintf(text, sizeof text, "%d,%02d", margin / 100, margin % 100);
            SetDlgItemTextA(Handle(), kMarginFields[i], text);
        }
        CheckDlgButton(Handle(), IDC_PRINT_BACKGROUND,
                       Get(PrefInt::PrintBackground, 0) ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    }

    INT_PTR OnCommand(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (LOWORD(wParam)) {
            case IDOK:
                // When Keep fails, the dialog stays open so the user can correct the value.
                if (Keep()) EndDialog(Handle(), 1);
                return TRUE;
            case IDCANCEL:
                EndDialog(Handle(), 2);
                return TRUE;
            case IDC_HELP_BUTTON:
                OpenHelpTopic(Handle(), 1, HELP_PRINT_SCALE);
                return TRUE;
            default:
                return DialogBase::OnCommand(message, wParam, lParam);
        }
    }

private:
    // Without preferences, the fields show the fallbacks instead.
    static int Get(PrefInt setting, int fallback) { return g_preferences ? g_preferences->Get(setting) : fallback; }

    // Stores what the dialog holds; false (the user told, nothing stored)
    // when a value is out of range.
    bool Keep() {
        char text[16] = "";
        // atoi stops at '%', so "150%" gives 150; an empty or non-numeric field gives 0 and is
        // rejected.
        GetDlgItemTextA(Handle(), IDC_PRINT_SCALE, text, 6);
        const int scale = std::atoi(text);
        if (scale < 20 || scale > 400) {
            ShowPrintError(Handle(), IDS_PRINT_BAD_SCALE, nullptr);
            return false;
        }
        int margins[4];
        for (size_t i = 0; i < 4; ++i) {
            GetDlgItemTextA(Handle(), kMarginFields[i], text, 11);
            // Margins are in hundredths, so 501 and more means above 5,00.
            if (!ReadMargin(text, margins[i]) || margins[i] >= 501) {
                ShowPrintError(Handle(), IDS_PRINT_BAD_MARGIN, nullptr);
                return false;
            }
        }
        // With no preferences the values are still checked, but nothing is stored and the dialog
        // closes as OK.
        if (!g_preferences) return true;
        (void)g_preferences->Set(PrefInt::PrinterScale, scale);
        for (size_t i = 0; i < 4; ++i) (void)g_preferences->Set(kMargins[i], margins[i]);
        (void)g_preferences->Set(PrefInt::PrintBackground,
                                 IsDlgButtonChecked(Handle(), IDC_PRINT_BACKGROUND) == BST_CHECKED ? 1 : 0);
        return true;
    }
};

}  // namespace

void InitPrintDialogData(HWND frame) {
    // A running job is aborted and the old DC and settings are freed before the record is zeroed.
    ReleasePrintDialogData();
    g_job.dialog = PRINTDLGA{};
    g_job.dialog.lStructSize = sizeof g_job.dialog;
    g_job.dialog.hwndOwner = frame;
    g_job.dialog.Flags = PD_RETURNDC | PD_NOSELECTION | PD_NOPAGENUMS;
    g_job.dialog.nCopies = 1;
    // The print time is taken here, once, and all later footers use it.
    PrinterDevice::SetPrintTime(std::time(nullptr));
}

void ReleasePrintDialogData() {
    // windowGoing is true here, so ending the job leaves the window's focus and load state alone.
    if (g_job.printing) AbortPrintJob(g_job.view, true);
    if (g_job.dialog.hDC) DeleteDC(g_job.dialog.hDC);
    g_job.dialog.hDC = nullptr;
    DropDeviceSettings();
}

bool PrintJobRunning() {
    return g_job.printing;
}

bool PrintJobAborted() {
    return g_job.printing && g_job.aborted;
}

HWND PrintAbortDialog() {
    return g_job.abortDialog;
}

LRESULT PrintDocument(HWND owner, UINT, WPARAM, LPARAM) {
    // With the frame as owner, CommandTargetWindow is given null.
    HWND view = CommandTargetWindow(owner == g_frameWindow ? nullptr : owner);
    if (g_job.printing) {
        ShowPrintError(owner, IDS_PRINT_ONE_AT_A_TIME, nullptr);
        return 0;
    }
    Document* document = view ? CurrentDocumentOf(view) : nullptr;
    // No dialog is shown when the view has no current document, or when the document reports print
    // support 5.
    if (!document || document->GetPrintSupport() == 5) return 0;

    EnsureDialogData();
    const bool hasSelection = document->GetSelectionSize() != 0;
    // The flags are rebuilt on every run. PD_SELECTION preselects the selection choice only when
    // the document has a selection.
    g_job.dialog.Flags = PD_RETURNDC | PD_HIDEPRINTTOFILE | (hasSelection ? PD_SELECTION : PD_NOSELECTION);
    g_job.dialog.nFromPage = 1;
    g_job.dialog.nToPage = 0xFFFF;
    g_job.dialog.nMinPage = 0;
    g_job.dialog.nMaxPage = 0xFFFF;
    g_job.dialog.hwndOwner = owner;
    // Returns 0 on cancel, or when the dialog gave no DC despite PD_RETURNDC.
    if (!RunPrintDialog() || !g_job.dialog.hDC) return 0;
    // The dialog ran its own loop: the window may have gone meanwhile.
    if (CurrentDocumentOf(view) != document) {
        // The DC is deleted here because no job has taken it yet.
        DeleteDC(g_job.dialog.hDC);
        g_job.dialog.hDC = nullptr;
        return 0;
    }

    g_job.document = document;
    g_job.view = view;
    g_job.selection = (g_job.dialog.Flags & PD_SELECTION) != 0;
    // The window shows as loading and the frame stops taking input until EndPrintJob undoes both.
    if (g_windowList) g_windowList->SetLoadState(view, kWindowLoading);
    g_job.printing = true;
    HWND frame = Frame(owner);
    EnableWindow(frame, FALSE);

    HINSTANCE instance = g_instance ? g_instance : GetModuleHandleA(nullptr);
    g_job.abortDialog = CreateDialogA(instance, "ABORTDLG", frame, PrintStopDlg);
    if (g_job.abortDialog) {
        // Its keys (Esc, Enter) work between pages too.
        (void)RegisterModelessDialog(g_job.abortDialog);
        ShowWindow(g_job.abortDialog, SW_SHOW);
    }
    g_job.aborted = false;
    // GDI calls PrintAbort while spooling, which keeps messages flowing and lets Cancel stop the
    // job.
    SetAbortProc(g_job.dialog.hDC, PrintAbort);

    const int scale = g_preferences ? g_preferences->Get(PrefInt::PrinterScale) : 100;
    // The layout's dpi comes from the screen of the window that owned the dialog, set above.
    g_job.device = std::make_unique<PrinterDevice>(g_job.dialog.hDC, g_job.dialog.hwndOwner, scale);

    DOCINFOA info = {};
    info.cbSize = sizeof info;
    info.lpszDocName = "Zintu";
    // When StartDocA fails there is no document to abort, so the job is only torn down. It returns
    // 1 because an error was shown.
    if (StartDocA(g_job.dialog.hDC, &info) <= 0) {
        AbortDoc(g_job.dialog.hDC);
        ShowPrintError(owner, IDS_PRINT_NO_CONNECTION, nullptr);
        EndPrintJob(view, false);
        return 1;
    }
    // keep is set because no page is open yet. A refused page was already reported to the user.
    if (!g_job.device->StartNewPage(true)) {
        AbortPrintJob(view, false);
        return 1;
    }
    // From here the document drives the job through the page messages, starting at the dialog's
    // first page.
    if (document->PreparePrint(g_job.device.get(), g_job.dialog.nFromPage, g_job.selection) == 5) {
        ShowPrintError(owner, IDS_PRINT_FAILED, document->GetTitle());
        AbortPrintJob(view, false);
    }
    return 1;
}

LRESULT ShowPrinterSetupDialog(HWND owner, UINT, WPARAM, LPARAM) {
    EnsureDialogData();
    g_job.dialog.hwndOwner = owner;
    // Setup only. Both OK and cancel return 1.
    g_job.dialog.Flags = PD_PRINTSETUP;
    if (PrintDlgA(&g_job.dialog)) return 1;
    if (CommDlgExtendedError() == 0) return 1;
    DropDeviceSettings();
    // As in RunPrintDialog, it retries once without the remembered printer.
    return PrintDlgA(&g_job.dialog) || CommDlgExtendedError() == 0 ? 1 : 0;
}

INT_PTR ShowPrintScaleDialog(HWND owner) {
    PrintScaleDialog dialog;
    HINSTANCE instance = g_instance ? g_instance : GetModuleHandleA(nullptr);
    return dialog.RunModal(instance, "PRINTSETUP", owner ? owner : g_frameWindow);
}

void RegisterPrintCommands() {
    static const CommandBinding bindings[] = {
        {CMD_PRINT, CmdPrint},
        {CMD_PRINT_SETUP, CmdPrintSetup},
        {CMD_PRINT_MARGINS, CmdPrintScale},
    };
    RegisterCommands(bindings);
}

bool HandlePrintMessage(HWND view, UINT message, WPARAM wParam, LPARAM) {
    // Every id from kMsgPrintReady to kMsgPrintFailed counts as a page message.
    if (message < kMsgPrintReady || message > kMsgPrintFailed) return false;
    // A page of a job that has ended (cancelled, its window gone) is
    // nobody's.
    if (!g_job.printing || view != g_job.view || !g_job.document || !g_job.device) return true;
    switch (message) {
        case kMsgPrintReady: PrintNextPage(view, 0); break;
        // wParam carries how many pages have been printed so far.
        case kMsgPrintPageDone: PrintNextPage(view, static_cast<int>(wParam)); break;
        case kMsgPrintLastPage:
            if (g_job.aborted)
                AbortPrintJob(view, false);
            else
                FinishPrintJob(view);
            break;
        // kMsgPrintFailed, and any other id in the range, drops the job.
        default: AbortPrintJob(view, false); break;
    }
    return true;
}

void EndPrintJobOfWindow(HWND view) {
    // windowGoing is true, so nothing touches the window as it is being destroyed.
    if (g_job.printing && view == g_job.view) AbortPrintJob(view, true);
}

extern "C" INT_PTR CALLBACK PrintStopDlg(HWND, UINT message, WPARAM, LPARAM) {
    // Any command (the Cancel button, Esc, Enter) only sets the flag. PrintAbort and the page
    // handlers then end the job.
    if (message != WM_COMMAND) return 0;
    g_job.aborted = true;
    return 1;
}

extern "C" BOOL CALLBACK PrintAbort(HDC, int) {
    MSG msg;
    // Pending messages are dispatched so the program stays responsive while GDI spools. Keys for
    // the abort dialog go through IsDialogMessageA.
    while (!g_job.aborted && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!g_job.abortDialog || !IsDialogMessageA(g_job.abortDialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // FALSE tells GDI to cancel the print job.
    return !g_job.aborted;
}
