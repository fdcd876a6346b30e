// The header-field scan: From, To, Cc, Reply-To, Subject and Date lines of the message's own
// header section become the decoded values of Header, in the order they first appear.
#pragma once

#include <string>
#include <string_view>

#include "parse/MessageSink.h"

namespace mimedocs {

class HeaderFieldScan {
public:
    explicit HeaderFieldScan(MessageSink& sink) : sink_(sink) {}

    // Offers one header-section line; true when the line belongs to a recognised field
    // (its first line or a folded continuation of it) and goes nowhere else.
    bool Take(std::string_view line);
    // The header section has ended.
    void Finish();

private:
    enum class Field { None, From, To, Cc, ReplyTo, Subject, Date };

    void Write(Field field, std::string_view text);

    MessageSink& sink_;
    Field field_ = Field::None;
    std::string text_;
    bool folded_ = false;
};

}  // namespace mimedocs
