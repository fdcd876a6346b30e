// The child of the signal clean-up test: a window that opens the message given, hands its
// first attachment over (which makes the window's private folder), prints the folder's path,
// and runs the event loop under the program's own signal handling until a signal ends it.
// With --signal-in-index, a mailbox whose index gets a SIGTERM at its first step instead.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QFileInfo>
#include <QListWidget>
#include <QUrl>

#include "SignalQuit.h"
#include "Unit1.h"

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mimeview"));
    if (argc != 2 && argc != 3)
        return 2;
    viewer::QuitOnTerminationSignals();
    int status = 1;
    {
        viewer::TForm1 form;
        form.ShowError = [](const QString& text) {
            std::fprintf(stderr, "%s\n", qPrintable(text));
        };
        if (argc == 3 && std::strcmp(argv[2], "--signal-in-index") == 0) {
            // The mailbox's index is told of a SIGTERM at its first step; printed at the end,
            // the steps it took.
            int steps = 0;
            form.IndexProgressDelayMs = 0;
            form.IndexProgress = [&steps](std::uint64_t, std::uint64_t) {
                if (++steps == 1)
                    std::raise(SIGTERM);
                return true;
            };
            form.OpenFile(argv[1]);
            status = app.exec();
            std::printf("%d\n", steps);
            return status;
        }
        form.OpenWith = [](const QUrl& file) {
            std::printf("%s\n",
                        QFileInfo(file.toLocalFile()).absolutePath().toLocal8Bit().constData());
            std::fflush(stdout);
            return true;
        };
        form.OpenFile(argv[1]);
        form.ListBox1->setCurrentRow(0);
        form.OpenAttachment();
        status = app.exec();
    }
    return status;
}
