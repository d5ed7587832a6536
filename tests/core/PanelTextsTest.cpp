// The texts of the statistics panels and of the transfer window, case by
// case as the user reads them.
#include <gtest/gtest.h>

#include "core/PanelTexts.h"

namespace {

TEST(PanelTexts, ByteCountsSpeedsAndTimes) {
    struct Case {
        std::string got, want;
    } cases[] = {
        {ByteCountText(0), "0 B"},
        {ByteCountText(1023), "1023 B"},
        {ByteCountText(1024), "1 kB"},
        {ByteCountText(30 * 1024 * 1024), "30720 kB"},
        // Before loading starts the progress panel is empty; without a
        // length it counts bytes.
        {ProgressPanelText(-1, 5000), ""},
        {ProgressPanelText(1023, 0), "1023 B"},
        {ProgressPanelText(2048, -1), "2 kB"},
        {ProgressPanelText(0, 100), "1%"},
        {ProgressPanelText(56, 100), "57%"},
        {ProgressPanelText(5000, 100), "100%"},
        {CountsPanelText(0, 0), " "},
        {CountsPanelText(2, 5), "2:5"},
        {SpeedPanelText(-1, 5000), ""},
        {SpeedPanelText(5000, 0), ""},
        {SpeedPanelText(5000, 999), ""},
        {SpeedPanelText(1023, 1000), "1023 B/s"},
        {SpeedPanelText(4096, 2000), "  2.0 kB/s"},
        {SpeedPanelText(3 * 1024 * 1024, 1000), "3072.0 kB/s"},
        // 1.9 seconds are not one: the speed is not read nearly twice as high.
        {SpeedPanelText(3891, 1900), "  2.0 kB/s"},
        // 30 MB at 4 MB a second does not overflow.
        {SpeedPanelText(30 * 1024 * 1024, 7500), "4096.0 kB/s"},
        {TimePanelText(0), "00:00"},
        {TimePanelText(65), "01:05"},
        {TimePanelText(600), "10:00"},
        {TimePanelText(6005), "100:05"},
        {FormatSizeText(1536, true), "1 kB (1536 bytes)"},
        {FormatSizeText(1023, false), "0 kB"},
        {FormatTimeSpan(3725), "01:02:05"},
        {FormatTimeSpan(-61), " -00:01:01"},
        {FormatTimeSpan(0), "00:00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

}  // namespace
