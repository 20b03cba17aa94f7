#pragma once
#include <QHash>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <functional>

// Keeps the children of a panel at their anchored distances when the panel
// is resized. Each child remembers a rule taken when the program last placed
// it (through this class) together with the panel size of that moment:
//  - anchored to both edges of an axis: the far distance is kept, size grows;
//  - to the far edge only: the distance to it is kept, size stays;
//  - to the near edge only: nothing moves;
//  - to neither: the centre keeps its proportional position.
// Moves made by apply() do not renew the rules, so repeated resizes do not
// accumulate rounding.
class AnchorLayout
{
public:
    enum Anchor { Left = 1, Top = 2, Right = 4, Bottom = 8 };

    explicit AnchorLayout(QWidget *panel);

    // Registers a child at its current geometry.
    void add(QWidget *child, int anchors);

    // Program placement: moves the child and renews its rule.
    void setGeometry(QWidget *child, const QRect &r);
    void setLeft(QWidget *child, int left);
    void setTop(QWidget *child, int top);
    void setWidth(QWidget *child, int width);
    void setHeight(QWidget *child, int height);

    // The anchor pass for the panel's current size.
    void apply();

private:
    struct Rule
    {
        int anchors = Left | Top;
        QPoint rule;        // per axis: far distance base, size or centre
        QSize parentSize;   // panel size when the rule was taken
    };
    void renew(QWidget *child, Rule &r);

    QWidget *m_panel;
    QHash<QWidget *, Rule> m_rules;
};

// A panel whose children follow their anchors; onResize runs after the
// anchor pass on every size change, so it sees the children already moved.
class AnchorPanel : public QWidget
{
public:
    explicit AnchorPanel(QWidget *parent = nullptr) : QWidget(parent), anchors(this) {}

    AnchorLayout anchors;
    std::function<void()> onResize;

protected:
    void resizeEvent(QResizeEvent *event) override;
};
