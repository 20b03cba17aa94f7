#include "widgets/MemoScrollBar.h"

void MemoScrollBar::sliderChange(SliderChange change)
{
    // An empty range draws the slider over the whole groove, page step or not.
    if (change == SliderStepsChange && minimum() == maximum())
        return;
    QScrollBar::sliderChange(change);
}
