#include "MimeDocs.h"
// STUB: being written.
namespace mimedocs {
TMimeDoc::TMimeDoc() { source_.SetOnChange([this] { ParseSource(); }); }
TMimeDoc::~TMimeDoc() = default;
TAttachment& TMimeDoc::GetAttachment(int index) const { return *static_cast<TAttachment*>(attachments_.Objects(index)); }
void TMimeDoc::Clear() {}
void TMimeDoc::ClearAttachments() {}
void TMimeDoc::ParseSource() {}
std::string TAttachment::DisplayName() const { return FileName; }
std::string ExtensionForContentType(std::string_view) { return {}; }
std::string ExtractName(std::string_view) { return {}; }
}
