// mimedump: shows what the message document makes of mail message files, as text or as
// JSON, or writes their attachments into a directory.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "AttachmentDigest.h"
#include "Extract.h"
#include "FileList.h"
#include "Forms.h"
#include "MailboxFile.h"
#include "MessageFolders.h"
#include "MimeDocs.h"
#include "OrderedJobs.h"
#include "classlib/Cpu.h"
#include "classlib/Errors.h"
#include "classlib/Files.h"

namespace {

using mimedump::Output;

constexpr std::string_view kUsage =
    "usage: mimedump [--json | --extract DIR] [--jobs N] [--files-from LIST [-0]] [--] FILE...\n"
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
    "  --files-from LIST               the files named in LIST too, one a line (- for\n"
    "                                  standard input); each is named as one of several\n"
    "  -0                              the names in LIST are NUL-separated (find -print0)\n"
    "  --jobs N                        parses on N threads, at most 1024 (default: one per\n"
    "                                  usable core); the output is the same as with one\n"
    "\n"
    "A FILE may be an mbox file or a Maildir folder: each of its messages is shown as a\n"
    "file of its own would be, headed ==> FILE: message N <== or with a \"message\" member\n"
    "(its number, or its file name in a Maildir), and extracted into DIR/NAME/N/. A\n"
    "mailbox of one message is shown as a file is.\n"
    "A FILE of - is standard input. Text that is not valid UTF-8 is read as windows-1252.\n"
    "Exit status: 0 on success; 1 when a file or message failed (with several, each one\n"
    "that fails is named on standard error and the others go on); 2 on bad usage.\n"
    "See mimedump(1) for the whole description.\n";

enum class Mode { Text, Json, Extract, Help, Version };

struct Arguments {
    Mode mode = Mode::Text;
    std::string directory;
    std::vector<std::string> files;
    std::optional<std::string> filesFrom;
    bool nulSeparated = false;
    int jobs = 0;  // 0: one per usable core
};

// A count of jobs: a whole number from 1.
bool ParseJobs(std::string_view text, int& jobs)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
    return error == std::errc() && end == text.data() + text.size() && jobs >= 1;
}

