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
    bool typesMapped = false;
    bool extensionsMapped = false;
    // The table's text, lower-cased in place; the maps' views point into it.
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
// The first line for a type wins, as in the mailcap tools. The text is read once, on the
// first look-up, and each map is made on its own first look-up: a process that shows one
// message mostly asks for one of them, and pays for that one alone.
using Entries = std::unordered_map<std::string_view, std::string_view>;

void Fill(MimeTable& table, Entries MimeTable::*map)
{
    const bool byType = map == &MimeTable::firstExtension;
    const char* p = table.text.data();
    const char* const end = p + table.text.size();
    // The next word before `lineEnd`, as [start, p).
    auto word = [&](const char* lineEnd) {
        while (p != lineEnd && IsTableBlank(*p))
            ++p;
        const char* const start = p;
        while (p != lineEnd && !IsTableBlank(*p))
            ++p;
        return start;
    };
    auto view = [](const char* from, const char* to) {
        return std::string_view(from, static_cast<std::size_t>(to - from));
    };
    while (p != end) {
        const auto* newline =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const char* const next = newline == nullptr ? end : newline;
        const auto* hash =
            static_cast<const char*>(std::memchr(p, '#', static_cast<std::size_t>(next - p)));
        const char* const lineEnd = hash == nullptr ? next : hash;
        const char* const type = word(lineEnd);
        const std::string_view typeName = view(type, p);
        const char* const extension = word(lineEnd);
        if (p != extension) {
            if (byType)
                table.firstExtension.emplace(typeName, view(extension, p));
            else
                for (const char* next = extension; next != p; next = word(lineEnd))
                    table.typeOfExtension.emplace(view(next, p), typeName);
        }
        p = next == end ? end : next + 1;
    }
}

// What `key` (in any case) maps to in one of the table's maps; empty when it is not there.
// Copied while the lock is held, as a reload may follow.
std::string LookUp(Entries MimeTable::*map, std::string_view key)
{
    auto& table = Table();
    const std::lock_guard lock(table.mutex);
    bool& made = map == &MimeTable::firstExtension ? table.typesMapped : table.extensionsMapped;
    if (!made) {
        // The text is read with the first map made.
        if (!table.typesMapped && !table.extensionsMapped) {
            table.text = ReadTable(table.path);
            std::transform(table.text.begin(), table.text.end(), table.text.begin(),
                           [](char c) { return LowerAscii(c); });
        }
        made = true;
        Fill(table, map);
    }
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
    table.typesMapped = false;
    table.extensionsMapped = false;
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
