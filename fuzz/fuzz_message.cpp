// Arbitrary bytes as a message file: cut at the first zero byte and split at CR, LF or
// CR LF exactly as a file is loaded, parsed into a TMimeDoc, and every view read back.
// No input may raise an error, crash, or break the link between Attachments and records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "FuzzCheck.h"
#include "MimeDocs.h"

using fuzzcheck::Check;
using fuzzcheck::Touch;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Date lines are converted to local time and formatted: fix the zone and the locale so
    // that a run repeats whatever the machine's own settings are.
    setenv("TZ", "Europe/Paris", 1);
    setenv("LC_ALL", "en_US.UTF-8", 1);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    mimedocs::TMimeDoc doc;
    doc.Source().SetText(std::string(reinterpret_cast<const char*>(data), size));

    for (int i = 0; i < doc.Source().Count(); ++i) {
        const std::string_view line = doc.Source()[i];
        Check(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos,
              "a Source line holds a line end or a zero byte");
    }
    for (const std::string_view entry : doc.Header().Lines())
        Touch(entry);
    for (const std::string_view entry : doc.Body().Lines())
        Touch(entry);

    const mimedocs::TStringList& attachments = doc.Attachments();
    for (int i = 0; i < attachments.Count(); ++i) {
        const mimedocs::TAttachment& record = doc.GetAttachment(i);
        Check(attachments.Objects(i) == &record, "GetAttachment is not the entry's object");
        const std::string name = record.DisplayName();
        Check(attachments[i] == name, "an Attachments entry is not its record's display name");
        Touch(name);
        Touch(record.FileName);
        Touch(record.ContentType);
        Touch(record.Data.Bytes());
    }
    return 0;
}
