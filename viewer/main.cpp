// mimeview: shows an Internet mail message decoded and saves its attachments.
#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include "CommandLine.h"
#include "PrivateFolder.h"
#include "QtStrings.h"
#include "SignalQuit.h"
#include "Translations.h"
#include "Unit1.h"
#include "classlib/Files.h"

namespace {

void Print(std::FILE* stream, const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

int main(int argc, char* argv[])
{
    mimedocs::ReportFileSizeLimitAsError();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mimeview"));
    QApplication::setApplicationVersion(QStringLiteral(MIMEVIEW_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("mimeview"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("internet-mail")));
    const std::unique_ptr<QTranslator> qtTexts = viewer::LoadQtTranslations(QLocale());
    if (qtTexts)
        QCoreApplication::installTranslator(qtTexts.get());

    // QApplication took its own options out of argv; what is left is ours, as bytes.
    const viewer::StartArguments start =
        viewer::ReadStartArguments(std::vector<std::string>(argv + 1, argv + argc));
    switch (start.action) {
    case viewer::StartArguments::Action::Help:
        Print(stdout, viewer::HelpText());
        return 0;
    case viewer::StartArguments::Action::Version:
        Print(stdout, viewer::VersionText());
        return 0;
    case viewer::StartArguments::Action::Usage:
        Print(stderr, "mimeview: " + start.problem + "\n" + viewer::UsageText());
        return 2;
    case viewer::StartArguments::Action::Run:
        break;
    }

    // What earlier runs that were killed left in the temporary folder goes first.
    viewer::RemoveStalePrivateFolders(viewer::TemporaryFolder(),
                                      viewer::ToFileSystemName(QApplication::applicationName()));
    viewer::QuitOnTerminationSignals();
    viewer::TForm1 Form1;
    Form1.show();
    // Opened from the event loop, so the window is on screen while the message loads.
    if (!start.file.empty())
        QTimer::singleShot(0, &Form1, [&Form1, file = start.file] { Form1.OpenFile(file); });
    return app.exec();
}
