#include "classlib/FileNames.h"

namespace mimedocs {

namespace {

// An extension longer than this is no real extension; a long name is then cut as a whole.
constexpr std::size_t kMaxKeptExtension = 32;

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Where the extension begins ("." included), or the end of `name` when it has none. A
// leading dot marks a hidden file, not an extension.
std::size_t ExtensionStart(std::string_view name)
{
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || name.size() - dot > kMaxKeptExtension)
        return name.size();
    return dot;
}

// The first `limit` bytes of `text` or fewer, ending before a UTF-8 sequence rather than
// inside one. Bytes that only look like continuation bytes (8-bit text in another
// encoding) are cut where the limit falls.
std::string_view CutAtCharacter(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    std::size_t cut = limit;
    for (int back = 0; back < 3 && cut > 0 && IsContinuation(text[cut]); ++back)
        --cut;
    if (IsContinuation(text[cut]) || static_cast<unsigned char>(text[cut]) < 0xC0)
        cut = limit;
    return text.substr(0, cut);
}

// The stem of `name` cut so that it, `suffix` and the extension fit in `limit` bytes.
std::string WithSuffix(std::string_view name, std::string_view suffix, std::size_t limit)
{
    const auto extensionStart = ExtensionStart(name);
    const auto extension = name.substr(extensionStart);
    const auto stem =
        CutAtCharacter(name.substr(0, extensionStart), limit - extension.size() - suffix.size());
    std::string out(stem);
    out.append(suffix).append(extension);
    return out;
}

}  // namespace

std::string CutFileName(std::string_view name, std::size_t limit)
{
    if (name.size() <= limit)
        return std::string(name);
    return WithSuffix(name, {}, limit);
}

std::string NumberedFileName(std::string_view name, int number)
{
    return WithSuffix(name, "-" + std::to_string(number), kMaxFileNameBytes);
}

}  // namespace mimedocs
