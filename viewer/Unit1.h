// The viewer's main window: open a message file, read its decoded header values and body,
// and save its attachments to files or open them in the desktop's applications.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <QString>
#include <QWidget>

#include "MimeDocs.h"
#include "TextView.h"

class QListWidget;
class QMenu;
class QPushButton;
class QTemporaryDir;
class QUrl;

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

// Hands a file to the desktop's default application for its type; false when none took it.
using OpenWithDesktop = std::function<bool(const QUrl& file)>;

// The type Qt's MIME database gives the file at `path`, by its name or by its content, when
// that type is one the desktop could run as a program (an executable, a shared library, a
// script, a desktop entry, an installer package, a Windows program); empty otherwise.
QString RunnableType(const QString& path);

// The tooltip of an attachment in the list: its content type and its decoded size.
QString AttachmentToolTip(const mimedocs::TAttachment& attachment);

// The window's size at 96 dots per inch, and the smallest it can be made.
inline constexpr int kFormWidth = 529;
inline constexpr int kFormHeight = 350;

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
    TextView* Memo1;
    TextView* Memo2;
    QListWidget* ListBox1;

    mimedocs::TMimeDoc MimeDoc1;
    std::unique_ptr<FileDialog> OpenDialog1;
    std::unique_ptr<FileDialog> SaveDialog1;
    // Chooses the folder of Save All.
    std::unique_ptr<FileDialog> FolderDialog;
    // Every error a command raises ends here; the command stops, the program goes on.
    ErrorDisplay ShowError;
    // Asked before an attachment the desktop could run as a program is opened.
    Confirmation Confirm;
    OpenWithDesktop OpenWith;

    // Open: run OpenDialog1 and show the chosen message.
    void Button1Click();
    // Save the selected attachment to a file chosen in SaveDialog1.
    void ListBox1DblClick();
    // Open the selected attachment in the desktop's application for its type.
    void OpenAttachment();
    // Save every attachment into a folder chosen in FolderDialog.
    void SaveAllAttachments();
    // Opens the file named by the bytes `fileName`, as the file system spells it, as if it
    // had been chosen in OpenDialog1 (a start argument, a drop).
    void OpenFile(const std::string& fileName);
    // The list's context menu for item `row` (-1: for the list as a whole); the caller owns it.
    QMenu* NewListMenu(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void Open(const std::string& fileName);
    void ShowDocument();
    int SelectedIndex() const;
    void RunCommand(const std::function<void()>& command);
    bool ListViewportEvent(QEvent* event);
    void ShowListMenu(QPoint globalPos, int row);
    QString OpenFolder();

    // The folder last saved into during this run, where the save dialogs open next.
    QString saveFolder_;
    // Attachments handed to other programs are written here; removed with the window.
    std::unique_ptr<QTemporaryDir> openFolder_;
};

}  // namespace viewer
