#include "FileList.h"

#include <unistd.h>

#include "MessageFolders.h"
#include "classlib/Files.h"

namespace mimedump {

std::vector<std::string> ReadFileList(const std::string& list, bool nulSeparated)
{
    mimedocs::FileDescriptor file;
    int fd = STDIN_FILENO;
    if (list != kStandardInput) {
        file = mimedocs::OpenForReading(list);
        fd = file.Get();
    }
    // Read by the file layer's rules: a device that never ends fails, and a pipe at 4 GiB.
    const mimedocs::TextFile read = mimedocs::ReadTextFile(fd, list, false);
    const std::string_view text = read.Text();
    const char separator = nulSeparated ? '\0' : '\n';
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            names.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

}  // namespace mimedump
