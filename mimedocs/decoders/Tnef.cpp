// A TNEF stream ([MS-OXTNEF] 2.1.3): a signature, a key, then attributes of a level (the
// message or the attachment being described), an ID, a length, the data and a checksum.
// Attachments begin at attAttachRenddata; their names, MIME tags and embedded messages are
// MAPI properties in attAttachment ([MS-OXTNEF] 2.1.3.4), the plain body is PR_BODY in
// attMsgProps. Integers are little-endian.
#include "Tnef.h"

#include <cstring>

#include "Charset.h"

namespace mimedocs {

namespace {

// Turns a TNEF stream into a plain body and a flat list of files with names and MIME types. Read
// walks the attributes once through a Cursor and only gathers raw views into the stream, since the
// code page that the 8-bit texts need may come after them. Once the walk is over, the code page
// label is chosen, the texts are decoded and the files are built. MAPI property lists inside
// attributes go through ReadProperties, which hands values to a callback. An embedded message is
// read by a nested call of Read, and its files join those of the outer message.
constexpr std::uint32_t kSignature = 0x223E9F78;

// Attribute IDs, the type in the high word.
constexpr std::uint32_t attBody = 0x0002800C;
constexpr std::uint32_t attAttachData = 0x0006800F;
constexpr std::uint32_t attAttachTitle = 0x00018010;
constexpr std::uint32_t attAttachRenddata = 0x00069002;
constexpr std::uint32_t attMsgProps = 0x00069003;
constexpr std::uint32_t attAttachment = 0x00069005;
constexpr std::uint32_t attOemCodepage = 0x00069007;
constexpr std::uint8_t kLevelAttachment = 2;

// MAPI property IDs and types.
constexpr std::uint16_t PR_BODY = 0x1000;
constexpr std::uint16_t PR_ATTACH_DATA_OBJ = 0x3701;
constexpr std::uint16_t PR_ATTACH_LONG_FILENAME = 0x3707;
constexpr std::uint16_t PR_ATTACH_MIME_TAG = 0x370E;
constexpr std::uint16_t PR_INTERNET_CPID = 0x3FDE;
// A flag on top of the property type: 0x101E is a multi-valued 0x001E (PT_STRING8).
constexpr std::uint16_t kMultiValued = 0x1000;
constexpr std::uint16_t PT_LONG = 0x0003;
constexpr std::uint16_t PT_OBJECT = 0x000D;
constexpr std::uint16_t PT_STRING8 = 0x001E;
constexpr std::uint16_t PT_UNICODE = 0x001F;
constexpr std::uint16_t PT_BINARY = 0x0102;
constexpr std::size_t kIidSize = 16;

// Reads forward; a read past the end fails and leaves the cursor failed.
class Cursor {
public:
    explicit Cursor(std::string_view bytes) : rest_(bytes) {}

    bool Empty() const { return rest_.empty(); }
    std::size_t Left() const { return rest_.size(); }

