// Time of opening a message in the viewer window: the Open command with its dialog answered
// by the file name (load, parse, fill the text boxes and the list), then the events that
// command left (layout and paint of the shown window), each run in a new window. Once open,
// the two scroll steps through the body box, each with its repaint: Ctrl+End, then Page Up;
// View Source beside a text box given the same text; and the find bar's steps with WORD: the
// search as it is typed, then F3 and Shift+F3.
//
// usage: viewer_open FILE [RUNS [WORD]]   (offscreen unless QT_QPA_PLATFORM says otherwise)
// Prints the peak resident memory of the first open, one line per run and the medians, in
// seconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QListWidget>

#include <QLabel>
#include <QLineEdit>

#include "QtStrings.h"
#include "SourceWindow.h"
#include "TextView.h"

#include "Unit1.h"

namespace {

// The open dialog's seam: answers every run with one file name.
class FixedDialog final : public viewer::FileDialog {
public:
    explicit FixedDialog(QString fileName) : fileName_(std::move(fileName)) {}
    bool Execute() override { return true; }
    QString FileName() const override { return fileName_; }
    void SetFileName(const QString& fileName) override { fileName_ = fileName; }

private:
    QString fileName_;
};

// The heap in use, whatever the allocator keeps for later: what a step holds on to.
double HeapMiB()
{
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1 << 20);
}

// The most this process has held resident so far (its peak resident set size).
double PeakResidentMiB()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: viewer_open FILE [RUNS [WORD]]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString file = QFile::decodeName(argv[1]);
    const int runs = argc >= 3 ? std::max(1, std::atoi(argv[2])) : 5;
    const QString word = argc == 4 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("the");

    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double>(to - from).count();
    };
    // A key pressed in the body box, and the events it leaves (the repaint): its time.
    const auto press = [&](viewer::TForm1& form, int key, Qt::KeyboardModifiers modifiers) {
        const auto start = Clock::now();
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(form.Memo2, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(form.Memo2, &up);
        QApplication::processEvents();
        return seconds(start, Clock::now());
    };
    // The events a step leaves (layout, paint), with the step: its time.
    const auto timed = [&](const auto& step) {
        const auto start = Clock::now();
        step();
        QApplication::processEvents();
        return seconds(start, Clock::now());
    };
    std::vector<double> command, total, toEnd, pageUp, source, sourceBox, find, next, previous;
    std::vector<double> sourceHeap, sourceBoxHeap;
    for (int run = 0; run < runs; ++run) {
        auto form = std::make_unique<viewer::TForm1>();
        form->OpenDialog1 = std::make_unique<FixedDialog>(file);
        bool failed = false;
        form->ShowError = [&failed](const QString& text) {
            std::fprintf(stderr, "error: %s\n", qPrintable(text));
            failed = true;
        };
        form->show();
        QApplication::processEvents();

        const auto start = Clock::now();
        form->Button1Click();
        const auto clicked = Clock::now();
        QApplication::processEvents();
        const auto settled = Clock::now();
        if (failed)
            return 1;
        // The first open is what /usr/bin/time would see of a viewer that only opens the file.
        if (run == 0)
            std::printf("peak resident memory after the first open: %.1f MiB\n", PeakResidentMiB());
        command.push_back(seconds(start, clicked));
        total.push_back(seconds(start, settled));
        form->Memo2->setFocus();
        toEnd.push_back(press(*form, Qt::Key_End, Qt::ControlModifier));
        pageUp.push_back(press(*form, Qt::Key_PageUp, Qt::NoModifier));

        const double heapBefore = HeapMiB();
        source.push_back(timed([&] { form->ViewSource(); }));
        auto* window = form->findChild<viewer::SourceWindow*>();
        sourceHeap.push_back(HeapMiB() - heapBefore);
        const QSize sourceSize = window->size();
        delete window;
        {
            QWidget box;
            auto* view = new viewer::TextView(&box);
            view->setFont(form->Memo2->font());
            box.resize(sourceSize);
            view->resize(sourceSize);
            box.show();
            QApplication::processEvents();
            const double boxBefore = HeapMiB();
            // As the body box gets its text: the display rule, then QString.
            sourceBox.push_back(timed([&] {
                view->setPlainText(viewer::DisplayLines(form->MimeDoc1.Source().Lines()));
            }));
            sourceBoxHeap.push_back(HeapMiB() - boxBefore);
        }

        form->OpenFindBar();
        find.push_back(timed([&] { form->FindEdit->setText(word); }));
        next.push_back(timed([&] { form->FindNext(); }));
        previous.push_back(timed([&] { form->FindPrevious(); }));
        std::printf(
            "run %d: open command %.4f s, with its events %.4f s, Ctrl+End %.4f s, "
            "Page Up %.4f s (%lld body characters in %d rows, %d attachments); "
            "View Source %.4f s %.1f MiB, a text box given the same text %.4f s %.1f MiB; "
            "find \"%s\" %.4f s (%s), F3 %.4f s, Shift+F3 %.4f s\n",
            run + 1, command.back(), total.back(), toEnd.back(), pageUp.back(),
            static_cast<long long>(form->Memo2->toPlainText().size()), form->Memo2->rowCount(),
            form->ListBox1->count(), source.back(), sourceHeap.back(), sourceBox.back(),
            sourceBoxHeap.back(), qPrintable(word), find.back(),
            qPrintable(form->FindCount->text()), next.back(), previous.back());
        std::fflush(stdout);
    }
    std::printf(
        "median of %d: open command %.4f s, with its events %.4f s, Ctrl+End %.4f s, "
        "Page Up %.4f s; View Source %.4f s %.1f MiB, a text box given the same text %.4f s "
        "%.1f MiB; "
        "find %.4f s, F3 %.4f s, Shift+F3 %.4f s\n",
        runs, Median(command), Median(total), Median(toEnd), Median(pageUp), Median(source),
        Median(sourceHeap), Median(sourceBox), Median(sourceBoxHeap), Median(find), Median(next),
        Median(previous));
    return 0;
}
