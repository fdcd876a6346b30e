// Open: a message file chosen in the open dialog, named at start or dropped, shown in the
// window.
#include <QListWidget>

#include "DisplayText.h"
#include "MailboxFile.h"
#include "QtStrings.h"
#include "Unit1.h"
#include "classlib/Files.h"

namespace viewer {

QString WindowTitle(const std::string& fileName)
{
    // Interface: see docs/architecture.md, "Names and texts that are part of the interface".
    const QString caption = QStringLiteral("Form1");
    // A Maildir named with a slash at its end (as a shell completes it) by its last component.
    std::string_view path = fileName;
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const std::size_t slash = path.find_last_of('/');
    const std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
    if (name.empty())
        return caption;
    return caption + QStringLiteral(" \u2014 ") + FromUtf8(mimedocs::DisplayText(name));
}

void TForm1::Button1Click()
{
    RunCommand([this] {
        if (!OpenDialog1->Execute())
            return;
        Open(ToFileSystemName(OpenDialog1->FileName()));
    });
}

void TForm1::OpenFile(const std::string& fileName)
{
    RunCommand([this, &fileName] {
        OpenDialog1->SetFileName(FromFileSystemName(fileName));
        Open(fileName);
    });
}

void TForm1::Open(const std::string& fileName)
{
    const WaitCursor wait;
    // The window must not hang on a FIFO without a writer or a silent pipe; a command-line
    // tool, like cat, may wait.
    auto file = std::make_unique<mimedocs::MailboxFile>(fileName, mimedocs::Waiting::Bounded);
    if (file->IsMailbox())
        return OpenMailbox(std::move(file));
    // A file of one message, loaded as it always was; a pipe has been read whole already.
    file->IndexNext();
    LoadAndShow(fileName, [&] { file->Load(file->Message(0), MimeDoc1.Source()); });
    CloseMailbox();
}

void TForm1::LoadAndShow(const std::string& fileName, const std::function<void()>& load,
                         const std::function<void()>& shown)
{
    const auto show = [&] {
        ShowDocument(fileName);
        if (shown)
            shown();
    };
    try {
        load();
    } catch (const mimedocs::EFOpenError&) {
        // The file was not read: the document and the controls stay as they were.
        throw;
    } catch (...) {
        // The parse failed part-way: the controls show what the document now holds, so the
        // list never offers attachments whose records are gone.
        show();
        throw;
    }
    show();
}

void TForm1::OpenMessageText(std::string text, const std::string& name)
{
    RunCommand([&] {
        const WaitCursor wait;
        try {
            MimeDoc1.Source().SetText(std::move(text));
        } catch (...) {
            ShowDocument(name);
            throw;
        }
        ShowDocument(name);
        CloseMailbox();
    });
}

void TForm1::ShowDocument(const std::string& fileName)
{
    Memo1->setPlainText(viewer::DisplayLines(MimeDoc1.Header().Lines()));
    Memo2->setPlainText(viewer::DisplayLines(MimeDoc1.Body().Lines()));
    QStringList names;
    const auto entries = MimeDoc1.Attachments().Lines();
    names.reserve(static_cast<qsizetype>(entries.size()));
    for (const auto& entry : entries)
        names.append(viewer::DisplayLines(mimedocs::Lines(&entry, 1)));
    ListBox1->clear();
    ListBox1->addItems(names);
    // The new texts' links, and the find bar's text searched again.
    FindBoxLinks();
    FindText();
    // A new message: the sizes follow its content again.
    FitToContent();
    setWindowTitle(WindowTitle(fileName));
}

}  // namespace viewer
