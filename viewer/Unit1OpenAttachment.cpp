// Open of an attachment: written into the window's private folder and handed to the desktop's
// application for its type, after a question when the desktop could run it as a program.
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include "Extract.h"
#include "QtStrings.h"
#include "Runnable.h"
#include "SafeFileName.h"
#include "Unit1.h"
#include "classlib/Files.h"

namespace viewer {

QString TForm1::OpenFolder()
{
    if (!openFolder_) {
        // Made with mode 0700, so no other user can read or swap what is handed over.
        auto folder = std::make_unique<QTemporaryDir>(
            QDir::temp().filePath(QCoreApplication::applicationName() + QStringLiteral("-XXXXXX")));
        if (!folder->isValid())
            throw mimedocs::EFCreateError(ToFileSystemName(folder->path()));
        openFolder_ = std::move(folder);
    }
    return openFolder_->path();
}

void TForm1::OpenAttachment()
{
    RunCommand([this] {
        const int index = SelectedIndex();
        const mimedocs::TAttachment& attachment = MimeDoc1.GetAttachment(index);
        // Under its saved name, by the rules of Save All: a second Open of the same name gets
        // a number rather than replacing a file another program may still be reading.
        mimedocs::NewFileFolder folder(ToFileSystemName(OpenFolder()));
        const std::string written = folder.PathOf(folder.Write(
            mimedocs::ExtractedFileName(attachment.FileName, index), attachment.Data.Bytes()));
        // Read-only: the application should not take it for the user's own copy to edit.
        ::chmod(written.c_str(), S_IRUSR);
        const QString path = FromFileSystemName(written);
        const QString type = RunnableType(path);
        if (!type.isEmpty() && !Confirm(tr("\"%1\" could be run as a program (%2). Open it anyway?")
                                            .arg(QFileInfo(path).fileName(), type)))
            return;
        if (!OpenWith(QUrl::fromLocalFile(path)))
            throw mimedocs::Exception(
                tr("No application could open %1").arg(QFileInfo(path).fileName()).toStdString());
    });
}

}  // namespace viewer
