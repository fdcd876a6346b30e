// The child of the signal clean-up test: a window that opens the message given, hands its
// first attachment over (which makes the window's private folder), prints the folder's path,
// and runs the event loop under the program's own signal handling until a signal ends it.
#include <cstdio>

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
    if (argc != 2)
        return 2;
    viewer::QuitOnTerminationSignals();
    int status = 1;
    {
        viewer::TForm1 form;
        form.ShowError = [](const QString& text) {
            std::fprintf(stderr, "%s\n", qPrintable(text));
        };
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
