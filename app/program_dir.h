// The program directory, derived from the command line as the system gives it.
#pragma once

#include <string>

namespace kelmar::app {

// The command line's program folder, ending with '/', or empty:
//  1. a double quote with a second one after it cuts the text at the second;
//  2. DelFromStr removes at most two double quotes, leftmost first;
//  3. the text is cut at its last '/' that is not its first character (or
//     becomes empty without one), and a non-empty result gets a '/'.
// Unquoted, arguments are not told from the path: a '/' in an argument moves
// the cut into it. A folder longer than kMaxDirectoryLength gives empty;
// the length of the arguments after a quoted path does not matter.
std::string ProgramDirectory(const std::string& commandLine);

}  // namespace kelmar::app
