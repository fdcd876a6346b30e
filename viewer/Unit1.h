// The viewer's main window: open a message file, read its decoded header values and body,
// and save its attachments to files or open them in the desktop's applications. Its members
// are defined by command: Unit1.cpp (the controls), Unit1Sizes.cpp (their sizes and the
// zoom), Unit1Open.cpp,
// Unit1Save.cpp, Unit1OpenAttachment.cpp, Unit1Keys.cpp (keys, the list's menu and tooltips),
// Unit1Drop.cpp and Unit1Mailbox.cpp (the messages of an mbox or a Maildir, one at a time).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QWidget>

#include "Dialogs.h"
#include "Links.h"
#include "MimeDocs.h"
#include "PrivateFolder.h"
#include "TextView.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressDialog;
class QMimeData;
class QPushButton;
class QSplitter;

namespace mimedocs {
class MailboxFile;
}

namespace viewer {

// The tooltip of an attachment in the list: its content type and its decoded size.
QString AttachmentToolTip(const mimedocs::TAttachment& attachment);

// The window's title: "Form1", which scripts look for, and after an Open " — " and the
// display name of the file's last path component (by the display rule: it may be any bytes).
QString WindowTitle(const std::string& fileName = {});

// The window's size at 96 dots per inch, and the smallest it can be made.
inline constexpr int kFormWidth = 529;
inline constexpr int kFormHeight = 350;

// The zoom of the text boxes and the list, in percent: from 50 to 400 in steps of 10.
inline constexpr int kZoomStep = 10;
inline constexpr int kZoomMin = 50;
inline constexpr int kZoomMax = 400;

// The format that marks a drag out of the list with the id of the process it came from:
// dropped back on one of that process's windows, it is not opened (an attachment dragged a
// little way would replace the message shown).
inline constexpr char kOwnDragFormat[] = "application/x-mimeview-drag-source";

// Interface: see docs/architecture.md, "Names and texts that are part of the interface".
class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Owned by the window as its children.
    // Interface: see docs/architecture.md, "Names and texts that are part of the interface".
    QPushButton* Button1;
    TextView* Memo1;
    TextView* Memo2;
    QListWidget* ListBox1;
    // Holds Memo1, Memo2 and ListBox1, top to bottom, with a handle between each two.
    QSplitter* Splitter1;
    // Beside Open, shown while a mailbox of several messages is open: the message shown
    // ("2 / 40") and the buttons to the one before and after it.
    QPushButton* PreviousButton;
    QLabel* MessageNumber;
    QPushButton* NextButton;
    // The find bar in the top row, shown by Ctrl+F: the text to find and "3 of 17".
    QWidget* FindBar = nullptr;
    QLineEdit* FindEdit = nullptr;
    QLabel* FindCount = nullptr;

    // Interface: see docs/architecture.md, "Names and texts that are part of the interface".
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
    // Chooses the printer of Print.
    PrintSetup PrintDialog1;
    // Told how far the index of a mailbox has come (bytes of an mbox, files of a Maildir) while
    // it takes long; false cancels the open. By default a progress dialog with Cancel.
    std::function<bool(std::uint64_t done, std::uint64_t total)> IndexProgress;
    // How long an index runs before IndexProgress is told.
    int IndexProgressDelayMs = 300;

