/*
 * Implements a drag bar that shows a rubber band while the mouse moves and applies the limited
 * lower-panel height on release. The owner supplies both callbacks.
 */
#include "widgets/PanelSplitter.h"

#include <QMouseEvent>
#include <QRubberBand>

PanelSplitter::PanelSplitter(QWidget *parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setCursor(Qt::SizeVerCursor);
}

void PanelSplitter::dragBy(int dy)
{
    // Without both callbacks a drag does nothing and moved() is not emitted.
    if (!limitedBottomHeight || !applyBottomHeight)
        return;
    applyBottomHeight(limitedBottomHeight(dy));
    emit moved();
}

void PanelSplitter::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    m_pressY = int(event->globalPosition().y());
    m_dragging = true;
    if (!m_band)
        m_band = new QRubberBand(QRubberBand::Line, parentWidget());
    m_band->setGeometry(geometry());
    m_band->show();
}

void PanelSplitter::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging || !limitedBottomHeight)
        return;
    // The bar's drawn place follows the limits, so the user sees where the
    // panels will end up.
    const int dy = int(event->globalPosition().y()) - m_pressY;
    const int bottom = limitedBottomHeight(dy);
    // E.g. bar bottom 400, parent height 600, limited height 250: shift = 400 - 350 = 50, band
    // moves up 50.
    const int shift = (y() + height()) - (parentWidget()->height() - bottom) ;
    QRect g = geometry();
    g.translate(0, -shift);
    if (m_band)
        m_band->setGeometry(g);
}

void PanelSplitter::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    if (m_band)
        m_band->hide();
    dragBy(int(event->globalPosition().y()) - m_pressY);
}
