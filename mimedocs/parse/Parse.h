// The parser: the lines of one message in; its header values, Body entries and attachments
// out, through a sink (RFC 5322, RFC 2045-2047, RFC 2183).
#pragma once

#include "decoders/Lines.h"
#include "parse/MessageSink.h"

namespace mimedocs {

// The header section runs to the first empty line: its From, To, Subject and Date fields go
// to the header scan, its other lines to the message's own entity, whose body is the rest.
void Parse(Lines lines, MessageSink& sink);

}  // namespace mimedocs
