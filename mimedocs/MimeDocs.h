// TMimeDoc: one Internet mail message as text lines, and the three views derived from it:
// decoded header values, body text, and decoded attachments. Every change of Source parses
// the whole message again.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "classlib/Errors.h"
#include "classlib/MemoryStream.h"
#include "classlib/StringList.h"
#include "decoders/Lines.h"
#include "parse/MessageSink.h"

namespace mimedocs {

// The façade over the parser (parse/Parse.h): the message as lists, parsed again whenever
// Source changes.
// Interface: see docs/architecture.md, "Names and texts that are part of the interface".
class TMimeDoc : private MessageSink {
    // A Body entry waiting for Body to be read: a text, lines of Source, lines of a text the
    // parse made, or a text still to decode.
    using PendingBodyEntry = std::variant<std::string, mimedocs::Lines,
                                          std::shared_ptr<const LineStore>, DecodedTextEntries>;

public:
    using Lines = mimedocs::Lines;

    TMimeDoc();
    ~TMimeDoc();
    TMimeDoc(const TMimeDoc&) = delete;
    TMimeDoc& operator=(const TMimeDoc&) = delete;

    StringList& Source() { return source_; }
    const StringList& Source() const { return source_; }
    StringList& Header()
    {
        MakeHeader();
        return header_;
    }
    const StringList& Header() const
    {
        MakeHeader();
        return header_;
    }
    StringList& Body()
    {
        MakeBody();
        return body_;
    }
    const StringList& Body() const
    {
        MakeBody();
        return body_;
    }
    // Display name as text, the TAttachment as object; read-only for callers.
    const StringList& Attachments() const { return attachments_; }

    // Copy the given list's entries into the component's own list; SetSource parses once.
    void SetSource(const StringList& lines) { source_.Assign(lines); }
    void SetHeader(const StringList& lines)
    {
        pendingDate_.reset();
        header_.Assign(lines);
    }
    void SetBody(const StringList& lines)
    {
        DropPendingBody();
        body_.Assign(lines);
    }

    // The record of attachment `index`; EStringListError outside 0..Count-1.
    TAttachment& GetAttachment(int index) const;

    void Clear();
    void ClearAttachments();

    // Parses Source again; runs on every change notification of Source.
    // Interface: see docs/architecture.md, "Names and texts that are part of the interface".
    void ParseSource();

private:
    // The parse's sink: the lists below.
    StringList& HeaderValues() override { return header_; }
    void SetHeaderDate(std::optional<DateTime> local, std::string_view text) override;
    void AddBody(std::string_view line) override;
    void AddBodyOwned(std::string&& text) override;
    void AddBodyLines(Lines lines) override;
    void AddBodyText(std::shared_ptr<const LineStore> text) override;
    void AddBodyDecoded(DecodedTextEntries entries) override;
    void ExpectBody(std::size_t count) override { body_.Expect(count); }
    TAttachment& NewAttachment(std::string contentType, std::string fileName) override;
    void ListAttachment(TAttachment& record) override;

    // Header as the parse gave it: DATE is formatted when Header is first read, since making
    // the locale's formats costs more than the rest of a small message's parse, and an
    // extraction never reads it.
    void MakeHeader() const
    {
        if (pendingDate_)
            MakeDate();
    }
    void MakeDate() const;
    // Body as the parse gave it: its large decoded texts are made when it is first read.
    void MakeBody() const
    {
        if (!pendingBody_.empty())
            MakePendingBody();
    }
    void MakePendingBody() const;
    // Empties Header, Body and Attachments, with what they were still to make.
    void ClearViews();
    // Forgets the entries not yet made, for a Body that is emptied or replaced whole.
    void DropPendingBody()
    {
        pendingBody_.clear();
        pendingText_.reset();
    }

    StringList source_;
    // Reading Header formats the DATE it already stands for, so a const reader may do it.
    mutable StringList header_;
    // The local time of DATE, whose entry holds the field's text until Header is read.
    mutable std::optional<DateTime> pendingDate_;
    // Reading Body makes what it already stands for, so a const reader may make it.
    mutable StringList body_;
    // From the first text left to decode on, Body's entries in their order, until Body is
    // read; the loaded text of Source, which they read, is kept with them.
    mutable std::vector<PendingBodyEntry> pendingBody_;
    mutable std::shared_ptr<const LineStore> pendingText_;
    StringList attachments_;
    std::vector<std::unique_ptr<TAttachment>> records_;
};

}  // namespace mimedocs
