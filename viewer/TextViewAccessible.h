// What a screen reader reads of a text box: its whole text, the caret, the selection, the text
// around an offset by cluster, word, row and line, and where each cluster is on screen; and,
// while the box is editable, its editing commands.
#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace viewer {

// Qt's accessibility factory for TextView (QAccessible::installFactory takes it); the window's
// start installs it once.
QAccessibleInterface* TextViewAccessibleFactory(const QString& className, QObject* object);

}  // namespace viewer
