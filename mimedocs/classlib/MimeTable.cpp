#include "classlib/MimeTable.h"

#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include "classlib/Ascii.h"

namespace mimedocs {

namespace {

constexpr std::string_view kContentTypeKey = "\\MIME\\Database\\Content Type\\";
constexpr std::string_view kExtensionValue = "Extension";

// Threads parsing messages at once share the table: it is read, and looked up, under its lock.
struct MimeTable {
    std::mutex mutex;
    std::string path = "/etc/mime.types";
    bool loaded = false;
    // Lower-cased content type -> its first extension; types listed without one are absent.
    std::unordered_map<std::string, std::string> firstExtension;
};

MimeTable& Table()
{
    static MimeTable table;
    return table;
}

// mime.types(5): a type, then its extensions, separated by blanks; "#" starts a comment.
// The first line for a type wins, as in the mailcap tools.
void Load(MimeTable& table)
{
    table.loaded = true;
    table.firstExtension.clear();
    std::ifstream in(table.path);  // read-only: the table is never written
    std::string line;
    while (std::getline(in, line)) {
        const auto hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        std::string type, extension;
        if (!(words >> type) || !(words >> extension))
            continue;
        table.firstExtension.emplace(LowerAscii(type), std::move(extension));
    }
}

}  // namespace

void SetMimeTypesPath(std::string path)
{
    auto& table = Table();
    const std::lock_guard lock(table.mutex);
    table.path = std::move(path);
    table.loaded = false;
    table.firstExtension.clear();
}

std::string MimeTypeExtension(std::string_view contentType)
{
    auto& table = Table();
    const std::lock_guard lock(table.mutex);
    if (!table.loaded)
        Load(table);
    const auto it = table.firstExtension.find(LowerAscii(contentType));
    return it == table.firstExtension.end() ? std::string() : "." + it->second;
}

std::string ReadRegistryString(RegistryRoot root, std::string_view keyPath,
                               std::string_view valueName, std::string_view defaultValue)
{
    if (root != RegistryRoot::ClassesRoot || valueName != kExtensionValue ||
        !keyPath.starts_with(kContentTypeKey))
        return std::string(defaultValue);
    std::string extension = MimeTypeExtension(keyPath.substr(kContentTypeKey.size()));
    return extension.empty() ? std::string(defaultValue) : extension;
}

}  // namespace mimedocs