    bool Take(std::size_t n, std::string_view& out)
    {
        // Tested before anything changes, so a failed Take consumes nothing and leaves `out` as it
        // was. A shorter read could still succeed afterwards, so callers must stop at the first
        // false.
        if (n > rest_.size())
            return false;
        out = rest_.substr(0, n);
        rest_.remove_prefix(n);
        return true;
    }
    bool Skip(std::size_t n)
    {
        std::string_view ignored;
        return Take(n, ignored);
    }
    template <typename T>
    bool Read(T& value)
    {
        std::string_view bytes;
        if (!Take(sizeof(T), bytes))
            return false;
        // Built byte by byte, lowest first, so neither the host's byte order nor alignment
        // matters: 78 9F 3E 22 gives 0x223E9F78.
        value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            value |=
                static_cast<T>(static_cast<T>(static_cast<unsigned char>(bytes[i])) << (8 * i));
        return true;
    }

private:
    std::string_view rest_;
};

// A value of the properties read: the first value of a property, raw.
struct Property {
    std::uint16_t type = 0;
    // A view into the stream being read, so it must not outlive those bytes.
    std::string_view value;
    bool present = false;
};

// Bytes that one value of a fixed-size type takes in the list, padding included. 0 means the type
// is not a known fixed one; ReadProperties then accepts it only if IsVariable does.
std::size_t FixedSize(std::uint16_t type)
{
    switch (type) {
    case 0x0001:  // PT_NULL
    case 0x0002:  // PT_I2, padded
    case PT_LONG:
    case 0x0004:  // PT_R4
    case 0x000A:  // PT_ERROR
    case 0x000B:  // PT_BOOLEAN, padded
        return 4;
    case 0x0005:  // PT_DOUBLE
    case 0x0006:  // PT_CURRENCY
    case 0x0007:  // PT_APPTIME
    case 0x0014:  // PT_I8
    case 0x0040:  // PT_SYSTIME
        return 8;
    case 0x0048:  // PT_CLSID
        return 16;
    default:
        return 0;
    }
}

// Types whose values are each preceded by their own byte length, and whose values are counted even
// when there is just one.
bool IsVariable(std::uint16_t type)
{
    return type == PT_STRING8 || type == PT_UNICODE || type == PT_BINARY || type == PT_OBJECT;
}

// Bytes that bring `size` up to a multiple of four: 5 gives 3, 8 gives 0. The outer remainder
// turns the 4 of an exact multiple into 0.
std::size_t Padding(std::size_t size) { return (4 - size % 4) % 4; }

// Calls `keep(id, property)` for each property of a MAPI property list; false when the
// list is malformed.
template <typename Keep>
bool ReadProperties(std::string_view bytes, Keep keep)
{
    Cursor in(bytes);
    std::uint32_t count = 0;
    if (!in.Read(count))
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint16_t type = 0, id = 0;
        if (!in.Read(type) || !in.Read(id))
            return false;
        if (id >= 0x8000) {
            // A named property: a GUID, then a number or a name.
            std::uint32_t kind = 0, value = 0;
            if (!in.Skip(16) || !in.Read(kind) || !in.Read(value))
                return false;
            // For kind 1 `value` is the byte length of a name, which follows with its padding; for
            // kind 0 it is the number itself and nothing follows. The name is stepped over only to
            // reach the property's value.
            if (kind == 1 && !in.Skip(value + Padding(value)))
                return false;
            if (kind > 1)
                return false;
        }
        const bool multi = (type & kMultiValued) != 0;
        const std::uint16_t base = type & ~kMultiValued;
        const std::size_t fixed = FixedSize(base);
        // Without a known size the start of the next property cannot be found, so an unknown type
        // fails the whole list.
        if (fixed == 0 && !IsVariable(base))
            return false;
        // A single value of a fixed-size type has no count in front of it; multi-valued and
        // variable-length ones do.
        std::uint32_t values = 1;
        if ((multi || IsVariable(base)) && !in.Read(values))
            return false;
        // Every value takes four bytes at least, so a count cannot run past the data.
        if (values > in.Left() / 4)
            return false;
        for (std::uint32_t v = 0; v < values; ++v) {
            std::string_view value;
            if (fixed != 0) {
                if (!in.Take(fixed, value))
                    return false;
            } else {
                std::uint32_t size = 0;
                if (!in.Read(size) || !in.Take(size, value))
                    return false;
                // The padding of the last value may be left off.
                in.Skip(std::min<std::size_t>(Padding(size), in.Left()));
            }
            // Values after the first, and those of multi-valued properties, are read only to get
            // past them. If an id occurs twice, `keep` is called twice, and the callbacks in Read
            // let the later one win.
            if (v == 0 && !multi)
                keep(id, Property{base, value, true});
        }
    }
    return true;
}

// Takes the first four bytes and ignores the rest; missing bytes count as zero. E4 04 00 00 gives
// 1252.
std::uint32_t LittleEndian32(std::string_view bytes)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4 && i < bytes.size(); ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return value;
}

