// The texts of the transfer statistics panels of a window's status bar
// (progress, images, speed, time and bytes) and of the transfer window's
// sizes and times. Portable, so that they are checked natively.
#pragma once
#include <cstdint>
#include <string>

// "%ld B" below 1024 bytes, else "%ld kB" of whole kilobytes.
std::string ByteCountText(int32_t bytes);
// The progress panel: the percentage of a known length ("57%", at most
// 100), else the byte count; nothing before loading starts (bytes < 0).
std::string ProgressPanelText(int32_t bytesLoaded, int32_t contentLength);
// The images panel: "done:found", or a single blank while none were found.
std::string CountsPanelText(int done, int found);
// The speed panel: bytes per second since the load started, "%ld B/s" below
// 1024, else "%5.1f kB/s"; nothing before the first bytes or within the
// first second. The time is taken in milliseconds: whole seconds would
// read a load of 1.9 seconds as one and its speed nearly twice as high.
std::string SpeedPanelText(int32_t bytesLoaded, int64_t milliseconds);
// The time panel: minutes and seconds, each of two digits at least
// ("01:05" for 65 seconds).
std::string TimePanelText(int64_t seconds);

// The transfer window's sizes: "%li kB" of whole kilobytes, with bytes
// followed by " (%li bytes)".
std::string FormatSizeText(int32_t bytes, bool withBytes);
// A span of time as hours, minutes and seconds of two digits each,
// "01:02:05"; a negative span has " -" before it.
std::string FormatTimeSpan(int64_t seconds);
