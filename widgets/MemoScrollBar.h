#pragma once
#include <QScrollBar>

// A memo's scroll bar. With nothing to scroll it looks the same whatever its
// steps, yet a memo sets its page step again for every text it is given (the
// lines the text takes): such a change is not repainted, so a jump to another
// record repaints the bar only when what it shows changes.
class MemoScrollBar : public QScrollBar
{
public:
    using QScrollBar::QScrollBar;

protected:
    void sliderChange(SliderChange change) override;
};