// 8-bit text of the stream's code page, up to its terminating zero.
std::string Text8(std::string_view bytes, std::string_view label)
{
    // With no zero, `find` gives npos and the whole of `bytes` is taken.
    const auto zero = bytes.find('\0');
    return DecodeCharset(bytes.substr(0, zero), label);
}

// UTF-16LE text up to its terminating zero.
std::string Text16(std::string_view bytes)
{
    // Steps by whole 16-bit units, so two zero bytes that belong to different units do not end the
    // text: 41 00 00 4E is two characters. An odd byte left at the end is dropped.
    std::size_t end = 0;
    while (end + 1 < bytes.size() && (bytes[end] != '\0' || bytes[end + 1] != '\0'))
        end += 2;
    return DecodeCharset(bytes.substr(0, end), "utf-16le");
}

// Empty for an absent property or one that is not text, which makes Read fall back to the
// attachment's title for a name.
std::string PropertyText(const Property& property, std::string_view label)
{
    if (!property.present)
        return {};
    if (property.type == PT_UNICODE)
        return Text16(property.value);
    if (property.type == PT_STRING8)
        return Text8(property.value, label);
    return {};
}

struct Attachment {
    std::string_view title;
    std::string_view data;
    // Kept apart from `data` so that an attAttachData of length zero still gives an (empty) file.
    bool hasData = false;
    Property longName, mimeTag, dataObject;
};

// `depth` is 0 for the outer stream and 1 for an embedded message. A wrong signature, a truncated
// attribute or a malformed property list gives nullopt for this whole stream, not a partial
// result.
std::optional<TnefContent> Read(std::string_view stream, int depth)
{
    Cursor in(stream);
    std::uint32_t signature = 0;
    std::uint16_t key = 0;
    if (!in.Read(signature) || signature != kSignature || !in.Read(key))
        return std::nullopt;

    std::vector<Attachment> attachments;
    std::string_view legacyBody;
    Property body;
    std::uint32_t oemCodePage = 0, internetCodePage = 0;
    while (!in.Empty()) {
        std::uint8_t level = 0;
        std::uint32_t id = 0, length = 0;
        std::uint16_t checksum = 0;
        std::string_view data;
        if (!in.Read(level) || !in.Read(id) || !in.Read(length) || !in.Take(length, data) ||
            !in.Read(checksum))
            return std::nullopt;
        // An attachment's attributes before any attAttachRenddata describe a first one.
        const bool describesAttachment = level == kLevelAttachment || id == attAttachTitle ||
                                         id == attAttachData || id == attAttachment;
        // Guarantees that `attachments` is not empty in the cases below that call back(): the
        // three IDs they handle all set describesAttachment.
        if (id == attAttachRenddata || (describesAttachment && attachments.empty()))
            attachments.emplace_back();
        switch (id) {
        case attOemCodepage:
            oemCodePage = LittleEndian32(data);
            break;
        case attBody:
            legacyBody = data;
            break;
        case attMsgProps:
            if (!ReadProperties(data, [&](std::uint16_t property, const Property& value) {
                    if (property == PR_BODY)
                        body = value;
                    else if (property == PR_INTERNET_CPID && value.type == PT_LONG)
                        internetCodePage = LittleEndian32(value.value);
                }))
                return std::nullopt;
            break;
        case attAttachTitle:
            attachments.back().title = data;
            break;
        case attAttachData:
            attachments.back().data = data;
            attachments.back().hasData = true;
            break;
        case attAttachment: {
            Attachment& attachment = attachments.back();
            if (!ReadProperties(data, [&](std::uint16_t property, const Property& value) {
                    if (property == PR_ATTACH_LONG_FILENAME)
                        attachment.longName = value;
                    else if (property == PR_ATTACH_MIME_TAG)
                        attachment.mimeTag = value;
                    else if (property == PR_ATTACH_DATA_OBJ)
                        attachment.dataObject = value;
                }))
                return std::nullopt;
            break;
        }
        default:
            break;
        }
    }

    // Chosen only now because either code page may stand anywhere in the stream. The OEM one wins;
    // with neither, the label is empty.
    const std::string label = CodePageLabel(oemCodePage != 0 ? oemCodePage : internetCodePage);
    TnefContent content;
    for (const Attachment& attachment : attachments) {
        const Property& object = attachment.dataObject;
        // Where attAttachData was also given, the object is passed over and that data becomes the
        // file.
        if (object.present && object.type == PT_OBJECT && !attachment.hasData) {
            // An embedded message: an interface ID, then a TNEF stream of its own.
            if (depth > 0 || object.value.size() < kIidSize)
                continue;
            // Only files are taken over, with names already decoded by the inner stream's own code
            // page; the inner body is dropped. An embedded stream that cannot be read costs its
            // own files, not the outer result. The test of `depth` above stops the recursion after
            // one level, and the size test keeps substr from throwing.
            if (auto inner = Read(object.value.substr(kIidSize), depth + 1))
                for (TnefFile& file : inner->files)
                    content.files.push_back(std::move(file));
            continue;
        }
        TnefFile file;
        // attAttachData comes before a binary PR_ATTACH_DATA_OBJ. An attachment with neither is
        // left out, even if it has a name.
        if (attachment.hasData)
            file.data = attachment.data;
        else if (object.present && object.type == PT_BINARY)
            file.data = object.value;
        else
            continue;
        file.name = PropertyText(attachment.longName, label);
        if (file.name.empty())
            file.name = Text8(attachment.title, label);
        file.mimeType = PropertyText(attachment.mimeTag, label);
        content.files.push_back(std::move(file));
    }
    // PR_BODY comes before attBody, even when its text is empty; attBody serves only if PR_BODY is
    // absent or not of a text type.
    if (body.present && (body.type == PT_STRING8 || body.type == PT_UNICODE))
        content.body = PropertyText(body, label);
    else if (!legacyBody.empty())
        content.body = Text8(legacyBody, label);
    return content;
}

}  // namespace

