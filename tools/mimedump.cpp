// mimedump: shows what the message document makes of mail message files, as text or as
// JSON, or writes their attachments into a directory.

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "Extract.h"
#include "Forms.h"
#include "MessageFolders.h"
#include "MimeDocs.h"
#include "classlib/Files.h"

namespace {

using mimedump::Output;

constexpr std::string_view kUsage =
    "usage: mimedump [--json | --extract DIR] [--] FILE...\n"
    "       mimedump --help | --version\n";

constexpr std::string_view kHelp =
    "Shows mail message files as the message viewer decodes them.\n"
    "\n"
    "  mimedump FILE...                header values, an empty line, body text, an empty\n"
    "                                  line, then one line per attachment: display name,\n"
    "                                  content type and size in bytes, tab-separated;\n"
    "                                  for several files, each after a line ==> FILE <==\n"
    "  mimedump --json FILE...         the same as one JSON object on one line, with the\n"
    "                                  file name, saved name and SHA-256 digest of each\n"
    "                                  attachment; for several files, one line per file,\n"
    "                                  each with a \"file\" member\n"
    "  mimedump --extract DIR FILE...  writes each attachment's decoded bytes into DIR\n"
    "                                  under its saved name, never replacing a file there;\n"
    "                                  for several files, into DIR/NAME/, NAME the saved\n"
    "                                  name of the file's own name\n"
    "  mimedump --version              shows the version\n"
    "\n"
    "A FILE of - is standard input. Text that is not valid UTF-8 is read as windows-1252.\n"
    "Exit status: 0 on success; 1 when a file failed (with several files, each one that\n"
    "fails is named on standard error and the others go on); 2 on bad usage.\n"
    "See mimedump(1) for the whole description.\n";

enum class Mode { Text, Json, Extract, Help, Version };

struct Arguments {
    Mode mode = Mode::Text;
    std::string directory;
    std::vector<std::string> files;
};

// False on bad usage. Options come first; "--" ends them, for a file whose name begins
// with "-". "-" alone is a file: standard input.
bool ParseArguments(const std::vector<std::string_view>& args, Arguments& parsed)
{
    std::size_t i = 0;
    if (i < args.size() && (args[i] == "--help" || args[i] == "--version")) {
        parsed.mode = args[i] == "--help" ? Mode::Help : Mode::Version;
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
    bool options = true;
    for (; i < args.size(); ++i) {
        if (options && args[i] == "--") {
            options = false;
            continue;
        }
        if (options && args[i].size() > 1 && args[i][0] == '-')
            return false;
        parsed.files.emplace_back(args[i]);
    }
    return !parsed.files.empty();
}

void WriteStderr(std::string_view text)
{
    // An empty view may have no data at all, which fwrite must not be given.
    if (text.empty())
        return;
    // Nothing sensible is left to do if standard error itself fails.
    std::fwrite(text.data(), 1, text.size(), stderr);
}

void ReportError(std::string_view prefix, const std::exception& error)
{
    WriteStderr(prefix);
    WriteStderr(error.what());
    WriteStderr("\n");
}

void Load(mimedocs::TMimeDoc& doc, const std::string& file)
{
    if (file == mimedump::kStandardInput)
        doc.Source().LoadFromDescriptor(STDIN_FILENO, file);
    else
        doc.Source().LoadFromFile(file);
}

// Extraction writes every attachment it can; this names each one that fails on standard
// error, after `prefix`, with its error.
mimedocs::ExtractionFailure ReportFailedAttachment(std::string prefix)
{
    return [prefix = std::move(prefix)](int, const std::string& name,
                                        const mimedocs::Exception& error) {
        ReportError(prefix + name + ": ", error);
    };
}

// Each file in turn. With several, each is headed (text), named (JSON) or given a folder of
// its own (extraction), and one that fails is named on standard error with its error while
// the others go on; one file fails the run. Output is written after each file, so that it and
// the errors show in their order.
int Run(const Arguments& parsed, Output& out)
{
    const bool several = parsed.files.size() > 1;
    std::optional<mimedocs::NewFileFolder> top;
    std::vector<std::string> folders;
    if (several && parsed.mode == Mode::Extract) {
        top.emplace(parsed.directory);
        folders = mimedump::MessageFolderNames(parsed.files);
    }
    int status = 0;
    bool shown = false;  // a file's text is out, so the next one's heading needs a gap
    for (std::size_t i = 0; i < parsed.files.size(); ++i) {
        const std::string& file = parsed.files[i];
        try {
            mimedocs::TMimeDoc doc;
            Load(doc, file);
            switch (parsed.mode) {
            case Mode::Text:
                if (several) {
                    if (shown)
                        out.Append("\n");
                    out.Append("==> ");
                    mimedump::AppendTextField(out, file);
                    out.Append(" <==\n");
                }
                mimedump::PrintText(doc, out);
                break;
            case Mode::Json:
                mimedump::PrintJson(doc, out, several ? &file : nullptr);
                break;
            case Mode::Extract: {
                mimedocs::NewFileFolder folder = several
                                                     ? top->Subfolder(folders[i])
                                                     : mimedocs::NewFileFolder(parsed.directory);
                if (!mimedocs::ExtractAttachments(
                        doc, folder, ReportFailedAttachment(several ? file + ": " : std::string())))
                    status = 1;
                break;
            }
            case Mode::Help:
            case Mode::Version:
                break;
            }
            out.Flush();
            shown = true;
        } catch (const std::exception& error) {
            if (!several || out.Broken())
                throw;
            ReportError(file + ": ", error);
            status = 1;
        }
    }
    return status;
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
        if (parsed.mode == Mode::Help || parsed.mode == Mode::Version) {
            if (parsed.mode == Mode::Help) {
                out.Append(kUsage);
                out.Append(kHelp);
            } else {
                out.Append("mimedump " MIMEVIEW_VERSION "\n");
            }
            out.Flush();
            return 0;
        }
        return Run(parsed, out);
    } catch (const std::exception& error) {
        ReportError({}, error);
        return 1;
    }
}
