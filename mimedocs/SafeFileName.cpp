#include "SafeFileName.h"

#include "DisplayText.h"
#include "decoders/TextShape.h"

namespace mimedocs {

namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// The length of the character at the start of UTF-8 `text` when it is a C1 control or a
// bidirectional formatting character, else 0.
std::size_t HiddenCharacterLength(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (StartsWithC1Control(text))
        return 2;
    if (text.size() >= 3 && byte(0) == 0xE2) {
        const unsigned c = byte(1) << 8 | byte(2);
        if (c == 0x808E || c == 0x808F || (c >= 0x80AA && c <= 0x80AE) ||
            (c >= 0x81A6 && c <= 0x81A9))
            return 3;
    }
    return 0;
}

bool IsDotName(std::string_view name) { return name == "." || name == ".."; }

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
    if (IsDotName(name))
        return {};
    return CutFileName(name);
}

std::string SavedFileName(std::string_view fileName)
{
    const std::string safe = SafeFileName(fileName);
    std::string scratch;
    const std::string_view shown = DisplayText(safe, scratch);
    std::string name;
    name.reserve(shown.size());
    for (std::size_t i = 0; i < shown.size();) {
        const std::size_t hidden = HiddenCharacterLength(shown.substr(i));
        if (hidden > 0) {
            i += hidden;
            continue;
        }
        name += shown[i++];
    }
    if (IsDotName(name))
        return {};
    // Text read as windows-1252 grows in UTF-8: the limit is checked again.
    return CutFileName(name);
}

std::string ExtractedFileName(std::string_view fileName, int index)
{
    std::string name = SavedFileName(fileName);
    if (name.empty())
        name = "attachment-" + std::to_string(index + 1);
    return name;
}

}  // namespace mimedocs
