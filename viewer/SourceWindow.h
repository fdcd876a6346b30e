// The message file as it is, in a window of its own.
#pragma once

#include <QWidget>

#include "TextView.h"

namespace viewer {

// A read-only text box over the whole window, showing `text` (the message's lines by the
// display rule) in the font `font`. Ctrl+W and Esc close it.
class SourceWindow final : public QWidget {
    Q_OBJECT

public:
    SourceWindow(const QString& text, const QFont& font, QWidget* parent);

    TextView* View;
};

}  // namespace viewer
