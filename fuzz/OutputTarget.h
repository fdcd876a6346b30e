// The body of the output fuzz target, shared with the test that replays the inputs kept under
// fuzz/regressions/output/: a message through mimedump's text form, its JSON and extractions
// into fresh folders, one with unnamed files and one without (in the fuzz binary). The text
// form must hold no control character but the tab and line feed of body text, and keep each
// single-line field on its line; the JSON must parse; each extracted file must have the
// digest its JSON entry lists, and nothing else may be left.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Extract.h"
#include "Forms.h"
#include "FuzzTargets.h"
#include "MimeDocs.h"
#include "Sha256.h"
#include "classlib/Errors.h"
#include "classlib/Files.h"

namespace fuzztargets {

// A small checker of JSON (RFC 8259) that also gathers the "sha256" and "saved_name"
// members of the objects it meets, in order.
class JsonChecker {
public:
    explicit JsonChecker(std::string_view text) : text_(text) {}

    // True when the text is one JSON value, blanks around it allowed.
    bool Check()
    {
        Blanks();
        if (!Value(0))
            return false;
        Blanks();
        return at_ == text_.size();
    }

    std::vector<std::string> digests;
    std::vector<std::string> savedNames;

private:
    static constexpr int kMaxDepth = 64;

    bool More() const { return at_ < text_.size(); }
    char Peek() const { return More() ? text_[at_] : '\0'; }
    void Blanks()
    {
        while (More() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r'))
            ++at_;
    }
    bool Literal(std::string_view word)
    {
        if (text_.substr(at_, word.size()) != word)
            return false;
        at_ += word.size();
        return true;
    }

    bool Value(int depth)
    {
        if (depth > kMaxDepth)
            return false;
        switch (Peek()) {
        case '{':
            return Object(depth);
        case '[':
            return Array(depth);
        case '"': {
            std::string ignored;
            return String(ignored);
        }
        case 't':
            return Literal("true");
        case 'f':
            return Literal("false");
        case 'n':
            return Literal("null");
        default:
            return Number();
        }
    }

    bool Object(int depth)
    {
        ++at_;
        Blanks();
        if (Peek() == '}')
            return ++at_, true;
        for (;;) {
            std::string key;
            Blanks();
            if (!String(key))
                return false;
            Blanks();
            if (Peek() != ':')
                return false;
            ++at_;
            Blanks();
            if (key == "sha256" || key == "saved_name") {
                std::string value;
                if (!String(value))
                    return false;
                (key == "sha256" ? digests : savedNames).push_back(std::move(value));
            } else if (!Value(depth + 1)) {
                return false;
            }
            Blanks();
            if (Peek() == '}')
                return ++at_, true;
            if (Peek() != ',')
                return false;
            ++at_;
        }
    }

    bool Array(int depth)
    {
        ++at_;
        Blanks();
        if (Peek() == ']')
            return ++at_, true;
        for (;;) {
            Blanks();
            if (!Value(depth + 1))
                return false;
            Blanks();
            if (Peek() == ']')
                return ++at_, true;
            if (Peek() != ',')
                return false;
            ++at_;
        }
    }

    static int Hex(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    void AppendUtf8(std::string& out, unsigned cp)
    {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | cp >> 6);
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | cp >> 12);
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | cp >> 18);
            out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // A string, its escapes decoded into `out`; raw control characters are not allowed.
    // UTF-8 validity is checked over the whole text beforehand.
    bool String(std::string& out)
    {
        if (Peek() != '"')
            return false;
        ++at_;
        while (More()) {
            const auto c = static_cast<unsigned char>(text_[at_++]);
            if (c == '"')
                return true;
            if (c < 0x20)
                return false;
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (!More())
                return false;
            const char e = text_[at_++];
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                if (at_ + 4 > text_.size())
                    return false;
                unsigned cp = 0;
                for (int k = 0; k < 4; ++k) {
                    const int h = Hex(text_[at_++]);
                    if (h < 0)
                        return false;
                    cp = cp << 4 | static_cast<unsigned>(h);
                }
                AppendUtf8(out, cp);
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    bool Number()
    {
        const std::size_t start = at_;
        if (Peek() == '-')
            ++at_;
        if (Peek() == '0') {
            ++at_;
        } else if (Peek() >= '1' && Peek() <= '9') {
            while (Peek() >= '0' && Peek() <= '9')
                ++at_;
        } else {
            return false;
        }
        if (Peek() == '.') {
            ++at_;
            if (!(Peek() >= '0' && Peek() <= '9'))
                return false;
            while (Peek() >= '0' && Peek() <= '9')
                ++at_;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++at_;
            if (Peek() == '+' || Peek() == '-')
                ++at_;
            if (!(Peek() >= '0' && Peek() <= '9'))
                return false;
            while (Peek() >= '0' && Peek() <= '9')
                ++at_;
        }
        return at_ > start;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// The text form's rules: no control character but the tab and line feed of body text, valid
// UTF-8, and the attachment listing's lines of exactly two tabs each.
inline const char* CheckTextForm(const std::string& text, int attachments)
{
    if (!mimedocs::IsUtf8(text))
        return "the text form is not UTF-8";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F)
            return "the text form holds a control character";
        if (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0)
            return "the text form holds a C1 control";
    }
    // The listing is the last lines; a name or type can never add a line or a column to it.
    std::size_t end = text.size();
    for (int i = 0; i < attachments; ++i) {
        if (end == 0 || text[end - 1] != '\n')
            return "the text form does not end its listing with a line end";
        const std::size_t start = text.rfind('\n', end - 2);
        const std::string_view line(text.data() + (start == std::string::npos ? 0 : start + 1),
                                    end - 1 - (start == std::string::npos ? 0 : start + 1));
        if (std::count(line.begin(), line.end(), '\t') != 2)
            return "a line of the attachment listing has other than two tabs";
        end = start == std::string::npos ? 0 : start + 1;
    }
    return nullptr;
}

// A fresh folder on a memory file system where there is one, removed with what it holds.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
        pattern += "/fuzz-output-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        path = pattern;
    }
    ~ScratchFolder()
    {
        if (DIR* entries = ::opendir(path.c_str())) {
            while (const dirent* entry = ::readdir(entries))
                if (std::string_view(entry->d_name) != "." &&
                    std::string_view(entry->d_name) != "..")
                    ::unlink((path + "/" + entry->d_name).c_str());
            ::closedir(entries);
        }
        ::rmdir(path.c_str());
    }
    ScratchFolder(const ScratchFolder&) = delete;

