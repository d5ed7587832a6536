// The tree control of ZnTree32.DLL through the program's wrapper, in real
// windows under Xvfb: rows picked with the mouse in a tree of several
// selected rows come back as their indices ended by -1, and columns keep
// the widths they were given, one changed by the user's drag included.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/TreeControl.h"
#include "tests/support/WindowTools.h"

using namespace testing_support;

namespace {

std::vector<int> Selected(HWND tree) {
    std::vector<int> out;
    std::unique_ptr<int32_t[]> items = GetSelectedTreeItems(tree);
    if (!items) return {-2};
    for (int i = 0;; ++i) {
        out.push_back(items[i]);
        if (items[i] == -1) break;
    }
    return out;
}

class TreeControls : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(LoadTreeControlLibrary(GetModuleHandleA(nullptr))); }
    static void TearDownTestSuite() { UnloadTreeControlLibrary(GetModuleHandleA(nullptr)); }

    void SetUp() override {
        parent_ = CreateTestWindow([this](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == WM_COMMAND) notices_.push_back(HIWORD(wp));
            return DefWindowProcA(w, m, wp, lp);
        });
        ASSERT_NE(parent_, nullptr);
        SetWindowLongPtrA(parent_, GWL_STYLE, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        SetWindowPos(parent_, HWND_TOP, 0, 0, 420, 300, SWP_SHOWWINDOW | SWP_FRAMECHANGED);
    }
    void TearDown() override { DestroyWindow(parent_); }

    HWND Tree(DWORD style, int id) {
        HWND tree = CreateWindowExA(0, ZT_CLASS_NAME, "", WS_CHILD | WS_VISIBLE | WS_BORDER | style, 0, 0, 400, 260,
                                    parent_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                    GetModuleHandleA(nullptr), nullptr);
        EXPECT_NE(tree, nullptr);
        // Two folders, each with entries below it.
        const struct { int level; const char* cells; } rows[] = {
            {0, "News\tMon\tTue"}, {1, "Daily\t\tWed"}, {1, "Weekly"}, {0, "Shops"}, {1, "Books\tThu\tFri"}};
        for (const auto& row : rows) TreeInsertItem(tree, row.level, row.cells, 100 + row.level, 0);
        PumpFor(std::chrono::milliseconds(100));
        return tree;
    }

    void Click(HWND tree, int row) {
        RECT r = {};
        ASSERT_TRUE(SendTree(tree, ZT_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r)));
        SendMouseTo(tree, {r.left + 60, (r.top + r.bottom) / 2});
        // Press and release in one go: the tree view waits for the release
        // inside its handling of the press.
        INPUT click[2] = {};
        click[0].type = click[1].type = INPUT_MOUSE;
        click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(2, click, sizeof(INPUT));
        PumpFor(std::chrono::milliseconds(150));
    }

    HWND parent_ = nullptr;
    std::vector<int> notices_;
};

