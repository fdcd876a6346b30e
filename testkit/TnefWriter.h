// A small TNEF writer, from Microsoft's description of the format ([MS-OXTNEF] 2.1.3), for
// the fixtures, tests, benchmarks and fuzz seeds: what Outlook puts in a winmail.dat, a
// signature, a key and attributes, attachments described by attAttachRenddata,
// attAttachTitle, attAttachData and a MAPI property list in attAttachment.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

class TnefWriter {
public:
    // Levels and attribute IDs ([MS-OXTNEF] 2.1.3.1, 2.1.3.2).
    static constexpr std::uint8_t kMessage = 1, kAttachment = 2;
    static constexpr std::uint32_t attTnefVersion = 0x00089006, attOemCodepage = 0x00069007,
                                   attMessageClass = 0x00078008, attBody = 0x0002800C,
                                   attMsgProps = 0x00069003, attAttachRenddata = 0x00069002,
                                   attAttachTitle = 0x00018010, attAttachData = 0x0006800F,
                                   attAttachment = 0x00069005;
    // MAPI property tags: the type in the low word, the ID in the high word.
    static constexpr std::uint32_t PR_BODY_A = 0x1000001E, PR_BODY_W = 0x1000001F,
                                   PR_RTF_COMPRESSED = 0x10090102, PR_INTERNET_CPID = 0x3FDE0003,
                                   PR_ATTACH_LONG_FILENAME_A = 0x3707001E,
                                   PR_ATTACH_LONG_FILENAME_W = 0x3707001F,
                                   PR_ATTACH_MIME_TAG_A = 0x370E001E, PR_ATTACH_METHOD = 0x37050003,
                                   PR_ATTACH_DATA_OBJ = 0x3701000D, PR_ATTACH_DATA_BIN = 0x37010102;

    static void U16(std::string& out, std::uint16_t v)
    {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>(v >> 8);
    }
    static void U32(std::string& out, std::uint32_t v)
    {
        U16(out, static_cast<std::uint16_t>(v & 0xFFFF));
        U16(out, static_cast<std::uint16_t>(v >> 16));
    }

    // A MAPI property list ([MS-OXTNEF] 2.1.3.4), property by property.
    class Properties {
    public:
        Properties& Long(std::uint32_t tag, std::uint32_t value)
        {
            Tag(tag);
            U32(bytes_, value);
            return *this;
        }
        // String, binary or object: a count of one, the size, the bytes, padding to four.
        Properties& Variable(std::uint32_t tag, std::string_view value)
        {
            Tag(tag);
            U32(bytes_, 1);
            U32(bytes_, static_cast<std::uint32_t>(value.size()));
            bytes_ += value;
            bytes_.append((4 - value.size() % 4) % 4, '\0');
            return *this;
        }
        // 8-bit text with its terminating zero.
        Properties& String8(std::uint32_t tag, std::string_view text)
        {
            return Variable(tag, std::string(text) + '\0');
        }
        // ASCII text as UTF-16LE with its terminating zero.
        Properties& Unicode(std::uint32_t tag, std::string_view utf16le)
        {
            return Variable(tag, std::string(utf16le) + std::string(2, '\0'));
        }
        std::string Bytes() const
        {
            std::string out;
            U32(out, count_);
            return out + bytes_;
        }

    private:
        void Tag(std::uint32_t tag)
        {
            U16(bytes_, static_cast<std::uint16_t>(tag & 0xFFFF));
            U16(bytes_, static_cast<std::uint16_t>(tag >> 16));
            ++count_;
        }
        std::uint32_t count_ = 0;
        std::string bytes_;
    };

    TnefWriter()
    {
        U32(out_, 0x223E9F78);
        U16(out_, 0x0001);  // the key
        Attribute(kMessage, attTnefVersion, std::string("\x00\x00\x01\x00", 4));
    }

    // One attribute: level, ID, length, data, and the checksum (the sum of the data's bytes).
    TnefWriter& Attribute(std::uint8_t level, std::uint32_t id, std::string_view data)
    {
        out_ += static_cast<char>(level);
        U32(out_, id);
        U32(out_, static_cast<std::uint32_t>(data.size()));
        out_ += data;
        std::uint32_t sum = 0;
        for (const char c : data)
            sum += static_cast<unsigned char>(c);
        U16(out_, static_cast<std::uint16_t>(sum & 0xFFFF));
        return *this;
    }

    TnefWriter& CodePage(std::uint32_t codePage)
    {
        std::string data;
        U32(data, codePage);
        U32(data, 0);
        return Attribute(kMessage, attOemCodepage, data);
    }

    TnefWriter& MessageProperties(const Properties& properties)
    {
        return Attribute(kMessage, attMsgProps, properties.Bytes());
    }

    // A file as Outlook writes one: its rendering, title, data and properties.
    TnefWriter& File(std::string_view title, std::string_view data, const Properties& properties)
    {
        Attribute(kAttachment, attAttachRenddata, std::string(14, '\0'));
        if (!title.empty())
            Attribute(kAttachment, attAttachTitle, std::string(title) + '\0');
        Attribute(kAttachment, attAttachData, data);
        return Attribute(kAttachment, attAttachment, properties.Bytes());
    }

    // An attached message: its own TNEF stream after IID_IMessage, in PR_ATTACH_DATA_OBJ.
    TnefWriter& Message(std::string_view title, const std::string& stream)
    {
        static const std::string kIidMessage(
            "\x07\x03\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);
        Attribute(kAttachment, attAttachRenddata, std::string(14, '\0'));
        Attribute(kAttachment, attAttachTitle, std::string(title) + '\0');
        return Attribute(kAttachment, attAttachment,
                         Properties()
                             .Long(PR_ATTACH_METHOD, 5)
                             .Variable(PR_ATTACH_DATA_OBJ, kIidMessage + stream)
                             .Bytes());
    }

    const std::string& Bytes() const { return out_; }

private:
    std::string out_;
};

// The winmail.dat of the fixtures: two files and a plain body in windows-1252.
inline std::string SampleTnef()
{
    using W = TnefWriter;
    return W()
        .CodePage(1252)
        .Attribute(W::kMessage, W::attMessageClass, std::string("IPM.Microsoft Mail.Note\0", 24))
        .MessageProperties(W::Properties().String8(
            W::PR_BODY_A, "Bonjour,\r\nvoici le rapport et le plan du caf\xE9.\r\n"))
        .File("REPORT~1.PDF", "%PDF-1.4\n% a small report\n%%EOF\n",
              W::Properties()
                  .String8(W::PR_ATTACH_LONG_FILENAME_A, "Quarterly report.pdf")
                  .String8(W::PR_ATTACH_MIME_TAG_A, "application/pdf"))
        .File("PLAN.TXT", "Plan du caf\xE9\r\n", W::Properties())
        .Bytes();
}

}  // namespace testsupport
