// The text side of the DDE server: argument lists, the addresses in an
// execute command, and the bytes of the replies. Kept apart from DDEML so
// that it is checked without a conversation.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The window id that means "any window" (all 32 bits set).
constexpr uint32_t kDdeAnyWindow = 0xFFFFFFFFu;

// An argument list split at ','; an empty list gives no arguments.
std::vector<std::string> SplitDdeArguments(const char* item);
// The argument at the index, "" when the list is shorter.
const std::string& DdeArgument(const std::vector<std::string>& arguments, size_t index);
// A number argument: white space trimmed, one leading '"' skipped, read as
// decimal, "0x" hexadecimal or leading-0 octal; a missing or unreadable
// argument is 0.
uint32_t ParseDdeNumber(const std::string& token);
// The address of "WWW_OpenURL": a quoted token gives the text up to the next
// quote, any other token itself.
std::string DdeOpenUrlAddress(const std::string& token);
// The address of one piece of an execute command: "\"u\"", "open(\"u\")" or
// a bare address; "" when there is none.
std::string DdeExecutePieceAddress(const std::string& piece);
// The addresses of an execute command, whose pieces are split at '[' and ']'.
std::vector<std::string> DdeExecuteAddresses(const std::string& command);
// The address after the first '"' of an execute command ("" when none).
std::string DdeExecuteQuotedText(const std::string& command);
// The text of "WWW_GetWindowInfo": the quoted address, ',' and the quoted
// caption (the address stands for an empty title).
std::string DdeWindowInfoText(const std::string& address, const std::string& title);
// A number reply: the 32 bits little-endian and a zero byte.
std::vector<uint8_t> DdeNumberReply(uint32_t number);
// The reply of "WWW_ListWindows": each number (at most 255) as 32 bits, a
// 32-bit 0 and a zero byte; empty when there is no window.
std::vector<uint8_t> DdeWindowListReply(const std::vector<uint32_t>& numbers);

// The geometry of "WWW_WindowChange": a missing value is kDdeUnchanged,
// values are held between -999 and 10000.
constexpr int kDdeUnchanged = -1000;
int DdeGeometryValue(const std::vector<std::string>& arguments, size_t index);
