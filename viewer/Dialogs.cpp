/*
 * Runs the modal dialogs and message boxes a window command needs, through Qt. QtFileDialog starts
 * from the proposed name and folder, and stores a new name only when the user has chosen one.
 * Errors take two steps: ErrorDisplayText makes the text, and ShowErrorBox shows it.
 */
#include "Dialogs.h"

#include <string>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

#include "DisplayText.h"
#include "Mailbox.h"
#include "QtStrings.h"

namespace viewer {

namespace {

// The open dialog, which also takes a Maildir folder (one holding cur/ and new/): named or
// selected when Open is pressed, it is the answer, where Qt's dialog would go into it.
class OpenDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    QString Chosen() const { return maildir_.isEmpty() ? selectedFiles().value(0) : maildir_; }

protected:
    void accept() override
    {
        // QFileDialog::accept() would enter a folder instead of closing, so a single selected
        // Maildir is kept in maildir_ and the dialog is closed through QDialog.
        const QStringList files = selectedFiles();
        if (files.size() == 1 && mimedocs::IsMaildir(ToFileSystemName(files.first()))) {
            maildir_ = files.first();
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }

private:
    QString maildir_;
};

}  // namespace

bool QtFileDialog::Execute()
{
    const QString folder = InitialDir();
    // Folder "/home/a" and name "x.eml" propose "/home/a/x.eml"; an absolute name stays as it is,
    // since QDir::filePath returns it unchanged.
    const QString proposed =
        folder.isEmpty() || fileName_.isEmpty() ? fileName_ : QDir(folder).filePath(fileName_);
    // Stays empty on cancel in each case, which is how the end of the method tells that fileName_
    // must not change.
    QString chosen;
    switch (kind_) {
    case Kind::Open: {
        OpenDialog dialog(parent_, QString(), proposed.isEmpty() ? folder : proposed);
        dialog.setFileMode(QFileDialog::ExistingFile);
        if (dialog.exec() == QDialog::Accepted)
            chosen = dialog.Chosen();
        break;
    }
    case Kind::Save:
        chosen = QFileDialog::getSaveFileName(parent_, QString(),
                                              proposed.isEmpty() ? folder : proposed);
        break;
    case Kind::Folder:
        chosen = QFileDialog::getExistingDirectory(parent_, QString(), folder);
        break;
    }
    if (chosen.isEmpty())
        return false;
    fileName_ = chosen;
    return true;
}

QString ErrorDisplayText(std::string_view what)
{
    std::string text(what);
    // Compared as unsigned, so that a UTF-8 byte from 0x80 up also gets the full stop where char
    // is signed. "not found" becomes "not found."; a text ending in ")" (0x29) stays as it is.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
        text += '.';
    return FromUtf8(mimedocs::DisplayText(text));
}

void ShowErrorBox(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, parent);
    box.exec();
}

bool AskYesNo(QWidget* parent, const QString& question)
{
    return QMessageBox::question(parent, QGuiApplication::applicationDisplayName(), question,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

bool RunPrintDialog(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

// Qt stacks override cursors, so each constructor call needs its one restore; nested objects bring
// back the outer cursor.
WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

}  // namespace viewer
