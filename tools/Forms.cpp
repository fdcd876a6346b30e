/*
 * Renders a parsed message into an Output, either as lines of text or as one JSON object. Both
 * forms go through header, body and attachments in that order, and pass message text through an
 * escaping helper before it reaches the buffer. Long entries report back through Written() while
 * they are being appended, so the buffer can be flushed in the middle of an entry. The JSON form
 * also collects attachment digests that may be computed on other threads while earlier members are
 * written.
 */
#include "Forms.h"

#include "AttachmentDigest.h"
#include "DisplayText.h"
#include "Json.h"
#include "SafeFileName.h"
#include "classlib/Files.h"

namespace mimedump {

namespace {

void AppendTextEntry(Output& out, std::string_view text, mimedocs::LineEnds lineEnds)
{
    mimedocs::AppendPrintableEntry(out.Buffer(), text, lineEnds, [&out] { out.Written(); });
    out.Written();
}

void AppendJsonText(Output& out, std::string_view text)
{
    // Must outlive the append: the view from DisplayText points into it when the text was not
    // UTF-8.
    std::string scratch;
    AppendJsonString(out.Buffer(), mimedocs::DisplayText(text, scratch), [&out] { out.Written(); });
}

void PrintJsonList(const mimedocs::StringList& list, Output& out)
{
    out.Append("[");
    bool first = true;
    list.ForEachEntry([&](std::string_view entry) {
        if (!first)
            out.Append(", ");
        first = false;
        AppendJsonText(out, entry);
    });
    out.Append("]");
}

}  // namespace

void Output::Flush()
{
    if (fd_ == kKept)
        return;
    try {
        mimedocs::WriteAll(fd_, buffer_);
    } catch (...) {
        // The buffer keeps its text after a failure, and part of it may already be written, so
        // callers check Broken() before showing more.
        broken_ = true;
        throw;
    }
    buffer_.clear();
}

void AppendTextField(Output& out, std::string_view text)
{
    AppendTextEntry(out, text, mimedocs::LineEnds::Pictured);
}

void PrintText(const mimedocs::TMimeDoc& doc, Output& out)
{
    for (const std::string_view entry : doc.Header().Lines()) {
        AppendTextField(out, entry);
        out.Append("\n");
    }
    out.Append("\n");
    for (const std::string_view entry : doc.Body().Lines()) {
        // Line ends inside a body entry stay line breaks, unlike in header entries, which each
        // keep to one line.
        AppendTextEntry(out, entry, mimedocs::LineEnds::AsLF);
        out.Append("\n");
    }
    out.Append("\n");
    for (int i = 0; i < doc.Attachments().Count(); ++i) {
        const mimedocs::TAttachment& attachment = doc.GetAttachment(i);
        // A tab in the name becomes a picture, so the row keeps its three columns.
        AppendTextField(out, attachment.DisplayName());
        out.Append("\t");
        AppendTextField(out, attachment.ContentType);
        out.Append("\t");
        out.Append(std::to_string(attachment.Data.Size()));
        out.Append("\n");
    }
}

void PrintJson(const mimedocs::TMimeDoc& doc, Output& out, const std::string* file,
               const MessageName* message)
{
    out.Append("{");
    if (file != nullptr) {
        out.Append("\"file\": ");
        AppendJsonText(out, *file);
        out.Append(", ");
    }
    if (message != nullptr) {
        out.Append("\"message\": ");
        // A number goes out unquoted, so its text must already be valid JSON.
        if (message->isNumber)
            out.Append(message->text);
        else
            AppendJsonText(out, message->text);
        out.Append(", ");
    }
    // Made before the header is written, so that hashing overlaps that output.
    DigestsAhead digests(doc);
    out.Append("\"header\": ");
    PrintJsonList(doc.Header(), out);
    out.Append(", \"body\": ");
    PrintJsonList(doc.Body(), out);
    out.Append(", \"attachments\": [");
    for (int i = 0; i < doc.Attachments().Count(); ++i) {
        const mimedocs::TAttachment& attachment = doc.GetAttachment(i);
        if (i > 0)
            out.Append(", ");
        out.Append("{\"name\": ");
        AppendJsonText(out, attachment.DisplayName());
        out.Append(", \"file_name\": ");
        AppendJsonText(out, attachment.FileName);
        out.Append(", \"saved_name\": ");
        AppendJsonText(out, mimedocs::ExtractedFileName(attachment.FileName, i));
        out.Append(", \"content_type\": ");
        AppendJsonText(out, attachment.ContentType);
        // Waits if this digest is still being taken; small attachments are hashed here.
        const AttachmentDigest digest = digests.Take(i);
        out.Append(", \"size\": ");
        out.Append(std::to_string(digest.size));
        out.Append(", \"sha256\": \"");
        out.Append(digest.sha256);
        out.Append("\"}");
    }
    out.Append("]}\n");
}

}  // namespace mimedump
