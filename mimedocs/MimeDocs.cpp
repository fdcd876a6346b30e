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
    header_.Clear();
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
    header_.Clear();
    body_.Clear();
    ClearAttachments();
    Parse(source_.AsOneRun(), *this);
}

}  // namespace mimedocs