std::optional<TnefContent> ReadTnef(std::string_view stream) { return Read(stream, 0); }

std::string CodePageLabel(std::uint32_t codePage)
{
    struct Named {
        std::uint32_t codePage;
        const char* label;
    };
    // Code pages whose label cannot be worked out from the number; the ranges below handle the
    // regular ones.
    static constexpr Named kNamed[] = {
        {874, "windows-874"},   {932, "shift_jis"},     {936, "gbk"},       {949, "euc-kr"},
        {950, "big5"},          {1200, "utf-16le"},     {1201, "utf-16be"}, {10000, "macintosh"},
        {20127, "us-ascii"},    {20866, "koi8-r"},      {21866, "koi8-u"},  {50220, "iso-2022-jp"},
        {50221, "iso-2022-jp"}, {50222, "iso-2022-jp"}, {51932, "euc-jp"},  {51949, "euc-kr"},
        {54936, "gb18030"},     {65001, "utf-8"},
    };
    if (codePage == 0)
        return {};
    for (const Named& named : kNamed)
        if (named.codePage == codePage)
            return named.label;
    if (codePage >= 1250 && codePage <= 1258)
        return "windows-" + std::to_string(codePage);
    // The part number is the distance from 28590: 28591 gives iso-8859-1, 28605 gives iso-8859-15.
    if (codePage >= 28591 && codePage <= 28606)
        return "iso-8859-" + std::to_string(codePage - 28590);
    // Other numbers still get a label, 437 giving "cp437", with no check here that such a charset
    // exists.
    return "cp" + std::to_string(codePage);
}

}  // namespace mimedocs
