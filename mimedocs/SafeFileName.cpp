#include "SafeFileName.h"

#include "DisplayText.h"
#include "classlib/Ascii.h"
#include "decoders/TextShape.h"

namespace mimedocs {

namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// The length of the character at the start of UTF-8 `text` when it could disguise a name
// wherever it stands, else 0: a C1 control, a bidirectional formatting character or mark
// (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069), a line or paragraph separator
// (U+2028, U+2029), or an invisible character that is no joiner (U+200B, U+2060, U+FEFF).
std::size_t HiddenCharacterLength(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (StartsWithC1Control(text) || (text.size() >= 2 && byte(0) == 0xD8 && byte(1) == 0x9C))
        return 2;
    if (text.size() >= 3 && byte(0) == 0xE2) {
        const unsigned c = byte(1) << 8 | byte(2);
        if (c == 0x808B || c == 0x808E || c == 0x808F || (c >= 0x80A8 && c <= 0x80AE) ||
            c == 0x81A0 || (c >= 0x81A6 && c <= 0x81A9))
            return 3;
    }
    if (text.starts_with("\xEF\xBB\xBF"))
        return 3;
    return 0;
}

// Zero-width non-joiner and joiner (U+200C, U+200D): Persian spelling and emoji sequences
// need them inside a name, but at its ends they only hide what the name starts or ends with.
constexpr std::string_view kNonJoiner = "\xE2\x80\x8C", kJoiner = "\xE2\x80\x8D";

void TrimJoiners(std::string& name)
{
    std::string_view rest = name;
    while (rest.starts_with(kNonJoiner) || rest.starts_with(kJoiner))
        rest.remove_prefix(3);
    while (rest.ends_with(kNonJoiner) || rest.ends_with(kJoiner))
        rest.remove_suffix(3);
    name = std::string(rest);
}

// Windows takes these for devices whatever the extension and the case (and blanks before
// the dot): a file so named cannot be opened or copied there.
bool IsWindowsDeviceName(std::string_view name)
{
    std::string_view base = name.substr(0, name.find('.'));
    while (base.ends_with(' '))
        base.remove_suffix(1);
    if (base.size() == 3)
        return SameTextAscii(base, "CON") || SameTextAscii(base, "PRN") ||
               SameTextAscii(base, "AUX") || SameTextAscii(base, "NUL");
    return base.size() == 4 &&
           (SameTextAscii(base.substr(0, 3), "COM") || SameTextAscii(base.substr(0, 3), "LPT")) &&
           base[3] >= '1' && base[3] <= '9';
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
    TrimJoiners(name);
    if (IsDotName(name))
        return {};
    if (IsWindowsDeviceName(name))
        name.insert(0, "_");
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
