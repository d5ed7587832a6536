// Painting the edges of boxes on the device with fixed metrics, which
// records what is drawn: floats kept out of the clip while a later block's
// background is painted.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "layout/PaintTree.h"
#include "tests/layout/FormattedPage.h"

namespace {

using layout_test::Formatted;

std::vector<std::string> PaintWhole(Formatted& f) {
    PaintRequest request;
    request.clipWidth = 400;
    request.clipHeight = 100000;
    f.device.ClearLog();
    f.root->PaintTree(f.device, request);
    return f.device.Log();
}

std::vector<std::string> Containing(const std::vector<std::string>& log, const std::string& part) {
    std::vector<std::string> out;
    for (const std::string& line : log) {
        if (line.find(part) != std::string::npos) out.push_back(line);
    }
    return out;
}

TEST(PaintEdges, ALaterBlocksBackgroundIsPaintedAroundTheFloatsItOverlaps) {
    Formatted f(
        "<div style=\"float: left; width: 50px; height: 40px; background-color: #00ff00\">f</div>"
        "<div style=\"background-color: #ff0000\">text beside the float</div><p>below",
        0);
    const std::vector<std::string> log = PaintWhole(f);
    std::string all;
    for (const std::string& line : log) all += line + "\n";
    // The float (0,0 to 49,39) is taken out of the clip for the red block's
    // fill, and the clip comes back after it.
    const std::vector<std::string> clip = Containing(log, "clip");
    ASSERT_EQ(clip.size(), 1u) << all;
    const auto at = [&](const std::string& part) {
        for (size_t i = 0; i < log.size(); ++i) {
            if (log[i].find(part) != std::string::npos) return static_cast<int>(i);
        }
        return -1;
    };
    const int exclude = at("exclude 0,0,50,40"), red = at("color 0000ff"), restore = at("restore clip");
    EXPECT_GE(exclude, 0) << all;
    EXPECT_LT(exclude, red) << all;
    EXPECT_LT(red, restore) << all;
    EXPECT_LT(at("color 00ff00"), exclude) << "the float's own background first\n" << all;

    Formatted alone("<div style=\"background-color: #ff0000\">no float</div>", 0);
    EXPECT_TRUE(Containing(PaintWhole(alone), "exclude").empty()) << "without floats the clip stays";
}

}  // namespace
