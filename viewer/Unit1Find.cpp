// Find: a line edit in the top row that finds its text in the header and the body, every
// match highlighted and the current one selected; F3 and Enter go to the next, Shift+F3 to
// the previous, around the end; Esc closes the bar.
#include <algorithm>

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "Find.h"
#include "Unit1.h"

namespace viewer {

namespace {

// In the top row, after Open and the mailbox's controls, to the window's right edge.
constexpr int kFindBarLeft = 347;
constexpr int kFindBarTop = 8;
constexpr int kFindBarHeight = 25;
constexpr int kRightMargin = 8;
constexpr int kFindBarGap = 8;

QTextCharFormat FoundFormat()
{
    QTextCharFormat format;
    format.setBackground(QColor(255, 225, 64));
    format.setForeground(Qt::black);
    return format;
}

}  // namespace

void TForm1::AddFindBar()
{
    FindBar = new QWidget(this);
    FindBar->setObjectName(QStringLiteral("FindBar"));
    auto* layout = new QHBoxLayout(FindBar);
    layout->setContentsMargins(0, 0, 0, 0);
    FindEdit = new QLineEdit(FindBar);
    FindEdit->setObjectName(QStringLiteral("FindEdit"));
    FindEdit->setPlaceholderText(tr("Find"));
    FindEdit->setAccessibleName(tr("Find in the message"));
    FindEdit->setClearButtonEnabled(true);
    FindCount = new QLabel(FindBar);
    FindCount->setObjectName(QStringLiteral("FindCount"));
    layout->addWidget(FindEdit, 1);
    layout->addWidget(FindCount);
    FindBar->hide();
    connect(FindEdit, &QLineEdit::textChanged, this, [this] { FindText(); });
    connect(FindEdit, &QLineEdit::returnPressed, this, [this] { FindNext(); });
    auto* close = new QAction(FindBar);
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    close->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(close, &QAction::triggered, this, [this] { CloseFindBar(); });
    FindBar->addAction(close);
    auto* previous = new QAction(FindBar);
    previous->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Return));
    previous->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(previous, &QAction::triggered, this, [this] { FindPrevious(); });
    FindBar->addAction(previous);
    FindEdit->installEventFilter(this);
}

bool TForm1::FindEditEvent(QEvent* event)
{
    // The line edit would take Ctrl+U to delete its text, as X11 editors do; the window's own
    // keys come first, as they do in the text boxes.
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
    for (const QAction* action : actions()) {
        if (action->shortcuts().contains(pressed)) {
            event->ignore();
            return true;
        }
    }
    return false;
}

void TForm1::PlaceFindBar()
{
    if (FindBar == nullptr)
        return;
    // After a mailbox's Next, which moves right when its count is long.
    int left = kFindBarLeft;
    if (NextButton != nullptr && NextButton->isVisibleTo(this))
        left = std::max(left, NextButton->geometry().right() + 1 + kFindBarGap);
    FindBar->setGeometry(left, kFindBarTop, width() - left - kRightMargin, kFindBarHeight);
}

void TForm1::OpenFindBar()
{
    PlaceFindBar();
    FindBar->show();
    FindEdit->setFocus(Qt::ShortcutFocusReason);
    FindEdit->selectAll();
    FindText();
}

void TForm1::CloseFindBar()
{
    FindBar->hide();
    found_.clear();
    current_ = -1;
    FindText();
    Memo2->setFocus(Qt::OtherFocusReason);
}

void TForm1::FindText()
{
    if (FindBar == nullptr)
        return;
    found_.clear();
    current_ = -1;
    const QString needle = FindEdit->text();
    TextView* const boxes[] = {Memo1, Memo2};
    // One format for all: a body may hold millions of matches.
    const QTextCharFormat format = FoundFormat();
    for (int box = 0; box < 2; ++box) {
        std::vector<TextView::Highlight> highlights = LinkHighlights(box);
        if (FindBar->isVisible()) {
            const std::vector<qsizetype> starts = FindAll(boxes[box]->toPlainText(), needle);
            found_.reserve(found_.size() + starts.size());
            highlights.reserve(highlights.size() + starts.size());
            for (const qsizetype start : starts) {
                found_.push_back({box, start});
                highlights.push_back({start, needle.size(), format});
            }
        }
        boxes[box]->setHighlights(std::move(highlights));
    }
    if (!found_.empty())
        ShowMatch(0);
    else
        FindCount->setText(needle.isEmpty() || !FindBar->isVisible() ? QString() : tr("Not found"));
}

void TForm1::FindNext()
{
    if (!FindBar->isVisible())
        return OpenFindBar();
    if (!found_.empty())
        ShowMatch((current_ + 1) % static_cast<qsizetype>(found_.size()));
}

void TForm1::FindPrevious()
{
    if (!FindBar->isVisible())
        return OpenFindBar();
    if (!found_.empty()) {
        const auto count = static_cast<qsizetype>(found_.size());
        ShowMatch((current_ + count - 1) % count);
    }
}

void TForm1::ShowMatch(qsizetype index)
{
    current_ = index;
    const Match& match = found_[static_cast<std::size_t>(index)];
    TextView* box = match.box == 0 ? Memo1 : Memo2;
    // Selected, which scrolls it into view and draws it apart from the other matches.
    box->setSelection(match.start, match.start + FindEdit->text().size());
    FindCount->setText(tr("%1 of %2").arg(index + 1).arg(found_.size()));
}

}  // namespace viewer