// False on bad usage. Options come first, in any order; "--" ends them, for a file whose name
// begins with "-". "-" alone is a file: standard input.
bool ParseArguments(const std::vector<std::string_view>& args, Arguments& parsed)
{
    std::size_t i = 0;
    if (i < args.size() && (args[i] == "--help" || args[i] == "--version")) {
        parsed.mode = args[i] == "--help" ? Mode::Help : Mode::Version;
        return args.size() == 1;
    }
    bool modeGiven = false;
    bool ended = false;
    for (; i < args.size() && args[i].size() > 1 && args[i][0] == '-'; ++i) {
        const std::string_view option = args[i];
        const bool hasValue = i + 1 < args.size();
        if (option == "--") {
            ended = true;
            ++i;
            break;
        }
        if ((option == "--json" || option == "--extract") && !modeGiven) {
            modeGiven = true;
            parsed.mode = option == "--json" ? Mode::Json : Mode::Extract;
            if (parsed.mode == Mode::Extract) {
                if (!hasValue)
                    return false;
                parsed.directory = args[++i];
            }
        } else if (option == "--files-from" && hasValue && !parsed.filesFrom) {
            parsed.filesFrom = std::string(args[++i]);
        } else if (option == "-0") {
            parsed.nulSeparated = true;
        } else if (option == "--jobs" && hasValue) {
            if (!ParseJobs(args[++i], parsed.jobs))
                return false;
        } else {
            return false;
        }
    }
    for (; i < args.size(); ++i) {
        if (!ended && args[i] == "--") {
            ended = true;
            continue;
        }
        if (!ended && args[i].size() > 1 && args[i][0] == '-')
            return false;
        parsed.files.emplace_back(args[i]);
    }
    if (parsed.nulSeparated && !parsed.filesFrom)
        return false;
    return !parsed.files.empty() || parsed.filesFrom.has_value();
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

// One message to show or extract, and what that gave until it is written out in its turn.
struct Unit {
    std::shared_ptr<const mimedocs::MailboxFile> box;
    mimedocs::MailboxMessage message;
    const std::string* file = nullptr;
    bool named = false;     // among several files: headed, or with a "file" member
    bool numbered = false;  // in a mailbox of several messages
    std::string label;      // its number, or its file name in a Maildir
    // Where its attachments go: its own folder in the mailbox's, or the file's folder.
    std::shared_ptr<const mimedocs::NewFileFolder> parent;
    std::string folder;
    // What it gave: its output, its errors for standard error, whether it failed.
    Output out{Output::kKept};
    std::string errors;
    bool failed = false;

    // How standard error names it: "FILE: ", "FILE: message N: ", or nothing for the only one.
    std::string Prefix() const
    {
        if (numbered)
            return *file + ": message " + label + ": ";
        return named ? *file + ": " : std::string();
    }
};

// The only message's document, left to the process's exit: the exit takes back its mappings
// and buffers at once, where unmapping those of a large message one by one, after the split's
// and the digest's threads had touched them from other CPUs, took up to 5 ms.
const mimedocs::TMimeDoc* g_leftToExit = nullptr;

// Loads the unit's message and shows it into `out` (the unit's own, or standard output's when
// it is the only one), or writes its attachments. A failure of a unit that is not the only one
// is kept in its errors.
void RunUnit(const Arguments& parsed, Unit& unit, Output& out)
{
    const bool only = !unit.named && !unit.numbered;
    try {
        std::optional<mimedump::DigestLibraryAhead> libraryAhead;
        if (parsed.mode == Mode::Json && only)
            libraryAhead.emplace(unit.box->TotalAmount());
        auto owned = std::make_unique<mimedocs::TMimeDoc>();
        mimedocs::TMimeDoc& doc = *owned;
        unit.box->Load(unit.message, doc.Source());
        switch (parsed.mode) {
        case Mode::Text:
            if (!only) {
                out.Append("==> ");
                mimedump::AppendTextField(out, *unit.file);
                if (unit.numbered) {
                    out.Append(": message ");
                    mimedump::AppendTextField(out, unit.label);
                }
                out.Append(" <==\n");
            }
            mimedump::PrintText(doc, out);
            break;
        case Mode::Json: {
            const mimedump::MessageName name{unit.label, unit.box->GetKind() ==
                                                             mimedocs::MailboxFile::Kind::Mbox};
            mimedump::PrintJson(doc, out, only ? nullptr : unit.file,
                                unit.numbered ? &name : nullptr);
            break;
        }
        case Mode::Extract: {
            // A message of a mailbox without attachments gets no folder: an archive of many
            // thousands would leave as many empty ones.
            if (unit.numbered && doc.Attachments().Empty())
                break;
            mimedocs::NewFileFolder folder = unit.parent
                                                 ? unit.parent->Subfolder(unit.folder)
                                                 : mimedocs::NewFileFolder(parsed.directory);
            const std::string prefix = unit.Prefix();
            const bool all = mimedocs::ExtractAttachments(
                doc, folder, [&](int, const std::string& name, const mimedocs::Exception& error) {
                    unit.errors += prefix + name + ": " + error.what() + "\n";
                });
            unit.failed = !all;
            break;
        }
        case Mode::Help:
        case Mode::Version:
            break;
        }
        // A mapped file that lost bytes while they were shown gave zeros in their place.
        if (!doc.Source().LoadedTextIntact())
            throw mimedocs::EFOpenError(*unit.file);
        if (only)
            g_leftToExit = owned.release();
    } catch (const std::exception& error) {
        if (only || out.Broken())
            throw;
        unit.errors += unit.Prefix() + error.what() + "\n";
        unit.failed = true;
    }
}

// Each file in turn, and each message of a mailbox in turn, parsed on `parsed.jobs` threads
// and written in their order. With several files, each is headed (text), named (JSON) or
// given a folder of its own (extraction); in a mailbox of several messages each message is
// headed or named too and has a folder of its own in its mailbox's. One that fails is named
// on standard error with its error while the others go on; the only one fails the run.
int Run(const Arguments& parsed, Output& out)
{
    std::vector<std::string> files = parsed.files;
    if (parsed.filesFrom) {
        std::vector<std::string> listed =
            mimedump::ReadFileList(*parsed.filesFrom, parsed.nulSeparated);
        files.insert(files.end(), std::make_move_iterator(listed.begin()),
                     std::make_move_iterator(listed.end()));
    }
    // A list may hold any number of names: each is named, as one of several.
    const bool several = files.size() > 1 || parsed.filesFrom.has_value();
    std::shared_ptr<mimedocs::NewFileFolder> top;
    std::vector<std::string> folders;
    if (parsed.mode == Mode::Extract) {
        if (several)
            top = std::make_shared<mimedocs::NewFileFolder>(parsed.directory);
        folders = mimedump::MessageFolderNames(files);
    }

    // Interface: see docs/architecture.md, "Names and texts that are part of the interface".
    int status = 0;
    bool shown = false;  // a text is out, so the next heading needs a gap
    // Writes out what a unit gave, in its turn.
    auto writeOut = [&](Unit& unit, bool direct) {
        if (!direct && !unit.out.Text().empty()) {
            if (shown && parsed.mode == Mode::Text)
                out.Append("\n");
            out.Append(unit.out.Text());
            shown = true;
        }
        if (!unit.errors.empty()) {
            out.Flush();
            WriteStderr(unit.errors);
        }
        if (unit.failed)
            status = 1;
    };
    // Past a thousand threads the machine's limits (its memory maps, its tasks) come before
    // any gain: tens of thousands took half a minute to make and end.
    const int threads = std::min(parsed.jobs > 0 ? parsed.jobs : mimedocs::UsableCores(), 1024);
    mimedump::OrderedJobs jobs(threads, 2 * static_cast<std::size_t>(threads));
    // Messages go to the threads in batches, so that a small message does not cost a hand-over
    // of its own; the only message runs alone, and may write to standard output straight away
    // since nothing else runs.
    std::vector<std::shared_ptr<Unit>> batch;
    std::size_t batchBytes = 0;
    auto submitBatch = [&] {
        if (batch.empty())
            return;
        auto units = std::make_shared<std::vector<std::shared_ptr<Unit>>>(std::move(batch));
        batch.clear();
        batchBytes = 0;
        jobs.Submit(
            [&parsed, units] {
                for (const auto& unit : *units)
                    if (unit->box)
                        RunUnit(parsed, *unit, unit->out);
            },
            [&writeOut, units] {
                for (const auto& unit : *units)
                    writeOut(*unit, false);
            });
    };
    auto submit = [&](std::shared_ptr<Unit> unit) {
        if (!unit->named && !unit->numbered) {
            RunUnit(parsed, *unit, out);
            writeOut(*unit, true);
            return;
        }
        constexpr std::size_t kBatchBytes = std::size_t{2} << 20;
        constexpr std::size_t kBatchUnits = 128;
        constexpr std::size_t kFileGuess = 32 << 10;  // a Maildir file's size, unread
        const mimedocs::MboxSpan& span = unit->message.span;
        batchBytes += unit->message.file.empty() ? span.end - span.begin : kFileGuess;
        batch.push_back(std::move(unit));
        if (batchBytes >= kBatchBytes || batch.size() >= kBatchUnits)
            submitBatch();
    };
    // A file that could not be opened fails in its turn.
    auto fail = [&](const std::string& file, const std::exception& error) {
        auto failed = std::make_shared<Unit>();
        failed->named = true;
        failed->errors = file + ": " + error.what() + "\n";
        failed->failed = true;
        submit(std::move(failed));
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& file = files[i];
        std::shared_ptr<mimedocs::MailboxFile> box;
        try {
            box = std::make_shared<mimedocs::MailboxFile>(file, mimedocs::Waiting::Unbounded,
                                                          file == mimedump::kStandardInput);
            box->MapMessages();
        } catch (const std::exception& error) {
            if (!several)
                throw;
            fail(file, error);
            continue;
        }
        if (!box->IndexNext())
            continue;
        const bool numbered = box->IndexNext();
        std::shared_ptr<const mimedocs::NewFileFolder> boxFolder;
        if (numbered && parsed.mode == Mode::Extract) {
            if (!top)
                top = std::make_shared<mimedocs::NewFileFolder>(parsed.directory);
            try {
                boxFolder = std::make_shared<mimedocs::NewFileFolder>(top->Subfolder(folders[i]));
            } catch (const std::exception& error) {
                fail(file, error);
                continue;
            }
        }
        for (std::size_t m = 0; m < box->Count(); ++m) {
            auto unit = std::make_shared<Unit>();
            unit->box = box;
            unit->message = box->Message(m);
            unit->file = &file;
            unit->named = several;
            unit->numbered = numbered;
            unit->label = box->Label(unit->message);
            if (parsed.mode == Mode::Extract && numbered) {
                unit->parent = boxFolder;
                unit->folder = std::to_string(m + 1);
            } else if (parsed.mode == Mode::Extract && several) {
                unit->parent = top;
                unit->folder = folders[i];
            }
            submit(std::move(unit));
            // The index goes on as the messages before are parsed.
            if (m + 1 == box->Count() && numbered)
                box->IndexNext();
        }
    }
    submitBatch();
    jobs.Finish();
    out.Flush();
    return status;
}

}  // namespace

// The exit statuses: 0, 1 when a file, a message or the output failed, 2 on bad usage.
// Interface: see docs/architecture.md, "Names and texts that are part of the interface".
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
