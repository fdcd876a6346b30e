// The window's list box of attachments.
#pragma once

#include <QEvent>
#include <QListWidget>

namespace viewer {

// A click, a drag or a double-click below the items keeps the selection, as the platform's
// list box does (a double-click there still saves the selected item); Qt's list would clear it.
class ListBox final : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override
    {
        if (!index.isValid() && event != nullptr &&
            (event->type() == QEvent::MouseButtonPress ||
             event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseMove ||
             event->type() == QEvent::MouseButtonDblClick))
            return QItemSelectionModel::NoUpdate;
        return QListWidget::selectionCommand(index, event);
    }
};

}  // namespace viewer
