// The program's side of the tree controls of ZnTree32.DLL (window class
// "ZireroTreeControl"): loading the library, the wrapper object a window
// keeps for its tree, and the requests the hotlist and the transfer window
// make of a tree. Every request goes through the library's SftTree_WndProc;
// a tree window that is gone, a missing library or a row of -1 answers 0 or
// -1 without calling it.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>

#include "outside/zntree/ZnTree32.h"

// Loads ZnTree32.DLL beside the program and registers its window class;
// false when it is missing (tree controls in dialogs then fail to appear).
bool LoadTreeControlLibrary(HINSTANCE instance);
void UnloadTreeControlLibrary(HINSTANCE instance);
bool TreeControlLibraryLoaded();

// A request to the tree; 0 when there is no tree or no library.
LRESULT SendTree(HWND tree, UINT message, WPARAM wParam, LPARAM lParam);

class TreeControl {
public:
    TreeControl() = default;
    virtual ~TreeControl();
    TreeControl(const TreeControl&) = delete;
    TreeControl& operator=(const TreeControl&) = delete;

    // Takes the dialog's control and gives it the default GUI font.
    HWND Attach(HWND dialog, int controlId);
    void Destroy();
    HWND Window() const { return window_; }
    HWND Dialog() const { return dialog_; }

    // The row picture (item attribute of mask 2) of every row / of one.
    void SetAllItemsAttribute(uint32_t value);
    void SetItemAttribute(int item, uint32_t value, uint16_t value16);

private:
    HWND window_ = nullptr;
    HWND dialog_ = nullptr;
};

void SelectTreeItem(HWND tree, int item);
// Sets the column's width (a negative one is 0); the number of columns.
int SetTreeColumnWidth(HWND tree, int column, int width);
// The column's header picture and its flags; the number of columns.
int SetTreeColumnAttribute(HWND tree, int column, uint32_t value, uint16_t value16);
// -1 when the column does not exist.
int GetTreeColumnWidth(HWND tree, int column);
bool IsMultiSelectTree(HWND tree);
int HasTreeSelection(HWND tree);
// 1 selected, 0 not; in a tree of one selection -1 when no row is current.
int IsTreeItemSelected(HWND tree, int item);
// The selected rows ended by -1 (only -1 when none); null when the tree
// could not answer.
std::unique_ptr<int32_t[]> GetSelectedTreeItems(HWND tree);
int IsTreeAncestor(HWND tree, int ancestor, int item);
LPARAM GetTreeItemData(HWND tree, int item);
void SendControlNotification(HWND control, int code);
void SendControlCommand(HWND control, int code);
// After the program moved the selection itself, the parent hears of it as
// of a move by the user.
void NotifyParentSelectionChanged(HWND control);
bool TreeDeleteAllItems(HWND tree);
int TreeInsertItem(HWND tree, int level, const char* cells, LPARAM data, uint32_t picture);
