/*
 * Parses the text of DDE requests and builds reply bytes without a conversation. It splits
 * argument lists, reads numbers and geometry values, and pulls addresses out of open and execute
 * commands. It packs numbers and window lists into little-endian byte replies. Missing input gives
 * empty results.
 */
#include "windows/DdeCommands.h"

#include <cstdlib>
#include <cstring>

#include "core/StringHelpers.h"
#include "core/TextRoutines.h"

namespace {

// Trims spaces, tabs and line ends from both ends; an all-space text gives "".
std::string Trimmed(const std::string& text) {
    const char* space = " \t\r\n";
    size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) return std::string();
    size_t last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

}  // namespace

std::vector<std::string> SplitDdeArguments(const char* item) {
    std::vector<std::string> arguments;
    if (!item || !*item) return arguments;
    // The tokenizer works on a writable copy, keeping its position and end between calls.
    std::string copy(item);
    int32_t position = 0;
    int end = 0;
    while (char* token = NextToken(&copy[0], ",", &position, &end)) arguments.emplace_back(token);
    return arguments;
}

const std::string& DdeArgument(const std::vector<std::string>& arguments, size_t index) {
    // A static empty string, so the returned reference stays valid for a missing index.
    static const std::string none;
    return index < arguments.size() ? arguments[index] : none;
}

uint32_t ParseDdeNumber(const std::string& token) {
    std::string text = Trimmed(token);
    if (!text.empty() && text[0] == '"') text.erase(0, 1);
    if (text.empty()) return 0;
    // Read wide so that 0xFFFFFFFF, the id -1, is not cut at 31 bits.
    char* end = nullptr;
    // Base 0 reads 12, 0x1F and 017 alike; a leading minus wraps around, so "-1" also gives
    // 0xFFFFFFFF.
    unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    if (end == text.c_str()) return 0;
    return static_cast<uint32_t>(value);
}

std::string DdeOpenUrlAddress(const std::string& token) {
    if (token.empty() || token[0] != '"') return token;
    size_t close = token.find('"', 1);
    // An unclosed quote gives everything after it: "\"abc" gives abc.
    return token.substr(1, close == std::string::npos ? std::string::npos : close - 1);
}

std::string DdeExecutePieceAddress(const std::string& piece) {
    std::string text = Trimmed(piece);
    if (text.empty()) return text;
    if (text[0] == '"') {
        size_t end = text.find_first_of("\",", 1);
        return text.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    }
    // For open("u"), the start skips the quote and bracket characters after the four letters, and
    // the end is the next such character, giving u.
    if (StartsWithNoCase(text, "open")) {
        size_t start = text.find_first_not_of("\",(", 4);
        if (start == std::string::npos) return std::string();
        size_t end = text.find_first_of("\",()", start);
        return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    return text;
}

std::vector<std::string> DdeExecuteAddresses(const std::string& command) {
    std::vector<std::string> addresses;
    size_t at = 0;
    // Pieces between brackets are read in turn, up to and including the piece after the last
    // bracket. [open("a")][open("b")] yields the pieces "", open("a"), "", open("b") and a last
    // empty one, so two addresses.
    while (at <= command.size()) {
        size_t end = command.find_first_of("[]", at);
        if (end == std::string::npos) end = command.size();
        std::string address = DdeExecutePieceAddress(command.substr(at, end - at));
        if (!address.empty()) addresses.push_back(address);
        at = end + 1;
    }
    return addresses;
}

std::string DdeExecuteQuotedText(const std::string& command) {
    size_t quote = command.find('"');
    return quote == std::string::npos ? std::string() : command.substr(quote + 1);
}

std::string DdeWindowInfoText(const std::string& address, const std::string& title) {
    const std::string& caption = title.empty() ? address : title;
    return "\"" + address + "\",\"Zintu - [" + caption + "]\"";
}

std::vector<uint8_t> DdeNumberReply(uint32_t number) {
    return {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number >> 16),
            static_cast<uint8_t>(number >> 24), 0};
}

std::vector<uint8_t> DdeWindowListReply(const std::vector<uint32_t>& numbers) {
    std::vector<uint8_t> reply;
    if (numbers.empty()) return reply;
    // At most 255 numbers are sent. Two windows give 8 bytes, then the five-byte reply of 0 closes
    // the list: 13 bytes in all.
    size_t count = numbers.size() < 255 ? numbers.size() : 255;
    for (size_t i = 0; i < count; ++i) {
        std::vector<uint8_t> one = DdeNumberReply(numbers[i]);
        reply.insert(reply.end(), one.begin(), one.begin() + 4);
    }
    std::vector<uint8_t> end = DdeNumberReply(0);
    reply.insert(reply.end(), end.begin(), end.end());
    return reply;
}

int DdeGeometryValue(const std::vector<std::string>& arguments, size_t index) {
    if (index >= arguments.size() || Trimmed(arguments[index]).empty()) return kDdeUnchanged;
    long value = std::strtol(Trimmed(arguments[index]).c_str(), nullptr, 0);
    // Values below the unchanged marker are raised to -999 and larger ones cut to 10000; text
    // strtol cannot read gives 0, and -1000 itself reads as unchanged.
    if (value < kDdeUnchanged) return -999;
    if (value > 10000) return 10000;
    return static_cast<int>(value);
}
