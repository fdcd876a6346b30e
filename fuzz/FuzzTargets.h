// The bodies of the fuzz targets, shared with the tests that replay the inputs kept under
// fuzz/regressions/. Each takes one input and returns nullptr when it behaved, or what
// went wrong; an exception that escapes is a finding too.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "MimeDocs.h"
#include "SafeFileName.h"
#include "classlib/Errors.h"
#include "dates/MailDate.h"
#include "decoders/HeaderWords.h"

namespace fuzztargets {

// Every byte of a result is read, so that AddressSanitizer checks it; the sum goes where
// the optimizer cannot drop it.
inline volatile unsigned char sink = 0;

inline void Touch(std::string_view bytes)
{
    unsigned char sum = 0;
    for (const char c : bytes)
        sum = static_cast<unsigned char>(sum * 31 + static_cast<unsigned char>(c));
    sink = sum;
}

// Date lines are converted to local time and formatted in the user's locale: fixed here so
// that a run repeats whatever the machine's own settings are.
inline void FixZoneAndLocale()
{
    setenv("TZ", "Europe/Paris", 1);
    setenv("LC_ALL", "en_US.UTF-8", 1);
    tzset();
}

// What a name from a message may become on disk: one harmless path component, or nothing.
inline const char* CheckSafeName(std::string_view fileName)
{
    const std::string safe = mimedocs::SafeFileName(fileName);
    if (safe.size() > mimedocs::kMaxFileNameBytes)
        return "a safe file name is too long";
    if (safe == "." || safe == "..")
        return "a safe file name is . or ..";
    for (const char c : safe)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return "a safe file name holds a separator or a control character";
    if (!safe.empty() && mimedocs::NumberedFileName(safe, 100000).size() > mimedocs::kMaxFileNameBytes)
        return "a numbered file name is too long";
    return nullptr;
}

// Bytes as a message file: cut at the first zero byte and split at CR, LF or CR LF exactly
// as a file is loaded, parsed, and every view read back.
inline const char* Message(std::string_view bytes)
{
    mimedocs::TMimeDoc doc;
    doc.Source().SetText(std::string(bytes));

    for (const std::string_view line : doc.Source().Lines())
        if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
            return "a Source line holds a line end or a zero byte";
    for (const std::string_view entry : doc.Header().Lines())
        Touch(entry);
    for (const std::string_view entry : doc.Body().Lines())
        Touch(entry);

    const mimedocs::TStringList& attachments = doc.Attachments();
    for (int i = 0; i < attachments.Count(); ++i) {
        const mimedocs::TAttachment& record = doc.GetAttachment(i);
        if (attachments.Objects(i) != &record)
            return "GetAttachment is not the entry's object";
        const std::string name = record.DisplayName();
        if (attachments[i] != name)
            return "an Attachments entry is not its record's display name";
        Touch(name);
        Touch(record.FileName);
        if (const char* fault = CheckSafeName(record.FileName))
            return fault;
        Touch(record.ContentType);
        Touch(record.Data.Bytes());
    }
    return nullptr;
}

// The text of a From, To or Subject field through the RFC 2047 word decoder, and through
// the UTF-7 decoder on its own.
inline const char* HeaderWords(std::string_view text)
{
    const std::string decoded = mimedocs::DecodeHeaderWords(text);
    Touch(decoded);
    if (text.find("=?") == std::string_view::npos && decoded != text)
        return "a text without \"=?\" did not come back unchanged";
    Touch(mimedocs::DecodeUTF7(text));
    return nullptr;
}

// The text of a Date field. One that gives no valid date and time fails with
// EConvertError, the expected outcome; any other error is a finding.
inline const char* MailDate(std::string_view text)
{
    try {
        const std::string formatted = mimedocs::FormatMailDate(text);
        if (formatted.empty() != text.empty())
            return "a date text gave an empty result, or an empty text a date";
        Touch(formatted);
    } catch (const mimedocs::EConvertError&) {
    }
    return nullptr;
}

}  // namespace fuzztargets
