// The console's control events and the end of the session stand for SIGINT
// and SIGTERM on Windows.
#ifdef _WIN32

#include <windows.h>

#include <atomic>
#include <thread>

#include "app/StopSignals.h"

namespace brix::app {
namespace {

std::atomic<int> running{1};

// The class of the window that learns of the end of the session; the
// program tests find the window by it.
constexpr wchar_t kEndOfSessionWindowClass[] = L"BrixlandEndOfSession";

// How long the end of the session is held up at most for the save. Windows
// offers the user to end the program anyway after about five seconds; a
// save takes far less.
constexpr DWORD kEndOfSessionSaveBoundMs = 20000;

// Runs on a thread the system starts for the event. Ctrl+C and Ctrl+Break
// only ask the program to stop; it then saves and ends on its own. Closing
// the console window ends the process as soon as the handler returns, so
// for that the handler never returns: the main thread saves and leaves main,
// which ends the process and this thread with it. (The system still ends a
// process that takes too long, after about five seconds.) Logging off and
// shutting down come as console events only to programs that do not load
// the window library; this one loads it (for SDL, the shell and its own
// window), so it learns of them through runEndOfSessionWindow below. The
// two cases are handled as closing is, should a system send them anyway.
BOOL WINAPI onConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            running.store(0);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            running.store(0);
            for (;;) ::Sleep(INFINITE);
        default:
            return FALSE;
    }
}

// The session may end once every program has returned from WM_ENDSESSION.
// Its handler asks the main thread to stop and waits for the save: the main
// thread leaves main when it has saved, which ends the process and this
// thread with it, so the wait returns only when the bound has passed.
LRESULT CALLBACK onSessionMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_ENDSESSION:
            // FALSE: another program refused, and the session goes on.
            if (wParam != FALSE) {
                running.store(0);
                ::Sleep(kEndOfSessionSaveBoundMs);
            }
            return 0;
        default:
            return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

// A hidden top-level window on a thread of its own, there only to receive
// the end of the session, which is broadcast to top-level windows (not to
// message-only ones). Its own thread answers at once whatever the main
// thread is doing.
void runEndOfSessionWindow() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = onSessionMessage;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kEndOfSessionWindowClass;
    if (::RegisterClassExW(&windowClass) == 0) return;
    // Never shown; a tool window would not appear on the taskbar if it were.
    const HWND window =
        ::CreateWindowExW(WS_EX_TOOLWINDOW, kEndOfSessionWindowClass, L"Brixland", WS_POPUP, 0, 0,
                          0, 0, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr) return;
    MSG message{};
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

}  // namespace

void installStopSignals() {
    // A process started in a new process group begins with Ctrl+C ignored;
    // the program wants it in every case.
    ::SetConsoleCtrlHandler(nullptr, FALSE);
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    // Ends with the process; never joined.
    std::thread(runEndOfSessionWindow).detach();
}

bool stopRequested() {
    return running.load() == 0;
}

}  // namespace brix::app

#endif  // _WIN32
