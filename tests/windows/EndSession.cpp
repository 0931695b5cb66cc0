// brix_end_session PID [cancelled]: ends the session for process PID as
// Windows does when the user logs off: WM_QUERYENDSESSION and then
// WM_ENDSESSION to its top-level windows of the class the program gives the
// window that learns of the end of the session. With "cancelled", the second
// message says that the session goes on after all, as when another program
// refused. Waits until the program has answered the second message or has
// ended, then exits with
//   0  the program agreed to end the session and was told it ends,
//   3  no such window was found within ten seconds,
//   4  the program refused or did not answer the first message.
// Windows are found through EnumWindows, which lists top-level windows
// alone: a message-only window, which the system's broadcast misses, is
// not found either.
#include <windows.h>

#include <cwchar>
#include <vector>

namespace {

struct Search {
    DWORD pid;
    std::vector<HWND> windows;
};

BOOL CALLBACK collect(HWND window, LPARAM context) {
    Search& search = *reinterpret_cast<Search*>(context);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    if (owner == search.pid && std::wcscmp(name, L"BrixlandEndOfSession") == 0) {
        search.windows.push_back(window);
    }
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2 && !(argc == 3 && std::wcscmp(argv[2], L"cancelled") == 0)) return 2;
    const WPARAM ends = argc == 2 ? TRUE : FALSE;
    Search search{static_cast<DWORD>(std::wcstoul(argv[1], nullptr, 10)), {}};
    for (int tries = 0; tries < 100 && search.windows.empty(); ++tries) {
        if (tries > 0) ::Sleep(100);
        ::EnumWindows(collect, reinterpret_cast<LPARAM>(&search));
    }
    if (search.windows.empty()) return 3;

    for (const HWND window : search.windows) {
        DWORD_PTR agreed = FALSE;
        if (!::SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF,
                                   SMTO_ABORTIFHUNG, 10000, &agreed) ||
            agreed == FALSE) {
            return 4;
        }
    }
    // The program may end while it handles this: the call then fails.
    for (const HWND window : search.windows) {
        DWORD_PTR ignored = 0;
        ::SendMessageTimeoutW(window, WM_ENDSESSION, ends, ENDSESSION_LOGOFF, SMTO_NORMAL, 60000,
                              &ignored);
    }
    return 0;
}
