// The window's controls, and what every command shares.
#include "Unit1.h"

#include <exception>

#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSplitter>
#include <QDesktopServices>
#include <QUrl>

#include "ListBox.h"
#include "MailboxFile.h"

namespace viewer {

namespace {

// The least height the user can drag a control down to.
constexpr int kMinControlHeight = 24;

// The colours are the style's palette (text, base and selection), which are the form's black
// on white in the default light palette and stay readable in a dark one.
TextView* NewMemo(QWidget* parent, const char* name, const QString& accessibleName)
{
    auto* memo = new TextView(parent);
    memo->setObjectName(QString::fromLatin1(name));
    memo->setAccessibleName(accessibleName);
    memo->setPlainText(QString::fromLatin1(name));
    return memo;
}

}  // namespace

// Interface: see docs/architecture.md, "Names and texts that are part of the interface".
TForm1::TForm1(QWidget* parent)
    : QWidget(parent), Button1(new QPushButton(QStringLiteral("Open"), this)),
      Memo1(NewMemo(this, "Memo1", tr("Message header"))),
      Memo2(NewMemo(this, "Memo2", tr("Message body"))), ListBox1(new ListBox(this)),
      Splitter1(new QSplitter(Qt::Vertical, this)),
      OpenDialog1(std::make_unique<QtFileDialog>(QtFileDialog::Kind::Open, this)),
      SaveDialog1(std::make_unique<QtFileDialog>(QtFileDialog::Kind::Save, this)),
      FolderDialog(std::make_unique<QtFileDialog>(QtFileDialog::Kind::Folder, this)),
      ShowError([this](const QString& text) { ShowErrorBox(this, text); }),
      Confirm([this](const QString& question) { return AskYesNo(this, question); }),
      OpenWith([](const QUrl& file) { return QDesktopServices::openUrl(file); }),
      PrintDialog1([this](QPrinter& printer) { return RunPrintDialog(printer, this); })
{
    // Interface: see docs/architecture.md, "Names and texts that are part of the interface".
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(WindowTitle());
    // No layout: resizeEvent places the controls, from their places at this size.
    setGeometry(200, 108, kFormWidth, kFormHeight);
    setMinimumSize(kFormWidth, kFormHeight);
    setAcceptDrops(true);

    Button1->setObjectName(QStringLiteral("Button1"));
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    for (QWidget* control : {static_cast<QWidget*>(Memo1), static_cast<QWidget*>(Memo2),
                             static_cast<QWidget*>(ListBox1)}) {
        Splitter1->addWidget(control);
        // Down to a row or two, whatever the control's own hint.
        control->setMinimumHeight(kMinControlHeight);
    }
    connect(Splitter1, &QSplitter::splitterMoved, this, [this] { KeepUserSplit(); });

    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setAccessibleName(tr("Attachments"));
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListBox1->setUniformItemSizes(true);
    // Items are dragged out as files; nothing is dropped into the list.
    ListBox1->setDragEnabled(true);
    ListBox1->setDragDropMode(QAbstractItemView::DragOnly);
    ListBox1->setDefaultDropAction(Qt::CopyAction);
    static_cast<ListBox*>(ListBox1)->DragData = [this](int row) { return NewDragData(row); };
    // Every double-click in the list box is the save command, on an item or not; tooltips
    // and the context menu are the window's too.
    ListBox1->viewport()->installEventFilter(this);
    // Enter and the keyboard's menu key.
    ListBox1->installEventFilter(this);
    ApplyFonts();

    AddShortcuts();
    AddMailboxControls();
    AddFindBar();

    // A file dropped on a text box opens like one dropped on the window; Ctrl+wheel zooms.
    Memo1->viewport()->installEventFilter(this);
    Memo2->viewport()->installEventFilter(this);
    // Over a link the pointer is a hand.
    Memo1->viewport()->setMouseTracking(true);
    Memo2->viewport()->setMouseTracking(true);

    setTabOrder(Memo1, ListBox1);
    setTabOrder(ListBox1, Button1);
    setTabOrder(Button1, PreviousButton);
    setTabOrder(PreviousButton, NextButton);
    setTabOrder(NextButton, Memo2);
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
    if ((watched == Memo1->viewport() && LinkEvent(0, event)) ||
        (watched == Memo2->viewport() && LinkEvent(1, event)))
        return true;
    if ((watched == Memo1->viewport() || watched == Memo2->viewport() ||
         watched == ListBox1->viewport()) &&
        ZoomWheelEvent(event))
        return true;
    if (watched == FindEdit && FindEditEvent(event))
        return true;
    return QWidget::eventFilter(watched, event);
}

}  // namespace viewer
