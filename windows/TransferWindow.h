// The transfer window ("TRANSFER_WINDOW", "Transfer Window"): a document
// saved to a file while it is still being fetched goes on loading in the
// background, listed here with its progress, time left and speed, the
// details of the chosen row and a menu with "Cancel Download". The file is
// written when the fetch has ended whole; a fetch that fails or is
// cancelled leaves no file.
//
// A list view stands in for the outside tree control of the rows.
#pragma once
#include <windows.h>

#include <string>

#include "net/UrlHandle.h"

// The window's class, registered once with the other window classes.
bool RegisterTransferWindowClass(HINSTANCE instance);
// Opens the window when it is not open; false after telling the user it
// could not be made.
bool OpenTransferWindow();
HWND TransferWindow();
// Takes the fetch of the URL over from the window loading it (freed for
// other work) and lists it; the file is written once the fetch ends whole.
// Nothing for an empty name or without the window.
void AddTransfer(const UrlHandle& url, HWND loadingWindow, const std::string& fileName);
// Refreshes every row (-1) or one; the frame's timer calls it each tick.
void UpdateTransferRows(int row);
// Cancels the fetch of the row (not yet done): it stops and no file is
// written. False when there was nothing to cancel.
bool CancelTransfer(int row);
// Closes the window (before the frame's global objects go): unfinished
// fetches are cancelled, and nothing is left shown as done.
void CloseTransferWindow();

// What a row shows, for tests: its cells by column (name, progress, time
// left, speed); empty for a row that does not exist.
std::string TransferCell(int row, int column);
int TransferCount();
