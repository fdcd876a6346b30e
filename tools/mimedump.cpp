// mimedump: shows what the message document makes of a mail message file, as text or as
// JSON, or writes its attachments into a directory.

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "DisplayText.h"
#include "Extract.h"
#include "Json.h"
#include "MimeDocs.h"
#include "SafeFileName.h"
#include "Sha256.h"
#include "classlib/Files.h"

namespace {

constexpr std::string_view kUsage =
    "usage: mimedump [--json] FILE | mimedump --extract DIR FILE | mimedump --help\n";

constexpr std::string_view kHelp =
    "Shows a mail message file as the message viewer decodes it.\n"
    "\n"
    "  mimedump FILE                header values, an empty line, body text, an empty\n"
    "                               line, then one line per attachment: display name,\n"
    "                               content type and size in bytes, tab-separated\n"
    "  mimedump --json FILE         the same as one JSON object, with the file name,\n"
    "                               saved name and SHA-256 digest of each attachment\n"
    "  mimedump --extract DIR FILE  writes each attachment's decoded bytes into DIR\n"
    "                               under its saved name, never replacing a file there\n"
    "\n"
    "Text that is not valid UTF-8 is read as windows-1252.\n"
    "Exit status: 0 on success, 1 on an error, 2 on bad usage.\n";

// Standard output, written in large blocks; a failed write raises EWriteError.
class Output {
public:
    void Append(std::string_view text)
    {
        buffer_.append(text);
        if (buffer_.size() >= kFlushSize)
            Flush();
    }
    // For writers that fill the buffer themselves; call Written() afterwards.
    std::string& Buffer() { return buffer_; }
    void Written()
    {
        if (buffer_.size() >= kFlushSize)
            Flush();
    }
    void Flush()
    {
        mimedocs::WriteAll(STDOUT_FILENO, buffer_);
        buffer_.clear();
    }

private:
    static constexpr std::size_t kFlushSize = 1 << 20;
    std::string buffer_;
};

// An entry in the text form: line ends inside it are LF, like the ones between entries.
void AppendDisplayEntry(Output& out, std::string_view text)
{
    mimedocs::AppendDisplayEntry(out.Buffer(), text);
    out.Written();
}

void AppendJsonText(Output& out, std::string_view text)
{
    std::string scratch;
    mimedump::AppendJsonString(out.Buffer(), mimedocs::DisplayText(text, scratch));
    out.Written();
}

void PrintText(const mimedocs::TMimeDoc& doc, Output& out)
{
    for (const std::string_view entry : doc.Header().Lines()) {
        AppendDisplayEntry(out, entry);
        out.Append("\n");
    }
    out.Append("\n");
    for (const std::string_view entry : doc.Body().Lines()) {
        AppendDisplayEntry(out, entry);
        out.Append("\n");
    }
    out.Append("\n");
    for (int i = 0; i < doc.Attachments().Count(); ++i) {
        const mimedocs::TAttachment& attachment = doc.GetAttachment(i);
        AppendDisplayEntry(out, attachment.DisplayName());
        out.Append("\t");
        AppendDisplayEntry(out, attachment.ContentType);
        out.Append("\t");
        out.Append(std::to_string(attachment.Data.Size()));
        out.Append("\n");
    }
}

void PrintJsonList(const mimedocs::StringList& list, Output& out)
{
    out.Append("[");
    bool first = true;
    for (const std::string_view entry : list.Lines()) {
        if (!first)
            out.Append(", ");
        first = false;
        AppendJsonText(out, entry);
    }
    out.Append("]");
}

void PrintJson(const mimedocs::TMimeDoc& doc, Output& out)
{
    out.Append("{\"header\": ");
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
        out.Append(", \"size\": ");
        out.Append(std::to_string(attachment.Data.Size()));
        out.Append(", \"sha256\": \"");
        out.Append(mimedump::Sha256Hex(attachment.Data.Bytes()));
        out.Append("\"}");
    }
    out.Append("]}\n");
}

enum class Mode { Text, Json, Extract, Help };

struct Arguments {
    Mode mode = Mode::Text;
    std::string directory;
    std::string file;
};

// False on bad usage. Options come first; "--" ends them, for a file whose name begins
// with "-".
bool ParseArguments(const std::vector<std::string_view>& args, Arguments& parsed)
{
    std::size_t i = 0;
    if (i < args.size() && args[i] == "--help") {
        parsed.mode = Mode::Help;
        return args.size() == 1;
    }
    if (i < args.size() && args[i] == "--json") {
        parsed.mode = Mode::Json;
        ++i;
    } else if (i < args.size() && args[i] == "--extract") {
        if (args.size() < 2)
            return false;
        parsed.mode = Mode::Extract;
        parsed.directory = args[1];
        i = 2;
    }
    if (i < args.size() && args[i] == "--")
        ++i;
    else if (i < args.size() && args[i].size() > 1 && args[i][0] == '-')
        return false;
    if (args.size() != i + 1)
        return false;
    parsed.file = args[i];
    return true;
}

void WriteStderr(std::string_view text)
{
    // Nothing sensible is left to do if standard error itself fails.
    std::fwrite(text.data(), 1, text.size(), stderr);
}

// Writes every attachment it can; each one that fails is named on standard error with its
// error. False when any failed.
bool Extract(const mimedocs::TMimeDoc& doc, const std::string& directory)
{
    return mimedocs::ExtractAttachments(
        doc, directory, [](int, const std::string& name, const mimedocs::Exception& error) {
            WriteStderr(name);
            WriteStderr(": ");
            WriteStderr(error.what());
            WriteStderr("\n");
        });
}

}  // namespace

int main(int argc, char** argv)
{
    mimedocs::ReportFileSizeLimitAsError();

    const std::vector<std::string_view> args(argv + 1, argv + argc);
    Arguments parsed;
    if (!ParseArguments(args, parsed)) {
        WriteStderr(kUsage);
        return 2;
    }
    try {
        Output out;
        if (parsed.mode == Mode::Help) {
            out.Append(kUsage);
            out.Append(kHelp);
            out.Flush();
            return 0;
        }
        int status = 0;
        mimedocs::TMimeDoc doc;
        doc.Source().LoadFromFile(parsed.file);
        switch (parsed.mode) {
        case Mode::Text:
            PrintText(doc, out);
            break;
        case Mode::Json:
            PrintJson(doc, out);
            break;
        case Mode::Extract:
            if (!Extract(doc, parsed.directory))
                status = 1;
            break;
        case Mode::Help:
            break;
        }
        out.Flush();
        return status;
    } catch (const std::exception& error) {
        WriteStderr(error.what());
        WriteStderr("\n");
        return 1;
    }
}
