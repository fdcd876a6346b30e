#include "Unit1.h"

#include <array>
#include <exception>

#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolTip>
#include <QStringDecoder>
#include <QUrl>

#include "DisplayText.h"
#include "Extract.h"
#include "SafeFileName.h"
#include "classlib/Files.h"

namespace viewer {

namespace {

// A name from a dialog becomes the file system's bytes here, once, where the file is opened
// or created.
std::string ToFileSystemName(const QString& name) { return QFile::encodeName(name).toStdString(); }

QString FromFileSystemName(const std::string& name)
{
    return QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
}

// UTF-8 from the display rule, as it is: a byte-order mark at its start is text too, which
// QString::fromUtf8 would drop.
QString FromUtf8(std::string_view text)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return utf8.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

// Texts of the message, shown by the display rule and converted to QString once.
QString DisplayLines(mimedocs::Lines entries) { return FromUtf8(mimedocs::DisplayLines(entries)); }

// The first local file a drag carries, as the bytes the file system names it by (empty when
// it carries none). The URL's percent-escapes are the file name's own bytes, which need not
// be UTF-8: decoded to a QString they would be lost.
std::string DraggedFile(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1())
                .toStdString();
    }
    return {};
}

// The controls' places at the window's own size; resizing moves and stretches them from here.
constexpr QRect kButton1Rect(8, 8, 75, 25);
constexpr QRect kMemo1Rect(8, 40, 497, 65);
constexpr QRect kMemo2Rect(8, 112, 497, 129);
constexpr QRect kListBox1Rect(8, 248, 497, 65);

TextView* NewMemo(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* memo = new TextView(parent);
    memo->setObjectName(QString::fromLatin1(name));
    memo->setGeometry(geometry);
    // The system's fixed-pitch font at 11 pixels stands in for the form's "Fixedsys".
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(11);
    font.setKerning(false);
    memo->setFont(font);
    QPalette palette = memo->palette();
    palette.setColor(QPalette::Text, Qt::black);
    memo->setPalette(palette);
    memo->setPlainText(QString::fromLatin1(name));
    return memo;
}

// The window's list box. A click, a drag or a double-click below the items keeps the
// selection, as the platform's list box does (a double-click there still saves the selected
// item); Qt's list would clear it.
class ListBox final : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override
    {
        if (!index.isValid() && event != nullptr &&
            (event->type() == QEvent::MouseButtonPress ||
             event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseMove ||
             event->type() == QEvent::MouseButtonDblClick))
            return QItemSelectionModel::NoUpdate;
        return QListWidget::selectionCommand(index, event);
    }
};

// A size as people read it, with the exact count beside it once it is more than a few bytes.
QString HumanSize(std::size_t size)
{
    const QLocale locale;
    const auto bytes = static_cast<qint64>(size);
    if (bytes < 1024)
        return locale.formattedDataSize(bytes);
    return QStringLiteral("%1 (%2 bytes)")
        .arg(locale.formattedDataSize(bytes, 1), locale.toString(bytes));
}

}  // namespace

