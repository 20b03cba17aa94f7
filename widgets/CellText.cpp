#include "widgets/CellText.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <array>

namespace {

constexpr int TextInset = 2;
constexpr int LineFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;

// Units at the end of a cut part whose glyphs the cut may change (a kerning
// pair, a ligature, a mark that followed): they must begin a line height
// past the cell's right edge, beyond any overhang back into it.
constexpr qsizetype CutContext = 4;

// Texts up to this long are drawn whole, and so is a text a cut would
// shorten by fewer units than WorthCutting: a cut saves too little there.
constexpr qsizetype ShortText = 40;
constexpr qsizetype WorthCutting = 8;

// drawText takes one line in any text where nothing reorders runs, picks a
// length variant by width or breaks the line: only such texts are cut.
// Below Hebrew no unit has a right-to-left direction.
bool plainOneLine(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20) {
            if (u != u'\t' && u != u'\r' && u != u'\n')
                return false;
        } else if (u == 0x9C) {
            return false;
        } else if (u >= 0x0590) {
            if (QChar::isSurrogate(u) || u == QChar::LineSeparator || u == QChar::ParagraphSeparator
                || u == QChar::ObjectReplacementCharacter)
                return false;
            switch (QChar::direction(u)) {
            case QChar::DirR: case QChar::DirAL: case QChar::DirRLE: case QChar::DirRLO:
            case QChar::DirLRE: case QChar::DirLRO: case QChar::DirPDF: case QChar::DirRLI:
            case QChar::DirLRI: case QChar::DirFSI: case QChar::DirPDI:
                return false;
            default:
                break;
            }
        }
    }
    return true;
}

// What an ASCII unit advances in the painter's font, a mark nothing and
// any other unit an 'x': only a guess of where a text leaves the cell,
// which the laid-out part then confirms.
struct Advances
{
    QFont font;
    int dpi = -1;
    std::array<qreal, 128> ascii{};
    qreal other = 0;
    qreal lineHeight = 0;
};

const Advances &advancesOf(const QFont &font, const QPaintDevice *device)
{
    static Advances cached;
    const int dpi = device ? device->logicalDpiY() : 0;
    if (cached.dpi != dpi || cached.font != font) {
        const QFontMetricsF fm(font, device);
        cached.font = font;
        cached.dpi = dpi;
        for (char16_t u = 0; u < 128; ++u)
            cached.ascii[u] = u >= 0x20 && u < 0x7F ? fm.horizontalAdvance(QChar(u)) : 0;
        for (const char16_t blank : {u'\t', u'\r', u'\n'})
            cached.ascii[blank] = cached.ascii[u' '];
        cached.other = fm.horizontalAdvance(QLatin1Char('x'));
        cached.lineHeight = fm.height();
    }
    return cached;
}

// Where to cut a text so its part reaches past `pastEdge`, or its length
// when it is too short to be worth it. Kerning and ligatures make texts a
// little narrower than their units' advances: a tenth more keeps the guess
// right.
qsizetype guessCut(QStringView text, const Advances &advances, qreal pastEdge)
{
    const qreal reach = 1.1 * pastEdge;
    qreal x = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (x >= reach)
            return i + CutContext < text.size() - WorthCutting ? i + CutContext : text.size();
        const char16_t u = text[i].unicode();
        x += u < 128 ? advances.ascii[u] : QChar::isMark(u) ? 0 : advances.other;
    }
    return text.size();
}

// Draws the first `cut` units as drawText would draw them within the whole
// text: the same single line, position and clip. False (nothing drawn) when
// the units the cut may change would not begin at `pastEdge` or beyond.
bool drawCutPart(QPainter *p, const QRect &textRect, const QString &text, qsizetype cut, qreal pastEdge)
{
    QString part = text.left(cut);
    // drawText's own single-line treatment of line ends and tabs.
    for (QChar &c : part)
        if (c == u'\r' || c == u'\n' || c == u'\t')
            c = u' ';
    QTextLayout layout(part, p->font(), p->device());
    QTextOption option;
    option.setAlignment(Qt::AlignLeft);
    option.setTextDirection(p->layoutDirection());
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    int changeable = int(cut - CutContext);
    if (!layout.isValidCursorPosition(changeable))
        changeable = layout.previousCursorPosition(changeable);
    if (line.cursorToX(changeable) < pastEdge)
        return false;
    p->save();
    p->setClipRect(textRect, Qt::IntersectClip);
    line.draw(p, textRect.topLeft());
    p->restore();
    return true;
}

} // namespace

qsizetype drawCellText(QPainter *p, const QRect &cell, const QString &text, const QFont &font,
                       const QColor &colour)
{
    p->save();
    p->setClipRect(cell);
    p->setFont(font);
    p->setPen(colour);
    const QRect textRect = cell.adjusted(TextInset, TextInset, 0, 0);
    qsizetype laidOut = text.size();
    if (text.size() > ShortText && plainOneLine(text)) {
        const Advances &advances = advancesOf(p->font(), p->device());
        const qreal pastEdge = textRect.width() + advances.lineHeight;
        const qsizetype cut = guessCut(text, advances, pastEdge);
        if (cut < text.size() && drawCutPart(p, textRect, text, cut, pastEdge))
            laidOut = cut;
    }
    if (laidOut == text.size())
        p->drawText(textRect, LineFlags, text);
    p->restore();
    return laidOut;
}
