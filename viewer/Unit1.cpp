#include "Unit1.h"

#include <exception>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>

#include "DisplayText.h"
#include "SafeFileName.h"

namespace viewer {

namespace {

// A name from a dialog becomes the file system's bytes here, once, where the file is opened
// or created.
std::string ToFileSystemName(const QString& name)
{
    return QFile::encodeName(name).toStdString();
}

QString FromFileSystemName(const std::string& name)
{
    return QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
}

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Texts of the message, shown by the display rule and converted to QString once.
QString DisplayLines(mimedocs::Lines entries)
{
    return FromUtf8(mimedocs::DisplayLines(entries));
}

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

QPlainTextEdit* NewMemo(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(QString::fromLatin1(name));
    memo->setGeometry(geometry);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab moves the focus on, as the window's tab order expects.
    memo->setTabChangesFocus(true);
    // The system's fixed-pitch font at 11 pixels stands in for the form's "Fixedsys".
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(11);
    memo->setFont(font);
    QPalette palette = memo->palette();
    palette.setColor(QPalette::Text, Qt::black);
    memo->setPalette(palette);
    memo->setPlainText(QString::fromLatin1(name));
    return memo;
}

}  // namespace

bool QtFileDialog::Execute()
{
    const QString chosen = kind_ == Kind::Open
                               ? QFileDialog::getOpenFileName(parent_, QString(), fileName_)
                               : QFileDialog::getSaveFileName(parent_, QString(), fileName_);
    if (chosen.isEmpty())
        return false;
    fileName_ = chosen;
    return true;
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

WaitCursor::WaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    QApplication::restoreOverrideCursor();
}

TForm1::TForm1(QWidget* parent)
    : QWidget(parent),
      Button1(new QPushButton(QStringLiteral("Open"), this)),
      Memo1(NewMemo(this, "Memo1", QRect(8, 40, 497, 65))),
      Memo2(NewMemo(this, "Memo2", QRect(8, 112, 497, 129))),
      ListBox1(new QListWidget(this)),
      OpenDialog1(std::make_unique<QtFileDialog>(QtFileDialog::Kind::Open, this)),
      SaveDialog1(std::make_unique<QtFileDialog>(QtFileDialog::Kind::Save, this)),
      ShowError([this](const QString& text) { ShowErrorBox(this, text); })
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    // No layout: the controls keep their places and sizes when the window is resized.
    setGeometry(200, 108, 529, 350);
    // The default sans-serif at 11 pixels stands in for the form's "MS Sans Serif".
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(11);
    setFont(font);
    setAcceptDrops(true);

    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(8, 8, 75, 25);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(8, 248, 497, 65);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListBox1->setUniformItemSizes(true);
    // Every double-click in the list box is the save command, on an item or not.
    ListBox1->viewport()->installEventFilter(this);

    // A file dropped on a text box opens like one dropped on the window.
    Memo1->viewport()->installEventFilter(this);
    Memo2->viewport()->installEventFilter(this);

    setTabOrder(Memo1, ListBox1);
    setTabOrder(ListBox1, Button1);
    setTabOrder(Button1, Memo2);
}

TForm1::~TForm1() = default;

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
        MimeDoc1.Source().LoadFromFile(fileName);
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
        if (!SaveDialog1->Execute())
            return;
        MimeDoc1.GetAttachment(SelectedIndex())
            .Data.SaveToFile(ToFileSystemName(SaveDialog1->FileName()));
    });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListBox1->viewport() && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        ListBox1DblClick();
        return true;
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
