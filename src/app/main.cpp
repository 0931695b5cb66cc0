#include <iostream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Program.h"

int main(int argc, char** argv) {
    const std::string program = argc > 0 ? argv[0] : "";
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const auto parsed = brix::app::parseCommandLine(program, args, std::cout, std::cerr);
    if (!parsed.options) return parsed.exitCode;
    return brix::app::runProgram(*parsed.options);
}
