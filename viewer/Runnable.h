// Which files the desktop could run as a program, asked before one is handed over.
#pragma once

#include <QByteArray>
#include <QString>

namespace viewer {

// The type Qt's MIME database gives a file named `fileName` with the bytes `content`, by its
// name or by its content, when that type is one the desktop could run as a program (an
// executable, a shared library, a script, a desktop entry, an installer package, a Windows
// program); empty otherwise. Judged before the file is written anywhere.
QString RunnableType(const QString& fileName, const QByteArray& content);

}  // namespace viewer
