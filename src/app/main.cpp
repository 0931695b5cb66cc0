/*
 * Entry point: turns the process arguments into UTF-8 texts, parses all but the program name, and
 * returns either the parser's exit code or the program's own.
 */
#include <iostream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Program.h"
#include "app/ProgramArguments.h"

int main(int argc, char** argv) {
    // Every return below, error codes included, gives the console back.
    const brix::app::Utf8Console console;
    const std::vector<std::string> all = brix::app::programArguments(argc, argv);
    const std::string program = all.empty() ? std::string() : all.front();
    // Drops the program name; an empty list gives an empty range.
    const std::vector<std::string> args(all.begin() + (all.empty() ? 0 : 1), all.end());
    const auto parsed = brix::app::parseCommandLine(program, args, std::cout, std::cerr);
    if (!parsed.options) return parsed.exitCode;
    return brix::app::runProgram(*parsed.options);
}
