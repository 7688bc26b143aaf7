// The program's arguments as UTF-8 text, on every system.
#pragma once

#include <string>
#include <vector>

namespace kdk {

// Windows hands the arguments over in UTF-16, so a path may hold characters
// that the ANSI code page lacks: they are read from the wide command line.
std::vector<std::string> command_line_arguments(int argc, char** argv);

}  // namespace kdk
