// Arbitrary bytes as the text of a Date field. A text that gives no valid date and time
// fails with EConvertError, the expected outcome; any other error, or an empty result for
// a non-empty text, is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "classlib/Errors.h"
#include "dates/MailDate.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A zone with daylight saving and a fixed locale, so that a run repeats whatever the
    // machine's own settings are.
    setenv("TZ", "Europe/Paris", 1);
    setenv("LC_ALL", "en_US.UTF-8", 1);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const std::string formatted = mimedocs::FormatMailDate(text);
        fuzzcheck::Check(formatted.empty() == text.empty(),
                         "a date text gave an empty result, or an empty text a date");
        fuzzcheck::Touch(formatted);
    } catch (const mimedocs::EConvertError&) {
    }
    return 0;
}