    // Open: run OpenDialog1 and show the chosen message.
    // Interface: see docs/architecture.md, "Names and texts that are part of the interface".
    void Button1Click();
    // Save the selected attachment to a file chosen in SaveDialog1.
    // Interface: see docs/architecture.md, "Names and texts that are part of the interface".
    void ListBox1DblClick();
    // Open the selected attachment: an attached message in a new window of this program,
    // anything else in the desktop's application for its type.
    void OpenAttachment();
    // Save every attachment into a folder chosen in FolderDialog.
    void SaveAllAttachments();
    // Find: open the find bar (Ctrl+F), go to the next match (F3, Enter) or the previous one
    // (Shift+F3), around the ends; without the bar open, F3 opens it.
    void OpenFindBar();
    void FindNext();
    void FindPrevious();
    // View Source: the message file as it is, through the display rule, in a read-only window
    // of its own.
    void ViewSource();
    // Print the header and body text, as the boxes show them, on a printer chosen in
    // PrintDialog1 (a PDF file will do).
    void Print();
    // Opens the file named by the bytes `fileName`, as the file system spells it, as if it
    // had been chosen in OpenDialog1 (a start argument, a drop).
    void OpenFile(const std::string& fileName);
    // The list's context menu for item `row` (-1: for the list as a whole); the caller owns it.
    QMenu* NewListMenu(int row);
    // What a drag of item `row` out of the list carries: the attachment written under its
    // saved name into the private folder, offered as a copy; nullptr for a file the desktop
    // could run, which only Save As writes. The caller owns it.
    QMimeData* NewDragData(int row);
    // Shows the message `text` (a whole message file's bytes) under the name `name`, as an
    // Open of a file of that name would.
    void OpenMessageText(std::string text, const std::string& name);
    // The fonts of both text boxes and the list, in percent of their own size (100); kept to
    // kZoomMin..kZoomMax.
    int Zoom() const { return zoom_; }
    void SetZoom(int percent);
    // The message before or after the one shown, in the open mailbox (Ctrl+Page Up, Ctrl+Page
    // Down); nothing at either end. One that cannot be read is named and stepped over.
    void PreviousMessage();
    void NextMessage();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void RunCommand(const std::function<void()>& command);
    int SelectedIndex() const;
    // Unit1Open.cpp
    void Open(const std::string& fileName);
    // Runs `load`, which fills MimeDoc1 from `fileName`, then shows what the document holds
    // under that name and runs `shown`; a file that was not read leaves the document and the
    // controls as they were.
    void LoadAndShow(const std::string& fileName, const std::function<void()>& load,
                     const std::function<void()>& shown = {});
    // The document's views in the controls, and the window titled by `fileName`.
    void ShowDocument(const std::string& fileName);
    // Unit1Find.cpp
    void AddFindBar();
    void PlaceFindBar();
    void CloseFindBar();
    void FindText();
    // A key of the window's own pressed in the find bar: the window takes it.
    bool FindEditEvent(QEvent* event);
    void ShowMatch(qsizetype index);
    // Unit1Links.cpp
    void FindBoxLinks();
    std::vector<TextView::Highlight> LinkHighlights(int box) const;
    const Link* LinkAt(int box, QPoint at);
    bool LinkEvent(int box, QEvent* event);
    // Unit1Mailbox.cpp
    void AddMailboxControls();
    // Shows an opened mailbox: indexed once, then its first message shown. A cancelled index
    // leaves the window as it was.
    void OpenMailbox(std::unique_ptr<mimedocs::MailboxFile> mailbox);
    bool IndexMailbox(mimedocs::MailboxFile& mailbox);
    bool ShowIndexProgress(std::uint64_t done, std::uint64_t total);
    void ShowMessage(std::size_t index);
    void ShowMessageNumber(std::size_t index);
    void StepMessage(std::ptrdiff_t step);
    void CloseMailbox();
    // Unit1OpenAttachment.cpp
    std::string OpenFolder();
    void OpenMessageWindow(const mimedocs::TAttachment& attachment, const std::string& name);
    // Unit1Sizes.cpp
    void ApplyFonts();
    void PlaceControls();
    void FitToContent();
    void KeepUserSplit();
    bool ZoomWheelEvent(QEvent* event);
    // The runnable type of attachment `index` (RunnableType), by the name it is written under.
    QString RunnableTypeOf(int index) const;
    // Unit1Keys.cpp
    void AddShortcuts();
    void ShowListMenuFromKeyboard();
    bool ListBoxEvent(QEvent* event);
    bool ListViewportEvent(QEvent* event);
    void ShowListMenu(QPoint globalPos, int row);
    // Unit1Drop.cpp: a drag or drop on a text box, which opens like one on the window.
    bool TextBoxDropEvent(QEvent* event);

    // The folder last saved into during this run, where the save dialogs open next.
    QString saveFolder_;
    // Attachments handed to other programs are written here; removed with the window.
    std::unique_ptr<PrivateFolder> openFolder_;
    // The find bar's matches, header's first, and the one shown (-1: none).
    struct Match {
        int box;  // 0: the header, 1: the body
        qsizetype start;
    };
    std::vector<Match> found_;
    qsizetype current_ = -1;
    // The links of the header and of the body.
    std::vector<Link> links_[2];
    int zoom_ = 100;
    // Wheel turns under one step, kept until they make one.
    int wheelAngle_ = 0;
    // The split the user chose by a handle, as shares of the height, until the next Open;
    // empty while the sizes follow the content.
    QList<double> userSplit_;
    // The mailbox open, if it holds several messages, and the one shown (from 0).
    std::unique_ptr<mimedocs::MailboxFile> mailbox_;
    std::size_t shown_ = 0;
    std::unique_ptr<QProgressDialog> progress_;
    int drags_ = 0;
};

}  // namespace viewer
