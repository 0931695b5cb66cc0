/*
 * Names each Key from a table indexed by the enum's numeric value, so the table's order must match
 * the enum's declaration order. The table's size is kKeyCount, which comes from Count. For
 * example, F5 has value 41 (Unknown 0, A to Z 1 to 26, Digit0 to Digit9 27 to 36, F1 37), so it
 * reads "F5".
 */
#include "client/Keys.h"

#include <array>

namespace brix::client {

const char* keyName(Key key) {
    static constexpr std::array<const char*, kKeyCount> kNames = {
        "Unknown",    "A",          "B",           "C",         "D",
        "E",          "F",          "G",           "H",         "I",
        "J",          "K",          "L",           "M",         "N",
        "O",          "P",          "Q",           "R",         "S",
        "T",          "U",          "V",           "W",         "X",
        "Y",          "Z",          "0",           "1",         "2",
        "3",          "4",          "5",           "6",         "7",
        "8",          "9",          "F1",          "F2",        "F3",
        "F4",         "F5",         "F6",          "F7",        "F8",
        "F9",         "F10",        "F11",         "F12",       "Escape",
        "Enter",      "Space",      "Tab",         "Backspace", "Left Ctrl",
        "Right Ctrl", "Left Shift", "Right Shift", "Left Alt",  "Right Alt",
        "Up",         "Down",       "Left",        "Right",     "Keypad Enter",
        "Keypad 0",   "Keypad 1",   "Keypad 2",    "Keypad 3",  "Keypad 4",
        "Keypad 5",   "Keypad 6",   "Keypad 7",    "Keypad 8",  "Keypad 9"};
    const auto index = static_cast<std::size_t>(key);
    // Values at or beyond Count, Key::Count included, read "Unknown".
    return index < kNames.size() ? kNames[index] : "Unknown";
}

}  // namespace brix::client
