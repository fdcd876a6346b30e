#include "FileList.h"

#include <unistd.h>

#include "MessageFolders.h"
#include "classlib/Errors.h"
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
    std::string text;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = mimedocs::ReadSome(fd, buffer, sizeof buffer);
        if (n < 0)
            throw mimedocs::EFOpenError(list);
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    const char separator = nulSeparated ? '\0' : '\n';
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            names.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

}  // namespace mimedump
