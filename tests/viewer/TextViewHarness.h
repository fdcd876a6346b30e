// A text box shown offscreen for the text view's tests.
#pragma once

#include <QApplication>
#include <QFontDatabase>
#include <QStringList>

#include "TextView.h"

namespace {

// A shown view of a given size holding `text`, in the memos' font.
struct View {
    viewer::TextView view;
    explicit View(const QString& text, QSize size = QSize(300, 200))
    {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(11);
        view.setFont(font);
        view.resize(size);
        view.show();
        view.setPlainText(text);
        view.setFocus();
        // The scroll bar shows or hides once the events of the change have run.
        QApplication::processEvents();
    }
    // Every row, as laid out now.
    QStringList Rows() const
    {
        QStringList rows;
        for (int i = 0; i < view.rowCount(); ++i)
            rows.append(view.rowText(i));
        return rows;
    }
    bool LastRowInView() const
    {
        return view.firstVisibleRow() + view.visibleRowCount() >= view.rowCount();
    }
};

}  // namespace
