#include "SafeFileName.h"

namespace mimedocs {

namespace {

// An extension longer than this is no real extension; a long name is then cut as a whole.
constexpr std::size_t kMaxKeptExtension = 32;

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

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

}  // namespace

std::string SafeFileName(std::string_view fileName)
{
    // Control characters go first, so that they cannot hide a separator or a "..".
    std::string name;
    name.reserve(fileName.size());
    for (const char c : fileName)
        if (!IsControl(static_cast<unsigned char>(c)))
            name += c;

    const auto separator = name.find_last_of("/\\");
    if (separator != std::string::npos)
        name.erase(0, separator + 1);
    if (name == "." || name == "..")
        return {};
    if (name.size() <= kMaxFileNameBytes)
        return name;

    const std::string_view view = name;
    const auto extensionStart = ExtensionStart(view);
    const auto extension = view.substr(extensionStart);
    const auto stem = CutAtCharacter(view.substr(0, extensionStart),
                                     kMaxFileNameBytes - extension.size());
    return std::string(stem).append(extension);
}

std::string NumberedFileName(std::string_view safeName, int number)
{
    const auto extensionStart = ExtensionStart(safeName);
    const auto extension = safeName.substr(extensionStart);
    const std::string suffix = "-" + std::to_string(number);
    const auto stem = CutAtCharacter(safeName.substr(0, extensionStart),
                                     kMaxFileNameBytes - extension.size() - suffix.size());
    return std::string(stem).append(suffix).append(extension);
}

}  // namespace mimedocs
