// View Source: the message file as it is, in a window of its own.
#include "QtStrings.h"
#include "SourceWindow.h"
#include "Unit1.h"

namespace viewer {

void TForm1::ViewSource()
{
    RunCommand([this] {
        const WaitCursor wait;
        auto* window =
            new SourceWindow(viewer::DisplayLines(MimeDoc1.Source().Lines()), Memo2->font(), this);
        window->setWindowTitle(windowTitle() + QStringLiteral(" \u2014 ") + tr("Source"));
        window->show();
    });
}

}  // namespace viewer
