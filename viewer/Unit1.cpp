// The window's controls, their places as the window resizes, and what every command shares.
#include "Unit1.h"

#include <exception>

#include <QFontDatabase>
#include <QPalette>
#include <QPushButton>
#include <QDesktopServices>
#include <QUrl>

#include "ListBox.h"

namespace viewer {

namespace {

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

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent), Button1(new QPushButton(QStringLiteral("Open"), this)),
      Memo1(NewMemo(this, "Memo1", kMemo1Rect)), Memo2(NewMemo(this, "Memo2", kMemo2Rect)),
      ListBox1(new ListBox(this)),
      OpenDialog1(std::make_unique<QtFileDialog>(QtFileDialog::Kind::Open, this)),
      SaveDialog1(std::make_unique<QtFileDialog>(QtFileDialog::Kind::Save, this)),
      FolderDialog(std::make_unique<QtFileDialog>(QtFileDialog::Kind::Folder, this)),
      ShowError([this](const QString& text) { ShowErrorBox(this, text); }),
      Confirm([this](const QString& question) { return AskYesNo(this, question); }),
      OpenWith([](const QUrl& file) { return QDesktopServices::openUrl(file); })
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(WindowTitle());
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

    AddShortcuts();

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

int TForm1::SelectedIndex() const
{
    const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
    return selected.isEmpty() ? -1 : ListBox1->row(selected.first());
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListBox1->viewport() && ListViewportEvent(event))
        return true;
    if (watched == ListBox1 && ListBoxEvent(event))
        return true;
    if ((watched == Memo1->viewport() || watched == Memo2->viewport()) && TextBoxDropEvent(event))
        return true;
    return QWidget::eventFilter(watched, event);
}

}  // namespace viewer
