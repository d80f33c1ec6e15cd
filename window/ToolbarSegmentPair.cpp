#include "window/ToolbarSegmentPair.h"

#include "platform/shell/Window.h"
#include "platform/shell/WindowList.h"

#include <QIcon>
#include <QPixmap>

namespace {
constexpr int kWidth = 71;
constexpr int kHeight = 24;
constexpr int kSegmentWidth = 32;
constexpr int kPictureSide = 18;
} // namespace

ToolbarSegmentPair::ToolbarSegmentPair(const Segment& first, const Segment& second, QWidget* parent)
    : platform::SegmentedControl(platform::SegmentedControl::SelectionMode::None, parent)
{
    setIconSize(QSize(kPictureSide, kPictureSide));
    for (const Segment& s : {first, second}) {
        const bool hasPicture = !s.picture.isNull();
        const QIcon icon = hasPicture ? QIcon(QPixmap::fromImage(s.picture.scaled(
                                                kPictureSide, kPictureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)))
                                      : QIcon();
        const int index = addSegment(hasPicture ? QString() : s.toolTip.left(1), kSegmentWidth, icon);
        setSegmentToolTip(index, s.toolTip);
    }
    setGeometry(0, 0, kWidth, kHeight);
    setFixedSize(kWidth, kHeight);
    connect(this, &platform::SegmentedControl::segmentClicked, this, [this](int index) { Event_Action(index); });
}

platform::Window* ToolbarSegmentPair::frontImageWindow()
{
    return platform::WindowList::instance().frontDocumentWindow();
}
