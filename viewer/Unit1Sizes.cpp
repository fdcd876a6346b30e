// The controls' places and sizes as the window resizes, the split between the text boxes and
// the list, and the zoom of their fonts.
#include <algorithm>
#include <cmath>

#include <QFontDatabase>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QWheelEvent>

#include "Unit1.h"

namespace viewer {

namespace {

// The controls' places at the window's own size.
constexpr QRect kButton1Rect(8, 8, 75, 25);
constexpr QRect kMemo1Rect(8, 40, 497, 65);
constexpr QRect kMemo2Rect(8, 112, 497, 129);
constexpr QRect kListBox1Rect(8, 248, 497, 65);
// The gap between two of them, where the splitter's handle lies.
constexpr int kHandle = kMemo2Rect.top() - kMemo1Rect.bottom() - 1;
// The list shows this many items at most before its scroll bar takes over.
constexpr int kListRowsShown = 10;

// The form's fonts at 11 pixels, scaled by the zoom: the system's fixed-pitch font stands in
// for the form's "Fixedsys", its default sans-serif for "MS Sans Serif".
QFont FormFont(QFontDatabase::SystemFont kind, int zoom)
{
    QFont font = QFontDatabase::systemFont(kind);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(11.0 * zoom / 100))));
    font.setKerning(false);
    return font;
}

}  // namespace

void TForm1::ApplyFonts()
{
    setFont(FormFont(QFontDatabase::GeneralFont, 100));
    const QFont fixed = FormFont(QFontDatabase::FixedFont, zoom_);
    Memo1->setFont(fixed);
    Memo2->setFont(fixed);
    QFont list = FormFont(QFontDatabase::GeneralFont, zoom_);
    list.setKerning(true);
    ListBox1->setFont(list);
}

void TForm1::SetZoom(int percent)
{
    const int zoom = std::clamp(percent, kZoomMin, kZoomMax);
    if (zoom == zoom_)
        return;
    zoom_ = zoom;
    ApplyFonts();
    PlaceControls();
}

bool TForm1::ZoomWheelEvent(QEvent* event)
{
    if (event->type() != QEvent::Wheel)
        return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (!(wheel->modifiers() & Qt::ControlModifier))
        return false;
    // A notch of a wheel is 120; a touchpad sends less at a time.
    wheelAngle_ += wheel->angleDelta().y();
    const int steps = wheelAngle_ / 120;
    wheelAngle_ -= steps * 120;
    SetZoom(zoom_ + steps * kZoomStep);
    wheel->accept();
    return true;
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceControls();
}

// The text boxes and the list widen with the window. Their heights follow the content until
// the user moves a handle: at the window's own size each has its own; the extra height goes to
// the header box until every row of the header shows (up to half the window), then to the list
// until every item shows (up to ten), and the body box takes the rest.
void TForm1::PlaceControls()
{
    const int wider = width() - kFormWidth;
    const int taller = height() - kFormHeight;
    Button1->setGeometry(kButton1Rect);
    PlaceFindBar();
    const QRect area = kMemo1Rect.united(kListBox1Rect).adjusted(0, 0, wider, taller);
    Splitter1->setHandleWidth(kHandle);
    Splitter1->setGeometry(area);
    const int total = area.height() - 2 * kHandle;
    QList<int> sizes;
    if (!userSplit_.isEmpty()) {
        int given = 0;
        for (qsizetype i = 0; i + 1 < userSplit_.size(); ++i) {
            sizes.append(static_cast<int>(std::lround(userSplit_[i] * total)));
            given += sizes.back();
        }
        sizes.append(total - given);
    } else {
        int extra = total - (kMemo1Rect.height() + kMemo2Rect.height() + kListBox1Rect.height());
        const auto grow = [&extra](int own, int wanted) {
            const int more = std::clamp(wanted - own, 0, std::max(0, extra));
            extra -= more;
            return own + more;
        };
        const int header = grow(
            kMemo1Rect.height(),
            Memo1->heightForAllRows(area.width(), std::max(kMemo1Rect.height(), height() / 2)));
        const int items = std::min(ListBox1->count(), kListRowsShown);
        const int listWanted =
            items == 0 ? 0 : 2 * ListBox1->frameWidth() + items * ListBox1->sizeHintForRow(0);
        const int list = grow(kListBox1Rect.height(), listWanted);
        sizes = {header, kMemo2Rect.height() + extra, list};
    }
    Splitter1->setSizes(sizes);
}

void TForm1::FitToContent()
{
    userSplit_.clear();
    PlaceControls();
}

void TForm1::KeepUserSplit()
{
    const QList<int> sizes = Splitter1->sizes();
    double total = 0;
    for (const int size : sizes)
        total += size;
    userSplit_.clear();
    for (const int size : sizes)
        userSplit_.append(total > 0 ? size / total : 1.0 / static_cast<double>(sizes.size()));
}

}  // namespace viewer
