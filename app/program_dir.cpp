#include "app/program_dir.h"

#include <vector>

#include "app/program_state.h"
#include "lintova/lintova.h"

namespace kelmar::app {

std::string ProgramDirectory(const std::string& commandLine) {
    std::string text = commandLine;
    if (auto first = text.find('"'); first != std::string::npos) {
        if (auto second = text.find('"', first + 1); second != std::string::npos)
            text.resize(second);
    }
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    char quote[] = "\"";
    DelFromStr(buffer.data(), quote, 2);
    text = buffer.data();
    auto cut = text.rfind('/');
    if (cut == std::string::npos || cut == 0)
        text.clear();
    else
        text.resize(cut);
    if (!text.empty()) text += '/';
    // The bound is the folder's, so long arguments after a quoted path do not matter.
    if (text.size() > kMaxDirectoryLength) return {};
    return text;
}

}  // namespace kelmar::app
