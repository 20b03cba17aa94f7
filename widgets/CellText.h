#pragma once
#include <QtGlobal>

class QColor;
class QFont;
class QPainter;
class QRect;
class QString;

// A grid cell's text: one line from the cell's two-pixel inset, clipped to
// the cell, as QPainter::drawText draws it. A long plain left-to-right text
// is laid out only as far as the cell can show it, with the same pixels:
// a jump through 65,536 records repaints a whole screen of new cells, and
// shaping what lies past their edges was most of that. Returns how many of
// the text's units were laid out.
qsizetype drawCellText(QPainter *p, const QRect &cell, const QString &text, const QFont &font,
                       const QColor &colour);