    // The files in it, by name, with their bytes.
    std::map<std::string, std::string> Files() const
    {
        std::map<std::string, std::string> files;
        DIR* entries = ::opendir(path.c_str());
        if (entries == nullptr)
            std::abort();
        while (const dirent* entry = ::readdir(entries)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const mimedocs::FileDescriptor file = mimedocs::OpenForReading(path + "/" + name);
            std::string& bytes = files[name];
            char buffer[65536];
            ssize_t n;
            while ((n = mimedocs::ReadSome(file.Get(), buffer, sizeof buffer)) > 0)
                bytes.append(buffer, static_cast<std::size_t>(n));
            if (n < 0)
                std::abort();
        }
        ::closedir(entries);
        return files;
    }
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string path;
};

// Set while the file system is to refuse unnamed files (O_TMPFILE), as vfat does; the fuzz
// binary refuses them then (fuzz_output.cpp), so that the hidden way of writing is fuzzed
// too. Elsewhere the flag changes nothing.
inline bool refuseUnnamedFiles = false;

// Extracts every attachment into a fresh folder and checks the files against the JSON's
// listing. In the hidden way, the folder first holds a hidden file that a killed run left,
// which the extraction removes.
inline const char* CheckExtraction(const mimedocs::TMimeDoc& doc, const JsonChecker& checker,
                                   bool unnamed)
{
    const int count = doc.Attachments().Count();
    ScratchFolder folder;
    refuseUnnamedFiles = !unnamed;
    // Whether the files go the hidden way here: only the fuzz binary refuses unnamed files.
    const int probe =
        ::openat(AT_FDCWD, folder.path.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (probe >= 0)
        ::close(probe);
    if (probe < 0 && count > 0) {
        const int fd = ::open((folder.path + "/.mimeview-partial-0123456789abcdef").c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, "half", 4) != 4)
            std::abort();
        ::close(fd);
    }
    mimedocs::NewFileFolder target(folder.path);
    bool failed = false;
    mimedocs::ExtractAttachments(
        doc, target, [&](int, const std::string&, const mimedocs::Exception&) { failed = true; });
    refuseUnnamedFiles = false;
    if (failed)
        return "an attachment could not be extracted";
    // Every file written has the digest of an attachment listed, one file each, and nothing
    // else is left; every saved name is there (numbered names go to the later attachments of
    // a name).
    std::multiset<std::string> listed(checker.digests.begin(), checker.digests.end());
    std::set<std::string> names;
    for (const auto& [name, bytes] : folder.Files()) {
        const auto digest = listed.find(mimedump::Sha256Hex(bytes));
        if (digest == listed.end())
            return "an extracted file does not match a listed digest, or a hidden file is left";
        listed.erase(digest);
        names.insert(name);
    }
    if (!listed.empty())
        return "a listed attachment was not extracted";
    for (const std::string& saved : checker.savedNames)
        if (names.count(saved) == 0)
            return "no file has a listed saved name";
    return nullptr;
}

inline const char* Output(std::string_view bytes)
{
    mimedocs::TMimeDoc doc;
    doc.Source().SetText(std::string(bytes));
    const int count = doc.Attachments().Count();

    mimedump::Output text(mimedump::Output::kKept);
    mimedump::PrintText(doc, text);
    if (const char* fault = CheckTextForm(text.Text(), count))
        return fault;

    // The first attachment's name stands for a file name given on the command line.
    const std::string file =
        count > 0 ? doc.GetAttachment(0).FileName : std::string(bytes.substr(0, 64));
    mimedump::Output json(mimedump::Output::kKept);
    mimedump::PrintJson(doc, json, &file);
    const std::string& object = json.Text();
    if (object.empty() || object.back() != '\n' || object.find('\n') != object.size() - 1)
        return "the JSON object is not one line";
    if (!mimedocs::IsUtf8(object))
        return "the JSON output is not UTF-8";
    JsonChecker checker(object);
    if (!checker.Check())
        return "the JSON output does not parse";
    if (checker.digests.size() != static_cast<std::size_t>(count) ||
        checker.savedNames.size() != static_cast<std::size_t>(count))
        return "the JSON output does not list every attachment";

    for (const bool unnamed : {true, false})
        if (const char* fault = CheckExtraction(doc, checker, unnamed))
            return fault;
    return nullptr;
}

}  // namespace fuzztargets
