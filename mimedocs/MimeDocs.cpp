#include "MimeDocs.h"

#include "parse/Parse.h"

namespace mimedocs {

TMimeDoc::TMimeDoc()
{
    source_.SetOnChange([this] { ParseSource(); });
}

TMimeDoc::~TMimeDoc()
{
    // Emptying Source would parse the empty message once more only to empty the views.
    source_.SetOnChange(nullptr);
    Clear();
}

TAttachment& TMimeDoc::GetAttachment(int index) const
{
    return *static_cast<TAttachment*>(attachments_.Objects(index));
}

void TMimeDoc::Clear()
{
    source_.Clear();
    ClearViews();
}

void TMimeDoc::ClearViews()
{
    pendingDate_.reset();
    header_.Clear();
    DropPendingBody();
    body_.Clear();
    ClearAttachments();
}

void TMimeDoc::ClearAttachments()
{
    records_.clear();
    attachments_.Clear();
}

TAttachment& TMimeDoc::NewAttachment(std::string contentType, std::string fileName)
{
    // Held by pointer, so the returned reference survives later growth of records_.
    auto record = std::make_unique<TAttachment>();
    record->ContentType = std::move(contentType);
    record->FileName = std::move(fileName);
    records_.push_back(std::move(record));
    return *records_.back();
}

void TMimeDoc::ListAttachment(TAttachment& record)
{
    attachments_.AddObject(record.DisplayName(), &record);
}

void TMimeDoc::ParseSource()
{
    ClearViews();
    Parse(source_.AsOneRun(), *this);
}

// The entry holds the field's text meanwhile: DATE keeps the place it took in the parse.
void TMimeDoc::SetHeaderDate(std::optional<DateTime> local, std::string_view text)
{
    header_.SetValue("DATE", local ? std::string(text) : std::string());
    header_.SetValue("GMTDate", text);
    pendingDate_ = local;
}

void TMimeDoc::MakeDate() const
{
    std::string formatted = FormatLongDateTime(*pendingDate_);
    pendingDate_.reset();
    header_.SetValue("DATE", formatted);
}

namespace {

// A decoded text shorter than this is decoded during the parse: waiting saves little, and a
// message of many small text parts keeps no record for each.
constexpr std::size_t kDecodeWhenReadFrom = 256 * 1024;

}  // namespace

void TMimeDoc::AddBody(std::string_view line)
{
    if (pendingBody_.empty())
        body_.Add(line);
    else
        pendingBody_.emplace_back(std::string(line));
}

void TMimeDoc::AddBodyOwned(std::string&& text)
{
    if (pendingBody_.empty())
        body_.AddOwned(std::move(text));
    else
        pendingBody_.emplace_back(std::move(text));
}

void TMimeDoc::AddBodyLines(Lines lines)
{
    if (pendingBody_.empty())
        body_.AddRun(lines, source_.SharedLines());
    else
        pendingBody_.emplace_back(lines);
}

void TMimeDoc::AddBodyText(std::shared_ptr<const LineStore> text)
{
    if (pendingBody_.empty()) {
        const Lines lines = text->All();
        body_.AddRun(lines, std::move(text));
    } else {
        pendingBody_.emplace_back(std::move(text));
    }
}

// A text is left to decode only while the loaded text of Source it reads can be kept: Source
// changed by hand before Body is read cannot take the lines away then.
void TMimeDoc::AddBodyDecoded(DecodedTextEntries entries)
{
    if (pendingBody_.empty()) {
        if (source_.SharedLines() == nullptr || entries.SizeBound() < kDecodeWhenReadFrom) {
            MessageSink::AddBodyDecoded(std::move(entries));
            return;
        }
        pendingText_ = source_.SharedLines();
    }
    pendingBody_.emplace_back(std::move(entries));
}

namespace {

// An entry made already, taken into `body`: a text of its own, or the lines of a store.
void AddMade(StringList& body, std::string& text) { body.AddOwned(std::move(text)); }

void AddMade(StringList& body, const std::shared_ptr<const LineStore>& store)
{
    const Lines lines = store->All();
    body.AddRun(lines, store);
}

}  // namespace

void TMimeDoc::MakePendingBody() const
{
    // Taken out first, so that Body is made once even when a decode fails part-way.
    std::vector<PendingBodyEntry> pending = std::move(pendingBody_);
    pendingBody_.clear();
    const std::shared_ptr<const LineStore> text = std::move(pendingText_);
    pendingText_.reset();
    auto addMade = [this](auto& made) { AddMade(body_, made); };
    for (PendingBodyEntry& entry : pending) {
        if (const auto* lines = std::get_if<Lines>(&entry)) {
            body_.AddRun(*lines, text);
        } else if (auto* decoded = std::get_if<DecodedTextEntries>(&entry)) {
            body_.Expect(decoded->Count());
            for (DecodedEntry& made : decoded->Make())
                std::visit(addMade, made);
        } else if (auto* owned = std::get_if<std::string>(&entry)) {
            addMade(*owned);
        } else {
            addMade(std::get<std::shared_ptr<const LineStore>>(entry));
        }
    }
}

}  // namespace mimedocs
