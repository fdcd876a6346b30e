// The bodies of the fuzz targets for what is read inside a part: an HTML part laid out as
// text, and the files of a TNEF stream. Shared with the test that replays the inputs kept
// under fuzz/regressions/html_text/ and fuzz/regressions/tnef/.
#pragma once

#include <string>
#include <string_view>

#include "decoders/HtmlText.h"
#include "decoders/TextShape.h"
#include "decoders/Tnef.h"
#include "Touch.h"

namespace fuzztargets {

// The first line is the Content-Type charset label, the rest the part's bytes: converted,
// prescanned and rendered, and the lines held to the layout's own rules.
inline const char* HtmlText(std::string_view input)
{
    const auto lineEnd = input.find('\n');
    const std::string_view label =
        lineEnd == std::string_view::npos ? std::string_view() : input.substr(0, lineEnd);
    const std::string_view bytes =
        lineEnd == std::string_view::npos ? input : input.substr(lineEnd + 1);
    Touch(mimedocs::PrescanHtmlCharset(bytes));
    std::string scratch;
    const std::string_view utf8 = mimedocs::HtmlToUtf8(bytes, label, scratch);
    if (!mimedocs::IsUtf8(utf8))
        return "the text given to the parser is not UTF-8";
    const std::string text = mimedocs::RenderHtmlText(utf8);
    Touch(text);
    if (!mimedocs::IsUtf8(text))
        return "the rendered text is not UTF-8";
    if (!text.empty() && text.back() != '\n')
        return "the rendered text does not end with a line end";
    if (text.starts_with('\n'))
        return "the rendered text begins with an empty line";
    if (text.find("\n\n\n") != std::string::npos)
        return "the rendered text has two empty lines in a row";
    if (text.ends_with("\n\n"))
        return "the rendered text ends with an empty line";
    if (text.find('\0') != std::string::npos)
        return "the rendered text holds a zero byte";
    return nullptr;
}

// A TNEF stream: whatever it gives lies inside it.
inline const char* Tnef(std::string_view stream)
{
    const auto content = mimedocs::ReadTnef(stream);
    if (!content)
        return nullptr;
    for (const mimedocs::TnefFile& file : content->files) {
        if (file.data.data() != nullptr && !file.data.empty() &&
            (file.data.data() < stream.data() ||
             file.data.data() + file.data.size() > stream.data() + stream.size()))
            return "a file's bytes lie outside the stream";
        Touch(file.data);
        Touch(file.name);
        Touch(file.mimeType);
    }
    if (content->body)
        Touch(*content->body);
    return nullptr;
}

}  // namespace fuzztargets
