#include "HeaderFields.h"

#include <optional>
#include <utility>

#include "HeaderLine.h"
#include "classlib/Errors.h"
#include "dates/MailDate.h"
#include "decoders/HeaderWords.h"

namespace mimedocs {

bool HeaderFieldScan::Take(std::string_view line)
{
    if (field_ != Field::None && IsContinuationLine(line)) {
        text_.append(line);
        folded_ = true;
        return true;
    }
    Finish();

    static constexpr std::pair<Field, std::string_view> kScanned[] = {
        {Field::From, "FROM"},        {Field::To, "TO"},           {Field::Cc, "CC"},
        {Field::ReplyTo, "REPLY-TO"}, {Field::Subject, "SUBJECT"}, {Field::Date, "DATE"}};
    for (const auto& [field, name] : kScanned) {
        if (const auto text = FieldText(line, name)) {
            field_ = field;
            text_.assign(*text);
            // A date is written once, whole: the first line of a folded one may not convert,
            // and its GMTDate would then come before DATE.
            if (field != Field::Date)
                Write(field_, text_);
            return true;
        }
    }
    field_ = Field::None;
    return false;
}

// A folded field is written for its first line and again, from the joined text, once its
// last continuation line is known: writing it again for every continuation line would cost
// time quadratic in the length of the field.
void HeaderFieldScan::Finish()
{
    if (folded_ || field_ == Field::Date)
        Write(field_, text_);
    folded_ = false;
    field_ = Field::None;
}

void HeaderFieldScan::Write(Field field, std::string_view text)
{
    // Interface: see docs/architecture.md, "Names and texts that are part of the interface".
    switch (field) {
    case Field::From:
        sink_.HeaderValues().SetValue("FROM", DecodeHeaderWords(text));
        break;
    case Field::To:
        sink_.HeaderValues().SetValue("TO", DecodeHeaderWords(text));
        break;
    case Field::Cc:
        sink_.HeaderValues().SetValue("CC", DecodeHeaderWords(text));
        break;
    case Field::ReplyTo:
        sink_.HeaderValues().SetValue("REPLY-TO", DecodeHeaderWords(text));
        break;
    case Field::Subject:
        sink_.HeaderValues().SetValue("SUBJECT", DecodeHeaderWords(text));
        break;
    case Field::Date: {
        // A date that cannot be converted keeps only its text as written; the rest of the
        // message is still read.
        std::optional<DateTime> local;
        try {
            local = MailDateOf(text);
        } catch (const EConvertError&) {
            local.reset();
        }
        sink_.SetHeaderDate(local, text);
        break;
    }
    case Field::None:
        break;
    }
}

}  // namespace mimedocs
