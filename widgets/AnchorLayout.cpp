/*
 * Keeps each registered child's rule, taken from its geometry and the panel size at program
 * placement, and repositions children from those rules when the panel resizes. The placement
 * setters all end in setGeometry, which renews the rule. apply() sets geometry directly, so the
 * stored rules stay fixed between resizes. AnchorPanel runs apply() on each resize before its
 * callback.
 */
#include "widgets/AnchorLayout.h"

#include <QWidget>

namespace {

// a * b / c rounded half away from zero, as the layout rules of the form
// description compute it.
int mulDiv(int a, int b, int c)
{
    // A panel recorded at zero width or height gives a back unchanged instead of dividing by zero.
    if (c == 0)
        return a;
    return int(qRound64(double(a) * double(b) / double(c)));
}

} // namespace

AnchorLayout::AnchorLayout(QWidget *panel) : m_panel(panel) {}

void AnchorLayout::renew(QWidget *child, Rule &r)
{
    // Per axis the rule holds the size when both edges are anchored, the near coordinate when only
    // the far edge is, and the centre otherwise.
    const QRect g = child->geometry();
    if (r.anchors & Right)
        r.rule.setX((r.anchors & Left) ? g.width() : g.left());
    else
        r.rule.setX(g.left() + g.width() / 2);
    if (r.anchors & Bottom)
        r.rule.setY((r.anchors & Top) ? g.height() : g.top());
    else
        r.rule.setY(g.top() + g.height() / 2);
    r.parentSize = m_panel->size();
}

void AnchorLayout::add(QWidget *child, int anchors)
{
    Rule r;
    r.anchors = anchors;
    renew(child, r);
    m_rules.insert(child, r);
}

void AnchorLayout::setGeometry(QWidget *child, const QRect &g)
{
    child->setGeometry(g);
    // A child never passed to add() is moved but gets no rule.
    auto it = m_rules.find(child);
    if (it != m_rules.end())
        renew(child, *it);
}

void AnchorLayout::setLeft(QWidget *child, int left)
{
    QRect g = child->geometry();
    g.moveLeft(left);
    setGeometry(child, g);
}

void AnchorLayout::setTop(QWidget *child, int top)
{
    QRect g = child->geometry();
    g.moveTop(top);
    setGeometry(child, g);
}

void AnchorLayout::setWidth(QWidget *child, int width)
{
    QRect g = child->geometry();
    g.setWidth(width);
    setGeometry(child, g);
}

void AnchorLayout::setHeight(QWidget *child, int height)
{
    QRect g = child->geometry();
    g.setHeight(height);
    setGeometry(child, g);
}

void AnchorLayout::apply()
{
    const QSize p = m_panel->size();
    for (auto it = m_rules.cbegin(); it != m_rules.cend(); ++it) {
        QWidget *child = it.key();
        const Rule &r = it.value();
        // A child anchored only left and top never moves, so it is skipped.
        if (r.anchors == (Left | Top))
            continue;
        QRect g = child->geometry();
        if (r.anchors & Left) {
            if (r.anchors & Right)
                g.setWidth(qMax(0, p.width() - (r.parentSize.width() - r.rule.x())));
        } else if (r.anchors & Right) {
            g.moveLeft(p.width() - (r.parentSize.width() - r.rule.x()));
        } else {
            // Example: centre 100 in a 400-wide panel that grows to 600 gives mulDiv(100, 600,
            // 400) = 150, and the left edge is 150 minus half the width.
            g.moveLeft(mulDiv(r.rule.x(), p.width(), r.parentSize.width()) - g.width() / 2);
        }
        if (r.anchors & Top) {
            if (r.anchors & Bottom)
                g.setHeight(qMax(0, p.height() - (r.parentSize.height() - r.rule.y())));
        } else if (r.anchors & Bottom) {
            g.moveTop(p.height() - (r.parentSize.height() - r.rule.y()));
        } else {
            g.moveTop(mulDiv(r.rule.y(), p.height(), r.parentSize.height()) - g.height() / 2);
        }
        // Geometry is set only when it changed, which sends no events for children that stay put.
        if (g != child->geometry())
            child->setGeometry(g);
    }
}

void AnchorPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    anchors.apply();
    if (onResize)
        onResize();
}
