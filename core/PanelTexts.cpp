/*
 * Formats the short texts of status panels and transfer sizes and times. Every function builds its
 * text through Format, whose 64-byte buffer cuts anything longer.
 */
#include "core/PanelTexts.h"

#include <cstdarg>
#include <cstdio>

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char text[64];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

}  // namespace

std::string ByteCountText(int32_t bytes) {
    if (bytes < 1024) return Format("%ld B", static_cast<long>(bytes));
    return Format("%ld kB", static_cast<long>(bytes / 1024));
}

std::string ProgressPanelText(int32_t bytesLoaded, int32_t contentLength) {
    if (bytesLoaded < 0) return std::string();
    if (contentLength <= 0) return ByteCountText(bytesLoaded);
    // The 64-bit sum keeps bytesLoaded times 100 from overflowing. For 56 bytes of 100, (56 + 1) *
    // 100 / 100 gives "57%".
    int64_t percent = (int64_t{bytesLoaded} + 1) * 100 / contentLength;
    if (percent > 100) percent = 100;
    return Format("%d%c", static_cast<int>(percent), '%');
}

std::string CountsPanelText(int done, int found) {
    if (found == 0) return " ";
    return Format("%d:%d", done, found);
}

std::string SpeedPanelText(int32_t bytesLoaded, int64_t milliseconds) {
    if (bytesLoaded < 0 || milliseconds < 1000) return std::string();
    // For 3000 bytes in 1500 ms, the speed is 2000 B/s; that is 1024 or more, so it shows as "
    // 2.0 kB/s".
    const int64_t speed = int64_t{bytesLoaded} * 1000 / milliseconds;
    if (speed < 1024) return Format("%ld B/s", static_cast<long>(speed));
    return Format("%5.1f kB/s", static_cast<double>(speed) / 1024.0);
}

std::string TimePanelText(int64_t seconds) {
    if (seconds < 0) return std::string();
    const long minutes = static_cast<long>(seconds / 60), rest = static_cast<long>(seconds % 60);
    // 65 seconds gives "01:05"; 600 seconds gives "10:00".
    return Format(minutes < 10 ? "0%ld:" : "%ld:", minutes) + Format(rest < 10 ? "0%ld" : "%ld", rest);
}

std::string FormatSizeText(int32_t bytes, bool withBytes) {
    std::string text = Format("%ld kB", static_cast<long>(bytes / 1024));
    if (withBytes) text += Format(" (%ld bytes)", static_cast<long>(bytes));
    return text;
}

std::string FormatTimeSpan(int64_t seconds) {
    const char* sign = seconds < 0 ? " -" : "";
    const int64_t span = seconds < 0 ? -seconds : seconds;
    // 3725 seconds gives "01:02:05"; -3725 gives " -01:02:05".
    return Format("%s%02i:%02i:%02i", sign, static_cast<int>(span / 3600), static_cast<int>(span / 60 % 60),
                  static_cast<int>(span % 60));
}
