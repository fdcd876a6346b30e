#include "Runnable.h"

#include <array>

#include <QMimeDatabase>

namespace viewer {

QString RunnableType(const QString& fileName, const QByteArray& content)
{
    // What a desktop runs, or installs, when asked to open it, by the names Qt's database
    // (shared-mime-info) uses; a type that a later database calls otherwise is an alias there.
    static const std::array kRunnable = {
        "application/x-executable",  // programs, and the scripts of most languages
        "application/x-pie-executable",
        "application/x-sharedlib",
        "application/x-shellscript",
        "application/x-desktop",  // a desktop entry names a command
        "text/vbscript",
        "application/x-ms-dos-executable",
        "application/x-msdownload",
        "application/vnd.microsoft.portable-executable",
        "application/x-ms-shortcut",
        "application/x-bat",
        "application/x-msi",
        "application/vnd.debian.binary-package",
        "application/x-rpm",
        "application/vnd.flatpak",
        "application/vnd.flatpak.ref",
        "application/vnd.snap",
        "application/vnd.appimage",
        "application/x-java-archive",  // run by java -jar, which desktops bind to it
        "application/x-java-jnlp-file",
        "text/x-ms-regedit",  // merged into the Windows registry when opened
    };
    // Names that Windows, Wine or Android run or install whatever Qt's database says of them
    // (Debian's knows several of them by no type at all).
    static const std::array kRunnableExtensions = {
        ".bat", ".cmd", ".com", ".pif",  ".scr", ".lnk", ".hta",  ".wsf",
        ".ps1", ".reg", ".jar", ".jnlp", ".pyw", ".apk", ".appx", ".msix",
    };
    for (const char* extension : kRunnableExtensions) {
        if (fileName.endsWith(QLatin1String(extension), Qt::CaseInsensitive))
            return QStringLiteral("*") + QLatin1String(extension);
    }
    // A script of any interpreter, "#!/usr/bin/env -S ..." included, runs once marked
    // executable.
    if (content.startsWith("#!"))
        return QStringLiteral("#!");
    const QMimeDatabase database;
    // By name and by content each: a program named "report.pdf" is still a program; and by
    // every type a name may have.
    QList<QMimeType> types = database.mimeTypesForFileName(fileName);
    types.append(database.mimeTypeForData(content));
    for (const QMimeType& type : types) {
        for (const char* runnable : kRunnable) {
            if (type.inherits(QString::fromLatin1(runnable)))
                return type.name();
        }
    }
    return {};
}

}  // namespace viewer
