// What a window command asks of the user: the file dialogs, the error display, the yes-or-no
// question, and the wait cursor; each a seam the tests put scripted forms in.
#pragma once

#include <functional>
#include <string_view>

#include <QString>

class QPrinter;
class QUrl;
class QWidget;

namespace viewer {

// A modal file dialog as the window drives it; tests put scripted dialogs in place of the
// platform's.
class FileDialog {
public:
    virtual ~FileDialog() = default;
    // Runs the dialog; false when the user cancels, and FileName is then unchanged.
    virtual bool Execute() = 0;
    // The chosen name after Execute; before it, the name the dialog proposes.
    virtual QString FileName() const = 0;
    virtual void SetFileName(const QString& fileName) = 0;
    // The folder the dialog opens in; empty for the platform's choice.
    QString InitialDir() const { return initialDir_; }
    void SetInitialDir(const QString& folder) { initialDir_ = folder; }

private:
    QString initialDir_;
};

// The platform's file-open, file-save or folder dialog: no filter or title.
class QtFileDialog final : public FileDialog {
public:
    enum class Kind { Open, Save, Folder };

    QtFileDialog(Kind kind, QWidget* parent) : kind_(kind), parent_(parent) {}

    bool Execute() override;
    QString FileName() const override { return fileName_; }
    void SetFileName(const QString& fileName) override { fileName_ = fileName; }

private:
    Kind kind_;
    QWidget* parent_;
    QString fileName_;
};

// Shows a command's error to the user; gets the text as it is to be shown.
using ErrorDisplay = std::function<void(const QString& text)>;

// The text the error display shows for an error whose what() is `what`, shown by the display
// rule (a file name in it may be in any encoding): a final "." is added when the last byte
// sorts after ".".
QString ErrorDisplayText(std::string_view what);

// The standard error display: a modal message box captioned with the application's title,
// with the critical icon and an OK button.
void ShowErrorBox(QWidget* parent, const QString& text);

// Asks the user a yes-or-no question; true for yes.
using Confirmation = std::function<bool(const QString& question)>;

// The standard confirmation: a modal question box whose default answer is No.
bool AskYesNo(QWidget* parent, const QString& question);

// Hands a file to the desktop's default application for its type; false when none took it.
using OpenWithDesktop = std::function<bool(const QUrl& file)>;

// Lets the user choose a printer (or a PDF file) and its settings for `printer`; false when
// the user cancels.
using PrintSetup = std::function<bool(QPrinter& printer)>;

// The standard print setup: Qt's print dialog.
bool RunPrintDialog(QPrinter& printer, QWidget* parent);

// Shows the wait cursor for its lifetime.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace viewer
