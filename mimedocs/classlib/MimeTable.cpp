#include "classlib/MimeTable.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>

#include "classlib/Ascii.h"
#include "classlib/Files.h"

namespace mimedocs {

namespace {

constexpr std::string_view kContentTypeKey = "\\MIME\\Database\\Content Type\\";
constexpr std::string_view kExtensionValue = "Extension";

// Threads parsing messages at once share the table: it is read, and looked up, under its lock.
struct MimeTable {
    std::mutex mutex;
    std::string path = "/etc/mime.types";
    bool loaded = false;
    // The table's text, its types lower-cased in place; the map's views point into it.
    std::string text;
    // Content type -> its first extension; types listed without one are absent.
    std::unordered_map<std::string_view, std::string_view> firstExtension;
    // Extension -> the first type that lists it.
    std::unordered_map<std::string_view, std::string_view> typeOfExtension;
};

MimeTable& Table()
{
    static MimeTable table;
    return table;
}

// The whole file, or what could be read of it: a table that cannot be read lists nothing.
std::string ReadTable(const std::string& path)
{
    std::string text;
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!file.IsOpen() || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return text;
    std::size_t used = 0;
    for (;;) {
        if (used == text.size())
            text.resize(
                std::max<std::size_t>(text.size() * 2, static_cast<std::size_t>(st.st_size) + 1));
        const ssize_t n = ReadSome(file.Get(), text.data() + used, text.size() - used);
        if (n <= 0)
            break;
        used += static_cast<std::size_t>(n);
    }
    text.resize(used);
    return text;
}

bool IsTableBlank(char c) { return IsBlank(c) || c == '\r' || c == '\v' || c == '\f'; }

// mime.types(5): a type, then its extensions, separated by blanks; "#" starts a comment.
// The first line for a type wins, as in the mailcap tools. Read once, on the first look-up,
// and kept as one text with views into it: a process that shows one message pays little.
void Load(MimeTable& table)
{
    table.loaded = true;
    table.firstExtension.clear();
    table.typeOfExtension.clear();
    table.text = ReadTable(table.path);
    char* p = table.text.data();
    char* const end = p + table.text.size();
    // The next word before `lineEnd`, as [start, p).
    auto word = [&](char* lineEnd) {
        while (p != lineEnd && IsTableBlank(*p))
            ++p;
        char* const start = p;
        while (p != lineEnd && !IsTableBlank(*p))
            ++p;
        return start;
    };
    while (p != end) {
        auto* newline = static_cast<char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        char* const next = newline == nullptr ? end : newline;
        auto* hash = static_cast<char*>(std::memchr(p, '#', static_cast<std::size_t>(next - p)));
        char* const lineEnd = hash == nullptr ? next : hash;
        char* const type = word(lineEnd);
        char* const typeEnd = p;
        char* const extension = word(lineEnd);
        if (p != extension) {
            std::transform(type, typeEnd, type, [](char c) { return LowerAscii(c); });
            const std::string_view typeName(type, static_cast<std::size_t>(typeEnd - type));
            table.firstExtension.emplace(
                typeName, std::string_view(extension, static_cast<std::size_t>(p - extension)));
            for (char* next = extension; next != p; next = word(lineEnd)) {
                std::transform(next, p, next, [](char c) { return LowerAscii(c); });
                table.typeOfExtension.emplace(
                    std::string_view(next, static_cast<std::size_t>(p - next)), typeName);
            }
        }
        p = next == end ? end : next + 1;
    }
}

// What `key` (in any case) maps to in one of the table's maps, read on the first look-up;
// empty when it is not there. Copied while the lock is held, as a reload may follow.
std::string LookUp(std::unordered_map<std::string_view, std::string_view> MimeTable::*map,
                   std::string_view key)
{
    auto& table = Table();
    const std::lock_guard lock(table.mutex);
    if (!table.loaded)
        Load(table);
    const auto& entries = table.*map;
    const auto it = entries.find(LowerAscii(key));
    return it == entries.end() ? std::string() : std::string(it->second);
}

}  // namespace

void SetMimeTypesPath(std::string path)
{
    auto& table = Table();
    const std::lock_guard lock(table.mutex);
    table.path = std::move(path);
    table.loaded = false;
    table.firstExtension.clear();
    table.typeOfExtension.clear();
    table.text.clear();
}

std::string MimeTypeExtension(std::string_view contentType)
{
    std::string extension = LookUp(&MimeTable::firstExtension, contentType);
    return extension.empty() ? extension : "." + extension;
}

std::string MimeTypeOfExtension(std::string_view extension)
{
    return LookUp(&MimeTable::typeOfExtension, extension);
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
