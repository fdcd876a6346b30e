#include "HeaderFields.h"

#include "HeaderLine.h"
#include "classlib/Errors.h"
#include "dates/MailDate.h"
#include "decoders/HeaderWords.h"

namespace mimedocs {

bool HeaderFieldScan::Take(std::string_view line)
{
    // RFC 5322 2.2.3: a line that begins with white space continues the field above it.
    if (field_ != Field::None && !line.empty() && (line.front() == ' ' || line.front() == '\t')) {
        text_.append(line);
        folded_ = true;
        return true;
    }
    Finish();

    const std::string_view name = HeaderName(line);
    if (IsHeader(name, "FROM"))
        field_ = Field::From;
    else if (IsHeader(name, "TO"))
        field_ = Field::To;
    else if (IsHeader(name, "SUBJECT"))
        field_ = Field::Subject;
    else if (IsHeader(name, "DATE"))
        field_ = Field::Date;
    else {
        field_ = Field::None;
        return false;
    }
    text_.assign(line.substr(name.size() + 2));
    Write(field_, text_);
    return true;
}

// A folded field is written for its first line and again, from the joined text, once its
// last continuation line is known: writing it again for every continuation line would cost
// time quadratic in the length of the field.
void HeaderFieldScan::Finish()
{
    if (folded_)
        Write(field_, text_);
    folded_ = false;
    field_ = Field::None;
}

void HeaderFieldScan::Write(Field field, std::string_view text)
{
    switch (field) {
    case Field::From:
        header_.SetValue("FROM", DecodeHeaderWords(text));
        break;
    case Field::To:
        header_.SetValue("TO", DecodeHeaderWords(text));
        break;
    case Field::Subject:
        header_.SetValue("SUBJECT", DecodeHeaderWords(text));
        break;
    case Field::Date: {
        // A date that cannot be converted keeps only its text as written; the rest of the
        // message is still read.
        std::string local;
        try {
            local = FormatMailDate(text);
        } catch (const EConvertError&) {
            local.clear();
        }
        header_.SetValue("DATE", local);
        header_.SetValue("GMTDate", text);
        break;
    }
    case Field::None:
        break;
    }
}

}  // namespace mimedocs
