// TMimeDoc: one Internet mail message as text lines, and the three views derived from it:
// decoded header values, body text, and decoded attachments. Every change of Source parses
// the whole message again.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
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
public:
    using Lines = mimedocs::Lines;

    TMimeDoc();
    ~TMimeDoc();
    TMimeDoc(const TMimeDoc&) = delete;
    TMimeDoc& operator=(const TMimeDoc&) = delete;

    StringList& Source() { return source_; }
    const StringList& Source() const { return source_; }
    StringList& Header() { return header_; }
    const StringList& Header() const { return header_; }
    StringList& Body() { return body_; }
    const StringList& Body() const { return body_; }
    // Display name as text, the TAttachment as object; read-only for callers.
    const StringList& Attachments() const { return attachments_; }

    // Copy the given list's entries into the component's own list; SetSource parses once.
    void SetSource(const StringList& lines) { source_.Assign(lines); }
    void SetHeader(const StringList& lines) { header_.Assign(lines); }
    void SetBody(const StringList& lines) { body_.Assign(lines); }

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
    void AddBody(std::string_view line) override { body_.Add(line); }
    void AddBodyOwned(std::string&& text) override { body_.AddOwned(std::move(text)); }
    void AddBodyLines(Lines lines) override { body_.AddRun(lines, source_.SharedLines()); }
    void AddBodyText(std::shared_ptr<const LineStore> text) override
    {
        const Lines lines = text->All();
        body_.AddRun(lines, std::move(text));
    }
    void ExpectBody(std::size_t count) override { body_.Expect(count); }
    TAttachment& NewAttachment(std::string contentType, std::string fileName) override;
    void ListAttachment(TAttachment& record) override;

    StringList source_;
    StringList header_;
    StringList body_;
    StringList attachments_;
    std::vector<std::unique_ptr<TAttachment>> records_;
};

}  // namespace mimedocs