TEST_F(TreeControls, SeveralSelectedRowsComeBackEndedByMinusOne) {
    HWND tree = Tree(ZT_MULTISELECT, 7);
    ASSERT_TRUE(IsMultiSelectTree(tree));
    EXPECT_EQ(Selected(tree), std::vector<int>{-1}) << "nothing selected yet";
    EXPECT_EQ(HasTreeSelection(tree), 0);

    // A click selects its row; the program adds and takes away others.
    // (Under Xvfb a key held through SendInput is not seen with a click.)
    Click(tree, 1);
    EXPECT_EQ(Selected(tree), (std::vector<int>{1, -1}));
    EXPECT_NE(std::count(notices_.begin(), notices_.end(), ZTN_SELCHANGE), 0) << "the parent heard of the click";
    SendTree(tree, ZT_SELECT, 1, 4);
    SendTree(tree, ZT_SELECT, 1, 2);
    EXPECT_EQ(Selected(tree), (std::vector<int>{1, 2, 4, -1}));
    EXPECT_EQ(HasTreeSelection(tree), 3);
    EXPECT_EQ(IsTreeItemSelected(tree, 4), 1);
    EXPECT_EQ(IsTreeItemSelected(tree, 3), 0);
    SendTree(tree, ZT_SELECT, 0, 1);
    EXPECT_EQ(Selected(tree), (std::vector<int>{2, 4, -1}));
    PumpFor(std::chrono::milliseconds(100));
    CheckWindowScreenshot(parent_, "tree-multiselect");
    Click(tree, 0);
    EXPECT_EQ(Selected(tree), (std::vector<int>{0, -1})) << "a plain click selects its row alone";

    SelectTreeItem(tree, 3);
    EXPECT_EQ(Selected(tree), (std::vector<int>{3, -1}));
    EXPECT_EQ(GetTreeItemData(tree, 4), 101);
    EXPECT_EQ(IsTreeAncestor(tree, 3, 4), 1);
    EXPECT_EQ(IsTreeAncestor(tree, 0, 4), 0);
    EXPECT_EQ(IsTreeAncestor(tree, -1, 4), 0);

    // A tree of one selection answers its current row.
    HWND single = Tree(0, 8);
    EXPECT_EQ(IsTreeItemSelected(single, 2), -1) << "no current row";
    SelectTreeItem(single, 2);
    EXPECT_EQ(Selected(single), (std::vector<int>{2, -1}));
    EXPECT_EQ(IsTreeItemSelected(single, 1), 0);
    EXPECT_EQ(HasTreeSelection(single), 1);

    // A tree that is gone answers without asking the library.
    DestroyWindow(tree);
    EXPECT_EQ(GetSelectedTreeItems(tree), nullptr);
    EXPECT_EQ(GetTreeItemData(tree, 1), 0);
    EXPECT_EQ(HasTreeSelection(tree), 0);
}

TEST_F(TreeControls, ColumnsKeepTheirWidths) {
    HWND tree = Tree(0, 9);
    ZtColumn columns[3] = {};
    const int widths[3] = {150, 90, 110};
    const char* titles[3] = {"  Title", "  Last Visited", "  Created "};
    for (int i = 0; i < 3; ++i) {
        columns[i].width = widths[i];
        strncpy(columns[i].title, titles[i], sizeof columns[i].title);
    }
    SendTree(tree, ZT_SETCOLUMNS, 3, reinterpret_cast<LPARAM>(columns));
    EXPECT_EQ(SetTreeColumnWidth(tree, 1, 70), 3);
    EXPECT_EQ(GetTreeColumnWidth(tree, 0), 150);
    EXPECT_EQ(GetTreeColumnWidth(tree, 1), 70);
    EXPECT_EQ(GetTreeColumnWidth(tree, 2), 110);
    EXPECT_EQ(GetTreeColumnWidth(tree, 3), -1);
    SetTreeColumnWidth(tree, 2, -5);
    EXPECT_EQ(GetTreeColumnWidth(tree, 2), 0) << "a negative width is none";
    SetTreeColumnWidth(tree, 2, 110);
    EXPECT_EQ(SetTreeColumnWidth(tree, 7, 10), 3) << "a missing column changes nothing";
    PumpFor(std::chrono::milliseconds(100));
    CheckWindowScreenshot(parent_, "tree-columns");

    // The user drags the edge between Title and Last Visited 40 pixels right.
    RECT header = {};
    GetWindowRect(GetWindow(tree, GW_CHILD), &header);
    const int y = (header.bottom - header.top) / 2;
    notices_.clear();
    SendMouseTo(tree, {150 - 1, y});
    SendMouseButton(MOUSEEVENTF_LEFTDOWN);
    SendMouseTo(tree, {170, y});
    SendMouseTo(tree, {190 - 1, y});
    SendMouseButton(MOUSEEVENTF_LEFTUP);
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(GetTreeColumnWidth(tree, 0), 190);
    EXPECT_EQ(GetTreeColumnWidth(tree, 1), 70);
    EXPECT_EQ(GetTreeColumnWidth(tree, 2), 110);
    EXPECT_NE(std::count(notices_.begin(), notices_.end(), ZTN_COLUMNSIZED), 0);
}

}  // namespace
