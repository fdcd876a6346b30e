// The window's list box of attachments.
#pragma once

#include <functional>

#include <QDrag>
#include <QEvent>
#include <QListWidget>
#include <QMimeData>

namespace viewer {

// A click, a drag or a double-click below the items keeps the selection, as the platform's
// list box does (a double-click there still saves the selected item); Qt's list would clear it.
// An item dragged out of the list carries what DragData gives for its row, as a copy only.
class ListBox final : public QListWidget {
public:
    using QListWidget::QListWidget;

    std::function<QMimeData*(int row)> DragData;

protected:
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }

    void startDrag(Qt::DropActions) override
    {
        const int row = currentRow();
        QMimeData* data = row >= 0 && DragData ? DragData(row) : nullptr;
        if (data == nullptr)
            return;
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction, Qt::CopyAction);
    }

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
