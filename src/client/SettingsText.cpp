/*
 * Reads and rewrites the settings text line by line, each line being a name, then blanks or tabs,
 * then a value. parseSettings applies lines in order, so a later line of the same name overrides
 * an earlier one, and collects a message for each unusable line. rewriteSettings copies lines
 * through unchanged except those naming a changed setting, writes each changed setting once where
 * its first line stood, and appends those that had no line. Lines holding a NUL byte are treated
 * as nameless by both.
 */
#include "client/SettingsText.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace brix::client {

namespace {

constexpr std::string_view kLookName = "look";
constexpr std::string_view kViewDistanceName = "view-distance";
constexpr std::string_view kWindowName = "window";
constexpr std::string_view kNewFileComment =
    "# Brixland keeps the window's settings here. Options on the command line win.\n";

// The whole text must be the number: a '+' sign, spaces or trailing characters reject it, as does
// a value outside low..high or too large for int32; example: "8" is accepted for view distance,
// "9" and "8x" are not.
std::optional<std::int32_t> parseNumber(std::string_view text, std::int32_t low,
                                        std::int32_t high) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || ptr != end || value < low || value > high) return std::nullopt;
    return value;
}

std::string_view trimmed(std::string_view text) {
    // Only space, tab and carriage return are trimmed, so a file with CRLF line ends reads the
    // same.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Calls fn(line) for each line of text, without its line feed; a last line
// without one counts too.
template <typename Fn>
void forEachLine(std::string_view text, Fn fn) {
    // A text ending in a line feed gives no empty last line; "a\n\nb" gives "a", "", "b".
    while (!text.empty()) {
        const auto end = text.find('\n');
        fn(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
}

struct SettingLine {
    std::string_view name;  // empty for a blank line or a comment
    std::string_view value;
};

// Example: "  window  800\t600 " splits into name "window" and value "800\t600"; a name alone gets
// an empty value, and only a '#' as the first non-blank character makes a comment.
SettingLine splitLine(std::string_view rawLine) {
    const std::string_view line = trimmed(rawLine);
    if (line.empty() || line.front() == '#') return {};
    const auto split = line.find_first_of(" \t");
    if (split == std::string_view::npos) return {line, {}};
    return {line.substr(0, split), trimmed(line.substr(split))};
}

// Applies one line to settings; false, leaving them as they were, when a
// known name has a value this version cannot use.
bool applyLine(const SettingLine& line, StoredSettings& settings) {
    // Blank, comment and unknown names fall through to true, so only the three known names can
    // make a line bad.
    if (line.name == kLookName) {
        const auto look = render::parseLook(line.value);
        if (look) settings.look = look;
        return look.has_value();
    }
    if (line.name == kViewDistanceName) {
        const auto distance = parseNumber(line.value, 0, kMaxStoredViewDistance);
        if (distance) settings.viewDistance = distance;
        return distance.has_value();
    }
    if (line.name == kWindowName) {
        // The height part is trimmed, so several blanks between the two numbers are fine, but a
        // third field fails; example: "800 600 1" leaves "600 1" as the height.
        const auto split = line.value.find_first_of(" \t");
        if (split == std::string_view::npos) return false;
        const auto width = parseNumber(line.value.substr(0, split), 1, kMaxStoredWindowSide);
        const auto height =
            parseNumber(trimmed(line.value.substr(split + 1)), 1, kMaxStoredWindowSide);
        if (!width || !height) return false;
        // Width and height are set only together, never one without the other.
        settings.windowWidth = width;
        settings.windowHeight = height;
        return true;
    }
    return true;
}

// The line that stores the named setting of changed; nothing when it did
// not change.
std::optional<std::string> lineFor(std::string_view name, const StoredSettings& changed) {
    if (name == kLookName && changed.look) {
        return std::string(kLookName) + " " + std::string(render::lookName(*changed.look));
    }
    if (name == kViewDistanceName && changed.viewDistance) {
        return std::string(kViewDistanceName) + " " + std::to_string(*changed.viewDistance);
    }
    // A change holding only one side of the window stores no line, so the file's window line stays
    // as it is.
    if (name == kWindowName && changed.windowWidth && changed.windowHeight) {
        return std::string(kWindowName) + " " + std::to_string(*changed.windowWidth) + " " +
               std::to_string(*changed.windowHeight);
    }
    return std::nullopt;
}

}  // namespace

ParsedSettings parseSettings(std::string_view text) {
    ParsedSettings parsed;
    std::size_t lineNumber = 0;
    forEachLine(text, [&](std::string_view rawLine) {
        // Counted for every line forEachLine yields, blank and comment lines included, so the
        // number matches the file's own line count.
        ++lineNumber;
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        if (rawLine.find('\0') != std::string_view::npos) {
            parsed.badLines.push_back(where + "holds a NUL byte");
            return;
        }
        const SettingLine line = splitLine(rawLine);
        if (!applyLine(line, parsed.settings)) {
            // A line without a name always applies, so the message always carries a known name.
            parsed.badLines.push_back(where + "bad value for " + std::string(line.name));
        }
    });
    return parsed;
}

std::string rewriteSettings(std::string_view text, const StoredSettings& changed) {
    // The header goes only on a wholly empty text; a text of blank lines gets none.
    std::string out = text.empty() ? std::string(kNewFileComment) : std::string();
    std::vector<std::string_view> placed;
    forEachLine(text, [&](std::string_view rawLine) {
        const std::string_view name =
            rawLine.find('\0') == std::string_view::npos ? splitLine(rawLine).name : "";
        const std::optional<std::string> replacement = lineFor(name, changed);
        if (!replacement) {
            // Each copied line ends with a line feed, so a last line that had none gains one.
            out.append(rawLine).push_back('\n');
            return;
        }
        // A second line of a changed setting would override the new one.
        if (std::find(placed.begin(), placed.end(), name) != placed.end()) return;
        placed.push_back(name);
        out.append(*replacement).push_back('\n');
    });
    // Settings without a line are appended in this fixed order; example: an empty text with only
    // view distance 4 changed becomes the header followed by "view-distance 4".
    for (const std::string_view name : {kLookName, kViewDistanceName, kWindowName}) {
        if (std::find(placed.begin(), placed.end(), name) != placed.end()) continue;
        if (const auto line = lineFor(name, changed)) out.append(*line).push_back('\n');
    }
    return out;
}

}  // namespace brix::client
