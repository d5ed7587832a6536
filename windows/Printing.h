// Printing the active window's document: one job at a time, a page per
// message from the document (kMsgPrintReady, kMsgPrintPageDone,
// kMsgPrintLastPage, kMsgPrintFailed) so that the message loop runs between
// pages; the dialog "ABORTDLG" that shows the page and cancels the job; the
// system's Print Setup; and the dialog "PRINTSETUP" of the print scale and
// margins.
#pragma once
#include <windows.h>


// The print-dialog record kept for the whole run (the chosen printer and
// its settings); made at start-up, freed at shut-down.
void InitPrintDialogData(HWND frame);
void ReleasePrintDialogData();

// File > Print (Ctrl+P): 1 when a job started or an error was shown after
// the dialog, 0 otherwise (nothing to print, the dialog cancelled).
LRESULT PrintDocument(HWND owner, UINT message, WPARAM wParam, LPARAM lParam);
// File > Print Setup: the system's dialog on the kept record; 0 only when it
// failed twice.
LRESULT ShowPrinterSetupDialog(HWND owner, UINT message, WPARAM wParam, LPARAM lParam);
// File > Print Scale and Margins: the dialog "PRINTSETUP"; what it ended
// with (1 OK, 2 Cancel), -1 when it could not be made.
INT_PTR ShowPrintScaleDialog(HWND owner);

void RegisterPrintCommands();

// The view's page messages while it prints; false for other messages.
bool HandlePrintMessage(HWND view, UINT message, WPARAM wParam, LPARAM lParam);
// The view is going: a job printing its document ends at once.
void EndPrintJobOfWindow(HWND view);

// A job is running; its user pressed Cancel.
bool PrintJobRunning();
bool PrintJobAborted();
// The dialog "ABORTDLG" of the running job, or null.
HWND PrintAbortDialog();

// The abort dialog's procedure and the printer's abort procedure.
extern "C" __declspec(dllexport) INT_PTR CALLBACK PrintStopDlg(HWND dialog, UINT message, WPARAM wParam,
                                                               LPARAM lParam);
extern "C" __declspec(dllexport) BOOL CALLBACK PrintAbort(HDC printer, int error);
