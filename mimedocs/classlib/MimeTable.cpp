#include "classlib/MimeTable.h"

#include <fstream>
#include <sstream>
#include <unordered_map>

namespace mimedocs {

namespace {

constexpr std::string_view kContentTypeKey = "\\MIME\\Database\\Content Type\\";
constexpr std::string_view kExtensionValue = "Extension";

struct MimeTable {
    std::string path = "/etc/mime.types";
    bool loaded = false;
    // Content type -> its first extension; types listed without one are absent.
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
        table.firstExtension.emplace(std::move(type), std::move(extension));
    }
}

}  // namespace

void SetMimeTypesPath(std::string path)
{
    auto& table = Table();
    table.path = std::move(path);
    table.loaded = false;
    table.firstExtension.clear();
}

std::string ReadRegistryString(RegistryRoot root, std::string_view keyPath,
                               std::string_view valueName, std::string_view defaultValue)
{
    if (root != RegistryRoot::ClassesRoot || valueName != kExtensionValue ||
        !keyPath.starts_with(kContentTypeKey))
        return std::string(defaultValue);
    auto& table = Table();
    if (!table.loaded)
        Load(table);
    const auto it = table.firstExtension.find(std::string(keyPath.substr(kContentTypeKey.size())));
    if (it == table.firstExtension.end())
        return std::string(defaultValue);
    return "." + it->second;
}

}  // namespace mimedocs
