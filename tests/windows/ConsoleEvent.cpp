// brix_console_event PID c|break: raises Ctrl+C or Ctrl+Break in the console
// of process PID, as a user pressing the keys there would. The program tests
// use it to stop the program on Windows, where only a process attached to a
// console can raise its events and raising one reaches every process on it;
// this helper, not the test, is the one that attaches.
#include <windows.h>

#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    const DWORD pid = static_cast<DWORD>(std::wcstoul(argv[1], nullptr, 10));
    const std::wstring kind = argv[2];
    const DWORD event = kind == L"c" ? CTRL_C_EVENT : CTRL_BREAK_EVENT;
    ::FreeConsole();
    if (!::AttachConsole(pid)) return 3;
    // The event reaches this helper too; it must outlive the raising.
    ::SetConsoleCtrlHandler(nullptr, TRUE);
    return ::GenerateConsoleCtrlEvent(event, 0) ? 0 : 4;
}
