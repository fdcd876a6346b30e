// Save As of the selected attachment and Save All into a folder.
#include <QFileInfo>

#include "Extract.h"
#include "QtStrings.h"
#include "SafeFileName.h"
#include "Unit1.h"

namespace viewer {

void TForm1::ListBox1DblClick()
{
    RunCommand([this] {
        const mimedocs::TAttachment& attachment = MimeDoc1.GetAttachment(SelectedIndex());
        // The saved name, the one mimedump --extract writes: a name from the message cannot
        // steer the file elsewhere, and it reads as the list shows it.
        SaveDialog1->SetFileName(FromUtf8(mimedocs::SavedFileName(attachment.FileName)));
        SaveDialog1->SetInitialDir(saveFolder_);
        if (!SaveDialog1->Execute())
            return;
        const QString target = SaveDialog1->FileName();
        MimeDoc1.GetAttachment(SelectedIndex()).Data.SaveToFile(ToFileSystemName(target));
        saveFolder_ = QFileInfo(target).absolutePath();
    });
}

void TForm1::SaveAllAttachments()
{
    RunCommand([this] {
        if (MimeDoc1.Attachments().Empty())
            return;
        FolderDialog->SetInitialDir(saveFolder_);
        if (!FolderDialog->Execute())
            return;
        const QString folder = FolderDialog->FileName();
        // As mimedump --extract: every attachment that can be written is; the first error
        // is shown once all have been tried.
        std::string firstError;
        mimedocs::ExtractAttachments(
            MimeDoc1, ToFileSystemName(folder),
            [&firstError](int, const std::string&, const mimedocs::Exception& error) {
                if (firstError.empty())
                    firstError = error.what();
            });
        saveFolder_ = folder;
        if (!firstError.empty())
            throw mimedocs::Exception(firstError);
    });
}

}  // namespace viewer
