#pragma once

#include <string>

namespace brix::testing {

// Asks a window to close the way a window manager's close button does (a
// WM_DELETE_WINDOW message), which SDL reports as a quit request.
bool requestWindowClose(const std::string& display, unsigned long window);

}  // namespace brix::testing
