// The viewer's main window: open a message file, read its decoded header values and body,
// and save one of its attachments to a file.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <QString>
#include <QWidget>

#include "MimeDocs.h"

class QListWidget;
class QPlainTextEdit;
class QPushButton;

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
};

// The platform's file-open or file-save dialog: no filter, title or start directory.
class QtFileDialog final : public FileDialog {
public:
    enum class Kind { Open, Save };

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

// Shows the wait cursor for its lifetime.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Owned by the window as its children.
    QPushButton* Button1;
    QPlainTextEdit* Memo1;
    QPlainTextEdit* Memo2;
    QListWidget* ListBox1;

    mimedocs::TMimeDoc MimeDoc1;
    std::unique_ptr<FileDialog> OpenDialog1;
    std::unique_ptr<FileDialog> SaveDialog1;
    // Every error a command raises ends here; the command stops, the program goes on.
    ErrorDisplay ShowError;

    // Open: run OpenDialog1 and show the chosen message.
    void Button1Click();
    // Save the selected attachment to a file chosen in SaveDialog1.
    void ListBox1DblClick();
    // Opens the file named by the bytes `fileName`, as the file system spells it, as if it
    // had been chosen in OpenDialog1 (a start argument, a drop).
    void OpenFile(const std::string& fileName);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void Open(const std::string& fileName);
    void ShowDocument();
    int SelectedIndex() const;
    void RunCommand(const std::function<void()>& command);
};

}  // namespace viewer
