// Print: the header and the body text through Qt's print dialog; printing to a PDF file needs
// no printer.
#include <QFontDatabase>
#include <QPrinter>
#include <QTextDocument>

#include "QtStrings.h"
#include "Unit1.h"
#include "classlib/Errors.h"

namespace viewer {

void TForm1::Print()
{
    RunCommand([this] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(windowTitle());
        if (!PrintDialog1(printer))
            return;
        const WaitCursor wait;
        QTextDocument document;
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSize(10);
        document.setDefaultFont(font);
        document.setPlainText(Memo1->toPlainText() + QStringLiteral("\n\n") + Memo2->toPlainText());
        document.print(&printer);
        if (printer.printerState() == QPrinter::Error)
            throw mimedocs::EFCreateError(printer.outputFileName().isEmpty()
                                              ? ToFileSystemName(printer.printerName())
                                              : ToFileSystemName(printer.outputFileName()));
    });
}

}  // namespace viewer