bool QtFileDialog::Execute()
{
    const QString folder = InitialDir();
    const QString proposed =
        folder.isEmpty() || fileName_.isEmpty() ? fileName_ : QDir(folder).filePath(fileName_);
    QString chosen;
    switch (kind_) {
    case Kind::Open:
        chosen = QFileDialog::getOpenFileName(parent_, QString(),
                                              proposed.isEmpty() ? folder : proposed);
        break;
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

QString RunnableType(const QString& path)
{
    // What a desktop runs, or installs, when asked to open it, by the names Qt's database
    // (shared-mime-info) uses; a type that a later database calls otherwise is an alias there.
    static const std::array kRunnable = {
        "application/x-executable",  // programs, and the scripts of most languages
        "application/x-pie-executable",
        "application/x-sharedlib",
        "application/x-shellscript",
        "application/x-desktop",  // a desktop entry names a command
        "text/vbscript",
        "application/x-ms-dos-executable",
        "application/x-msdownload",
        "application/vnd.microsoft.portable-executable",
        "application/x-ms-shortcut",
        "application/x-bat",
        "application/x-msi",
        "application/vnd.debian.binary-package",
        "application/x-rpm",
        "application/vnd.flatpak",
        "application/vnd.flatpak.ref",
        "application/vnd.snap",
        "application/vnd.appimage",
    };
    const QMimeDatabase database;
    // By name and by content each: a program named "report.pdf" is still a program.
    for (const auto mode : {QMimeDatabase::MatchExtension, QMimeDatabase::MatchContent}) {
        const QMimeType type = database.mimeTypeForFile(path, mode);
        for (const char* runnable : kRunnable) {
            if (type.inherits(QString::fromLatin1(runnable)))
                return type.name();
        }
    }
    return {};
}

QString AttachmentToolTip(const mimedocs::TAttachment& attachment)
{
    const QString size = HumanSize(attachment.Data.Size());
    if (attachment.ContentType.empty())
        return size;
    return FromUtf8(attachment.ContentType) + u'\n' + size;
}

QString ErrorDisplayText(std::string_view what)
{
    std::string text(what);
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

WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

TForm1::TForm1(QWidget* parent)
    : QWidget(parent), Button1(new QPushButton(QStringLiteral("Open"), this)),
      Memo1(NewMemo(this, "Memo1", kMemo1Rect)), Memo2(NewMemo(this, "Memo2", kMemo2Rect)),
      ListBox1(new ListBox(this)),
      OpenDialog1(std::make_unique<QtFileDialog>(QtFileDialog::Kind::Open, this)),
      SaveDialog1(std::make_unique<QtFileDialog>(QtFileDialog::Kind::Save, this)),
      FolderDialog(std::make_unique<QtFileDialog>(QtFileDialog::Kind::Folder, this)),
      ShowError([this](const QString& text) { ShowErrorBox(this, text); }),
      Confirm([this](const QString& question) {
          return QMessageBox::question(this, QGuiApplication::applicationDisplayName(), question,
                                       QMessageBox::Yes | QMessageBox::No,
                                       QMessageBox::No) == QMessageBox::Yes;
      }),
      OpenWith([](const QUrl& file) { return QDesktopServices::openUrl(file); })
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    // No layout: resizeEvent places the controls, from their places at this size.
    setGeometry(200, 108, kFormWidth, kFormHeight);
    setMinimumSize(kFormWidth, kFormHeight);
    // The default sans-serif at 11 pixels stands in for the form's "MS Sans Serif".
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(11);
    setFont(font);
    setAcceptDrops(true);

    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(kButton1Rect);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(kListBox1Rect);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListBox1->setUniformItemSizes(true);
    // Every double-click in the list box is the save command, on an item or not; tooltips
    // and the context menu are the window's too.
    ListBox1->viewport()->installEventFilter(this);
    // Enter and the keyboard's menu key.
    ListBox1->installEventFilter(this);

    const auto addShortcut = [this](std::initializer_list<QKeySequence> keys, auto slot) {
        auto* action = new QAction(this);
        action->setShortcuts(QList<QKeySequence>(keys));
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
    };
    addShortcut({QKeySequence(Qt::CTRL | Qt::Key_O)}, [this] { Button1Click(); });
    addShortcut({QKeySequence(Qt::CTRL | Qt::Key_Q), QKeySequence(Qt::CTRL | Qt::Key_W)},
                [this] { close(); });

    // A file dropped on a text box opens like one dropped on the window.
    Memo1->viewport()->installEventFilter(this);
    Memo2->viewport()->installEventFilter(this);

    setTabOrder(Memo1, ListBox1);
    setTabOrder(ListBox1, Button1);
    setTabOrder(Button1, Memo2);
}

TForm1::~TForm1() = default;

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The text boxes and the list widen with the window; the body box takes the extra height,
    // and the list keeps its height and its distance from the bottom edge.
    const int wider = width() - kFormWidth;
    const int taller = height() - kFormHeight;
    Button1->setGeometry(kButton1Rect);
    Memo1->setGeometry(kMemo1Rect.adjusted(0, 0, wider, 0));
    Memo2->setGeometry(kMemo2Rect.adjusted(0, 0, wider, taller));
    ListBox1->setGeometry(kListBox1Rect.adjusted(0, 0, wider, 0).translated(0, taller));
}

void TForm1::RunCommand(const std::function<void()>& command)
{
    // No exception may cross Qt's event loop: the command stops here and its error is shown.
    try {
        command();
    } catch (const std::exception& e) {
        ShowError(ErrorDisplayText(e.what()));
    }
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
    try {
        // The window must not hang on a FIFO without a writer or a silent pipe; a command-line
        // tool, like cat, may wait.
        MimeDoc1.Source().LoadFromFile(fileName, mimedocs::Waiting::Bounded);
    } catch (const mimedocs::EFOpenError&) {
        // The file was not read: the document and the controls stay as they were.
        throw;
    } catch (...) {
        // The parse failed part-way: the controls show what the document now holds, so the
        // list never offers attachments whose records are gone.
        ShowDocument();
        throw;
    }
    ShowDocument();
}

void TForm1::ShowDocument()
{
    Memo1->setPlainText(DisplayLines(MimeDoc1.Header().Lines()));
    Memo2->setPlainText(DisplayLines(MimeDoc1.Body().Lines()));
    QStringList names;
    const auto entries = MimeDoc1.Attachments().Lines();
    names.reserve(static_cast<qsizetype>(entries.size()));
    for (const auto entry : entries)
        names.append(FromUtf8(mimedocs::DisplayText(entry)));
    ListBox1->clear();
    ListBox1->addItems(names);
}

int TForm1::SelectedIndex() const
{
    const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
    return selected.isEmpty() ? -1 : ListBox1->row(selected.first());
}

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

QMenu* TForm1::NewListMenu(int row)
{
    auto* menu = new QMenu(this);
    if (row >= 0) {
        menu->addAction(tr("Open"), this, [this] { OpenAttachment(); });
        menu->addAction(tr("Save As..."), this, [this] { ListBox1DblClick(); });
    }
    QAction* all = menu->addAction(tr("Save All..."), this, [this] { SaveAllAttachments(); });
    all->setEnabled(ListBox1->count() > 0);
    return menu;
}

void TForm1::ShowListMenu(QPoint globalPos, int row)
{
    QMenu* menu = NewListMenu(row);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

bool TForm1::ListViewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        ListBox1DblClick();
        return true;
    case QEvent::ToolTip: {
        // Made when asked for: a message may have a hundred thousand attachments.
        auto* help = static_cast<QHelpEvent*>(event);
        QListWidgetItem* item = ListBox1->itemAt(help->pos());
        const int row = item == nullptr ? -1 : ListBox1->row(item);
        if (row < 0 || row >= MimeDoc1.Attachments().Count()) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        QToolTip::showText(help->globalPos(), AttachmentToolTip(MimeDoc1.GetAttachment(row)),
                           ListBox1->viewport(), ListBox1->visualItemRect(item));
        return true;
    }
    case QEvent::ContextMenu: {
        auto* menu = static_cast<QContextMenuEvent*>(event);
        QListWidgetItem* item = ListBox1->itemAt(menu->pos());
        if (item != nullptr)
            ListBox1->setCurrentItem(item);
        ShowListMenu(menu->globalPos(), item == nullptr ? -1 : ListBox1->row(item));
        return true;
    }
    default:
        return false;
    }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListBox1->viewport() && ListViewportEvent(event))
        return true;
    if (watched == ListBox1) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                ListBox1DblClick();
                return true;
            }
        } else if (event->type() == QEvent::ContextMenu &&
                   static_cast<QContextMenuEvent*>(event)->reason() ==
                       QContextMenuEvent::Keyboard) {
            // From the keyboard: the menu of the selected item, shown over it.
            const int row = SelectedIndex();
            QListWidgetItem* item = ListBox1->item(row);
            const QRect at =
                item != nullptr ? ListBox1->visualItemRect(item) : ListBox1->viewport()->rect();
            ShowListMenu(ListBox1->viewport()->mapToGlobal(at.center()), row);
            return true;
        }
    }
    if (watched == Memo1->viewport() || watched == Memo2->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (DraggedFile(drag->mimeData()).empty())
                break;
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (DraggedFile(drop->mimeData()).empty())
                break;
            dropEvent(drop);
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DraggedFile(event->mimeData()).empty())
        event->acceptProposedAction();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event)
{
    if (!DraggedFile(event->mimeData()).empty())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    std::string file = DraggedFile(event->mimeData());
    if (file.empty())
        return;
    event->acceptProposedAction();
    // Opened once the drop is over: the dragging program waits for its end, and an error box
    // must not hold it up.
    QMetaObject::invokeMethod(
        this, [this, name = std::move(file)] { OpenFile(name); }, Qt::QueuedConnection);
}

}  // namespace viewer
