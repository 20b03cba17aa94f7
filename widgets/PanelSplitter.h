#pragma once
#include <QFrame>
#include <functional>

class QRubberBand;

// The horizontal bar between the upper and the lower panel. Dragging it
// changes the height of the lower panel (the upper one takes the rest); the
// new height takes effect when the mouse is released, and moved() follows.
class PanelSplitter : public QFrame
{
    Q_OBJECT
public:
    explicit PanelSplitter(QWidget *parent = nullptr);

    // Asks the owner for the lower panel height a drag by dy would give,
    // already limited, and applies it.
    std::function<int(int dy)> limitedBottomHeight;
    std::function<void(int bottomHeight)> applyBottomHeight;

    // Drags the bar by dy pixels (negative: up), exactly as the mouse does.
    void dragBy(int dy);

signals:
    void moved();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_pressY = 0;
    bool m_dragging = false;
    QRubberBand *m_band = nullptr;
};
