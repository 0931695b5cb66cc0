// Windows error codes in the system's own words, as UTF-8 inside a sentence.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "win32/SystemErrorText.h"

namespace brix::win32 {
namespace {

bool isUtf8(const std::string& text) {
    return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                 static_cast<int>(text.size()), nullptr, 0) > 0;
}

TEST(SystemErrorText, KnownCodesGiveTheSystemsTextWithoutItsEnding) {
    // File errors, one of them only another program's hold causes.
    const unsigned long codes[] = {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED,
                                   ERROR_SHARING_VIOLATION};
    for (const unsigned long code : codes) {
        const std::string text = systemErrorText(code);
        ASSERT_FALSE(text.empty()) << code;
        EXPECT_EQ(text.find("Windows error"), std::string::npos) << code << ": " << text;
        EXPECT_TRUE(isUtf8(text)) << code;
        // Placed inside a sentence: no full stop, no line break at its end.
        const char last = text.back();
        EXPECT_TRUE(last != '.' && last != ' ' && last != '\r' && last != '\n')
            << code << ": [" << text << "]";
        EXPECT_EQ(systemError(code).message(), text) << code;
    }
}

TEST(SystemErrorText, CodeTheSystemHasNoTextForIsNamedByItsNumber) {
    EXPECT_EQ(systemErrorText(0x2000BEEFul), "Windows error 536919791");
}

}  // namespace
}  // namespace brix::win32
