#pragma once

#include <QIcon>
#include <QString>
#include <QVector>
#include <QWidget>

namespace platform {

// A row of joined buttons, drawn by us. Each segment has a title or an icon and a width in points;
// a click on a segment reports its index. What a click leaves selected depends on the selection
// mode: exactly one segment (a choice), none (momentary buttons) or any number (toggles). It takes no
// keyboard focus unless its owner gives it a focus policy; with the focus, the arrow keys move
// between segments and Space, Return or Enter click the focused one.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    enum class SelectionMode { One, None, Any };

    explicit SegmentedControl(SelectionMode mode = SelectionMode::One, QWidget* parent = nullptr);

    // Appends a segment; a width of 0 fits the title or icon. Returns its index.
    int addSegment(const QString& title, int width = 0, const QIcon& icon = QIcon());
    int count() const { return segments_.size(); }
    QString segmentTitle(int index) const;
    void setSegmentTitle(int index, const QString& title);
    QString segmentToolTip(int index) const;
    void setSegmentToolTip(int index, const QString& toolTip);
    int segmentWidth(int index) const;
    bool isSegmentEnabled(int index) const;
    void setSegmentEnabled(int index, bool enabled);

    SelectionMode selectionMode() const { return mode_; }
    bool isSelected(int index) const;
    // Selects or deselects a segment as the selection mode allows, without reporting a click.
    void setSelected(int index, bool selected);
    // The first selected segment, or -1.
    int selectedIndex() const;

    // The size at which segment icons are drawn (16 x 16 unless set).
    QSize iconSize() const { return iconSize_; }
    void setIconSize(const QSize& size);

    // Makes the control exactly as large as its segments.
    void sizeToFit();
    // Where a segment is drawn, in the control's coordinates; the segments lie left to right.
    QRect segmentRect(int index) const;
    int segmentAt(const QPoint& position) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // A segment was clicked (or activated with the keyboard); the selection has already changed.
    void segmentClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Segment {
        QString title;
        QIcon icon;
        QString toolTip;
        int width = 0;   // 0: fitted
        bool selected = false;
        bool enabled = true;
    };

    int fittedWidth(const Segment& segment) const;
    void click(int index);

    SelectionMode mode_;
    QVector<Segment> segments_;
    int pressed_ = -1;
    int focused_ = 0;
    QSize iconSize_{16, 16};
};

} // namespace platform
