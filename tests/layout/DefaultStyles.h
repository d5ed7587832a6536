// The default text styles in the font table, for layout tests that assert
// the spacing, faces and colours those styles give.
#pragma once
#include <functional>

#include "layout/DefaultTextStyles.h"
#include "layout/FontTable.h"

namespace layout_test {

// While it lives, g_fontTable is a table filled with the default styles as
// a fresh ini file gives them where 12 points are 10 pixels: normal text is
// 10 units high, as the fixed-metric pages set it, H1 is 22 and PRE is in
// "Courier New". The system's faces are "Times New Roman" and "Courier New".
class DefaultStylesTable {
public:
    DefaultStylesTable() : table_(&faces_, nullptr) {
        g_fontTable = &table_;
        FillDefaultTextStyles(table_, BuiltInTextStyles(10));
    }
    ~DefaultStylesTable() { g_fontTable = nullptr; }
    DefaultStylesTable(const DefaultStylesTable&) = delete;
    DefaultStylesTable& operator=(const DefaultStylesTable&) = delete;
    FontTable& Table() { return table_; }

private:
    struct Faces : FontSystem {
        void ListFamilies(const std::function<void(const char*)>& add) override {
            add("Times New Roman");
            add("Courier New");
        }
        int RealizedWeight(const char*, int weight) override { return weight; }
    };
    Faces faces_;
    FontTable table_;
};

}  // namespace layout_test
