// mimeview: shows an Internet mail message decoded and saves its attachments.
#include <cstdio>

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QTimer>

#include "Unit1.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mimeview"));
    QApplication::setApplicationVersion(QStringLiteral(MIMEVIEW_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("mimeview"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("internet-mail")));

    QCommandLineParser parser;
    viewer::SetUpCommandLine(parser);
    parser.process(app);
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        // The same form as the parser's own errors: one line, then exit status 1.
        std::fprintf(stderr, "%s: one message file at most\n",
                     qPrintable(QCoreApplication::applicationName()));
        return 1;
    }

    viewer::TForm1 Form1;
    Form1.show();
    // Opened from the event loop, so the window is on screen while the message loads.
    QTimer::singleShot(0, &Form1, [&Form1, files] { viewer::OpenStartFile(Form1, files); });
    return app.exec();
}
