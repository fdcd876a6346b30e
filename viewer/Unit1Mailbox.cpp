// Mailboxes: an mbox file or a Maildir folder opens on its first message, with its number and
// Previous and Next beside Open. The mailbox is indexed once, in one pass; only the message
// shown is read and parsed, and the mailbox is never written.
#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>

#include "MailboxFile.h"
#include "SignalQuit.h"
#include "Unit1.h"

namespace viewer {

namespace {

// Beside Open, in the top row.
constexpr QRect kPreviousRect(91, 8, 75, 25);
constexpr QRect kMessageNumberRect(170, 8, 90, 25);
constexpr QRect kNextRect(264, 8, 75, 25);
constexpr int kControlGap = kNextRect.left() - kMessageNumberRect.right() - 1;
constexpr int kLabelMargin = 8;

constexpr int kProgressSteps = 1000;

// Shows the first message from `index` on, by `step`, that can be read, out of `count`; the
// ones that cannot (a Maildir file that vanished, an mbox cut short since its index) are
// stepped over, the first one's error kept in `skipped`. Returns the one shown, if any.
std::optional<std::size_t> ShowFirstReadable(std::ptrdiff_t index, std::ptrdiff_t step,
                                             std::size_t count, std::string& skipped,
                                             const std::function<void(std::size_t)>& show)
{
    for (; index >= 0 && static_cast<std::size_t>(index) < count; index += step) {
        try {
            show(static_cast<std::size_t>(index));
            return static_cast<std::size_t>(index);
        } catch (const mimedocs::EFOpenError& error) {
            if (skipped.empty())
                skipped = error.what();
        }
    }
    return std::nullopt;
}

}  // namespace

void TForm1::AddMailboxControls()
{
    PreviousButton = new QPushButton(tr("Previous"), this);
    PreviousButton->setObjectName(QStringLiteral("PreviousButton"));
    PreviousButton->setGeometry(kPreviousRect);
    connect(PreviousButton, &QPushButton::clicked, this, [this] { PreviousMessage(); });
    MessageNumber = new QLabel(this);
    MessageNumber->setObjectName(QStringLiteral("MessageNumber"));
    MessageNumber->setGeometry(kMessageNumberRect);
    MessageNumber->setAlignment(Qt::AlignCenter);
    NextButton = new QPushButton(tr("Next"), this);
    NextButton->setObjectName(QStringLiteral("NextButton"));
    NextButton->setGeometry(kNextRect);
    connect(NextButton, &QPushButton::clicked, this, [this] { NextMessage(); });
    for (QWidget* control :
         {static_cast<QWidget*>(PreviousButton), static_cast<QWidget*>(MessageNumber),
          static_cast<QWidget*>(NextButton)})
        control->hide();

    const auto addShortcut = [this](QKeySequence key, auto slot) {
        auto* action = new QAction(this);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
    };
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), [this] { NextMessage(); });
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), [this] { PreviousMessage(); });

    IndexProgress = [this](std::uint64_t done, std::uint64_t total) {
        return ShowIndexProgress(done, total);
    };
}

bool TForm1::ShowIndexProgress(std::uint64_t done, std::uint64_t total)
{
    if (!progress_) {
        progress_ = std::make_unique<QProgressDialog>(tr("Reading the mailbox..."), tr("Cancel"), 0,
                                                      kProgressSteps, this);
        progress_->setWindowModality(Qt::WindowModal);
        progress_->setMinimumDuration(0);
    }
    const double part = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 0;
    progress_->setValue(static_cast<int>(part * kProgressSteps));
    QApplication::processEvents();
    return !progress_->wasCanceled();
}

bool TForm1::IndexMailbox(mimedocs::MailboxFile& mailbox)
{
    QElapsedTimer timer;
    timer.start();
    bool going = true;
    // A signal that ends the program stops the index as a Cancel does: the event loop it
    // quits is not running while the index does.
    while (going && !TerminationRequested() && mailbox.IndexNext())
        if (timer.elapsed() >= IndexProgressDelayMs)
            going = IndexProgress(mailbox.IndexedAmount(), mailbox.TotalAmount());
    progress_.reset();
    return going && !TerminationRequested();
}

void TForm1::OpenMailbox(std::unique_ptr<mimedocs::MailboxFile> mailbox)
{
    const std::string fileName = mailbox->Path();
    if (!IndexMailbox(*mailbox))
        return;
    if (mailbox->Count() == 0) {
        LoadAndShow(fileName, [this] { MimeDoc1.Source().Clear(); });
        CloseMailbox();
        return;
    }
    // The first message that can be read is read before the window takes the mailbox (the
    // ones before it named and stepped over); when none can, the window stays as it was.
    std::string skipped;
    const std::optional<std::size_t> first =
        ShowFirstReadable(0, 1, mailbox->Count(), skipped, [&](std::size_t index) {
            LoadAndShow(fileName,
                        [&] { mailbox->Load(mailbox->Message(index), MimeDoc1.Source()); });
        });
    if (!first)
        throw mimedocs::Exception(skipped);
    if (mailbox->Count() == 1) {
        // A mailbox of one message shows as a file of that message.
        CloseMailbox();
        return;
    }
    mailbox_ = std::move(mailbox);
    ShowMessageNumber(*first);
    if (!skipped.empty())
        throw mimedocs::Exception(skipped);
}

void TForm1::ShowMessage(std::size_t index)
{
    // Parsed part-way, the message is shown as far as it goes, under its own number too.
    if (index != shown_)
        LoadAndShow(
            mailbox_->Path(), [&] { mailbox_->Load(mailbox_->Message(index), MimeDoc1.Source()); },
            [&] { ShowMessageNumber(index); });
    else
        ShowMessageNumber(index);
}

void TForm1::ShowMessageNumber(std::size_t index)
{
    shown_ = index;
    MessageNumber->setText(QStringLiteral("%1 / %2").arg(index + 1).arg(mailbox_->Count()));
    PreviousButton->setEnabled(index > 0);
    NextButton->setEnabled(index + 1 < mailbox_->Count());
    // Wide enough for the mailbox's count (a list's archive may hold a million messages),
    // whatever the number shown, so that Next stays under the pointer; the find bar moves
    // along.
    const QString widest = QStringLiteral("%1 / %1").arg(mailbox_->Count());
    const int width =
        std::max(kMessageNumberRect.width(),
                 MessageNumber->fontMetrics().horizontalAdvance(widest) + kLabelMargin);
    MessageNumber->resize(width, kMessageNumberRect.height());
    NextButton->move(MessageNumber->geometry().right() + 1 + kControlGap, kNextRect.top());
    PreviousButton->show();
    MessageNumber->show();
    NextButton->show();
    PlaceFindBar();
}

void TForm1::StepMessage(std::ptrdiff_t step)
{
    RunCommand([this, step] {
        if (!mailbox_)
            return;
        // One that cannot be read is named and stepped over, so the ones after it can still
        // be reached.
        std::string skipped;
        ShowFirstReadable(static_cast<std::ptrdiff_t>(shown_) + step, step, mailbox_->Count(),
                          skipped, [this](std::size_t index) { ShowMessage(index); });
        if (!skipped.empty())
            throw mimedocs::Exception(skipped);
    });
}

void TForm1::CloseMailbox()
{
    mailbox_.reset();
    PreviousButton->hide();
    MessageNumber->hide();
    NextButton->hide();
    PlaceFindBar();
}

void TForm1::PreviousMessage() { StepMessage(-1); }

void TForm1::NextMessage() { StepMessage(1); }

}  // namespace viewer
