#include "client/HudText.h"

namespace brix::client {

namespace {

constexpr double kMessageWindow = 10.0;      // seconds a message line stays visible
constexpr std::size_t kMaxMessageRows = 10;  // rows of text above the hotbar

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Byte offset just past `count` code points from `from`, or the end.
std::size_t advance(const std::string& text, std::size_t from, std::size_t count) {
    std::size_t at = from;
    for (std::size_t n = 0; n < count && at < text.size(); ++n) {
        ++at;
        while (at < text.size() && isContinuationByte(text[at])) ++at;
    }
    return at;
}

void wrapLine(const std::string& line, std::size_t columns, std::vector<std::string>& rows) {
    std::size_t start = 0;
    do {
        std::size_t end = advance(line, start, columns);
        if (end < line.size()) {
            // Break after the last space of the row when there is one; the
            // space itself ends the row and does not start the next.
            const std::size_t space = line.rfind(' ', end);
            if (space != std::string::npos && space > start) {
                rows.push_back(line.substr(start, space - start));
                start = space + 1;
                continue;
            }
        }
        rows.push_back(line.substr(start, end - start));
        start = end;
    } while (start < line.size());
}

}  // namespace

std::vector<std::string> wrapMessageRows(const std::vector<std::string>& lines, std::size_t columns,
                                         std::size_t maxRows) {
    std::vector<std::string> rows;
    if (columns == 0) columns = 1;
    for (const std::string& line : lines) wrapLine(line, columns, rows);
    if (rows.size() > maxRows) {
        rows.erase(rows.begin(), rows.end() - static_cast<std::ptrdiff_t>(maxRows));
    }
    return rows;
}

std::vector<std::string> visibleMessageRows(const MessageLog& log, double now) {
    return wrapMessageRows(log.visible(now, kMessageWindow), kMessageColumns, kMaxMessageRows);
}

}  // namespace brix::client
