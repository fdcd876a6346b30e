// Open of an attachment: written into the window's private folder and handed to the desktop's
// application for its type, after a question when the desktop could run it as a program.
#include <sys/stat.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "Extract.h"
#include "QtStrings.h"
#include "Runnable.h"
#include "SafeFileName.h"
#include "Unit1.h"
#include "classlib/Ascii.h"
#include "classlib/Files.h"

namespace viewer {

std::string TForm1::OpenFolder()
{
    if (!openFolder_)
        openFolder_ = std::make_unique<PrivateFolder>(
            TemporaryFolder(), ToFileSystemName(QCoreApplication::applicationName()));
    return openFolder_->Path();
}

void TForm1::OpenMessageWindow(const mimedocs::TAttachment& attachment, const std::string& name)
{
    // Every window is a child of the first: closing that one ends the program and takes the
    // others with it, closing another closes only it.
    QWidget* first = this;
    while (first->parentWidget() != nullptr)
        first = first->parentWidget();
    auto* window = new TForm1(first);
    window->setWindowFlag(Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->ShowError = ShowError;
    window->Confirm = Confirm;
    window->OpenWith = OpenWith;
    window->move(pos() + QPoint(24, 24));
    window->show();
    window->OpenMessageText(std::string(attachment.Data.Bytes()), name);
}

QString TForm1::RunnableTypeOf(int index) const
{
    const mimedocs::TAttachment& attachment = MimeDoc1.GetAttachment(index);
    const std::string_view bytes = attachment.Data.Bytes();
    return RunnableType(
        FromFileSystemName(mimedocs::ExtractedFileName(attachment.FileName, index)),
        QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

QMimeData* TForm1::NewDragData(int row)
{
    QMimeData* data = nullptr;
    RunCommand([&] {
        if (!RunnableTypeOf(row).isEmpty())
            return;
        const mimedocs::TAttachment& attachment = MimeDoc1.GetAttachment(row);
        // A folder of its own for each drag, so the file has its saved name exactly, even when
        // an earlier drag or Open wrote one of that name.
        mimedocs::NewFileFolder folder =
            mimedocs::NewFileFolder(OpenFolder()).Subfolder("drag-" + std::to_string(++drags_));
        const std::string written = folder.PathOf(folder.Write(
            mimedocs::ExtractedFileName(attachment.FileName, row), attachment.Data.Bytes()));
        data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(FromFileSystemName(written))});
        data->setData(QString::fromLatin1(kOwnDragFormat),
                      QByteArray::number(QCoreApplication::applicationPid()));
    });
    return data;
}

void TForm1::OpenAttachment()
{
    RunCommand([this] {
        const int index = SelectedIndex();
        const mimedocs::TAttachment& attachment = MimeDoc1.GetAttachment(index);
        const std::string name = mimedocs::ExtractedFileName(attachment.FileName, index);
        if (mimedocs::SameTextAscii(attachment.ContentType, "MESSAGE/RFC822"))
            return OpenMessageWindow(attachment, name);
        const std::string_view bytes = attachment.Data.Bytes();
        // Judged and asked before anything is written: a refused program never reaches the
        // disk.
        const QString shownName = FromFileSystemName(name);
        const QString type = RunnableTypeOf(index);
        if (!type.isEmpty() &&
            !Confirm(
                tr("\"%1\" could be run as a program (%2). Open it anyway?").arg(shownName, type)))
            return;
        // Under its saved name, by the rules of Save All: a second Open of the same name gets
        // a number rather than replacing a file another program may still be reading.
        mimedocs::NewFileFolder folder(OpenFolder());
        const std::string written = folder.PathOf(folder.Write(name, bytes));
        // Read-only: the application should not take it for the user's own copy to edit.
        ::chmod(written.c_str(), S_IRUSR);
        const QString path = FromFileSystemName(written);
        if (!OpenWith(QUrl::fromLocalFile(path)))
            throw mimedocs::Exception(
                tr("No application could open %1").arg(QFileInfo(path).fileName()).toStdString());
    });
}

}  // namespace viewer
