// Which files the desktop could run as a program, asked before one is handed over.
#pragma once

#include <QString>

namespace viewer {

// The type Qt's MIME database gives the file at `path`, by its name or by its content, when
// that type is one the desktop could run as a program (an executable, a shared library, a
// script, a desktop entry, an installer package, a Windows program); empty otherwise.
QString RunnableType(const QString& path);

}  // namespace viewer
