#pragma once

#include <string>
#include <vector>

namespace brix::app {

// The program's arguments as UTF-8 texts, the program name first. On
// Windows they are taken from the wide command line, because the argv that
// main receives there is in the ANSI code page and has lost every character
// outside it (a world path with such a name would name another file).
std::vector<std::string> programArguments(int argc, char** argv);

// Makes the console show the UTF-8 text the program writes (paths in
// messages). Nothing to do where the terminal already expects UTF-8.
void useUtf8Console();

}  // namespace brix::app
