#pragma once

#include <string>
#include <vector>

namespace brix::app {

// The program's arguments as UTF-8 texts, the program name first. On
// Windows they are taken from the wide command line, because the argv that
// main receives there is in the ANSI code page and has lost every character
// outside it (a world path with such a name would name another file).
std::vector<std::string> programArguments(int argc, char** argv);

// While it lives, the console shows the UTF-8 text the program writes
// (paths in messages); when it ends, the console gets back the code page it
// had, so the commands the user runs in it afterwards print as before.
// Nothing to do where the terminal already expects UTF-8.
class Utf8Console {
public:
    Utf8Console();
    ~Utf8Console();
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

private:
    // The console's code page before, or 0 when there is none to restore.
    unsigned previousCodePage_ = 0;
};

}  // namespace brix::app
