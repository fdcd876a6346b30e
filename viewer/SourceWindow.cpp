#include "SourceWindow.h"

#include <QAction>
#include <QVBoxLayout>

namespace viewer {

SourceWindow::SourceWindow(const QString& text, const QFont& font, QWidget* parent)
    : QWidget(parent, Qt::Window), View(new TextView(this))
{
    setObjectName(QStringLiteral("SourceWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    View->setObjectName(QStringLiteral("Source"));
    View->setFont(font);
    View->setReadOnly(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(View);
    // At its size first, so the rows are made once, at the width they are shown at.
    resize(720, 480);
    View->resize(size());
    View->setPlainText(text);
    auto* close = new QAction(this);
    close->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)});
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);
}

}  // namespace viewer
