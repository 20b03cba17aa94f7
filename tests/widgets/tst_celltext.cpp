/*
 * Tests drawCellText against plain QPainter::drawText of the whole string. For each text and
 * column width, both are painted over the same cell background, and the two images must match
 * pixel for pixel. drawCellText returns how many units it laid out. The cut column says whether
 * that count must fall short of the whole text: true rows are long runs where a cut is required,
 * and false rows are texts with bidirectional runs, emoji, separators, control units, or short or
 * empty content, where the whole text must be laid out.
 */
#include "widgets/CellText.h"
#include "widgets/FormFont.h"
#include <QImage>
#include <QPainter>
#include <QtTest>
#include <functional>

namespace {

// A cell as the grid paints it: background, then its text.
QImage paintCell(const QRect &cell, const std::function<void(QPainter &)> &drawText)
{
    // The cell sits at (10, 4), so the image leaves 10 px to the left and right and 4 px above and
    // below it. Any drawing outside the clip therefore shows against white.
    QImage image(cell.width() + 20, cell.height() + 8, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(cell, QColor(255, 251, 240));
    drawText(p);
    return image;
}

// The cell text as drawn before any cut: the whole text through drawText.
void drawWhole(QPainter &p, const QRect &cell, const QString &text, const QFont &font)
{
    p.save();
    p.setClipRect(cell);
    p.setFont(font);
    p.setPen(Qt::black);
    // The reference drawing: one line, aligned top-left, 2 px in from the cell's left and top
    // edges, and clipped to the cell.
    p.drawText(cell.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    p.restore();
}

} // namespace

class TestCellText : public QObject
{
    Q_OBJECT
private slots:
    void samePixelsAsWholeText_data();
    void samePixelsAsWholeText();
};

void TestCellText::samePixelsAsWholeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("cut");

    // The trailing space lets repeated copies join into one long run of words.
    const QString sentence = QStringLiteral("Open the source language file and merge the earlier translation. ");
    QTest::newRow("ascii sentence") << sentence.repeated(4) << 350 << true;
    QTest::newRow("narrow column") << sentence.repeated(2) << 120 << true;
    QTest::newRow("umlauts") << QStringLiteral("Größe der Übersicht ändern, äöü ß ÄÖÜ. ").repeated(5) << 350 << true;
    QTest::newRow("cyrillic") << QStringLiteral("Открыть файл перевода и сохранить. ").repeated(5) << 350 << true;
    QTest::newRow("cjk without spaces") << QStringLiteral("設定を保存して日本語のファイルを開く").repeated(8) << 350 << true;
    QTest::newRow("tabs and line ends") << QStringLiteral("first\tcolumn\r\nsecond line\nthird ").repeated(8) << 350 << true;
    QTest::newRow("combining marks") << QStringLiteral("e\u0301a\u0308o\u0302 cafe\u0301 ").repeated(20) << 350 << true;
    QTest::newRow("kerning pairs") << QStringLiteral("AVAWAYToTaVaWaYo LTLYFAPA ").repeated(10) << 350 << true;
    QTest::newRow("narrow letters") << QStringLiteral("i").repeated(300) << 350 << true;
    QTest::newRow("ligatures at every cut") << QStringLiteral("ffi fl ffl ").repeated(40) << 350 << true;
    // A row of m glyphs wider than a 300 px cell, where the cut must still save more than 8 units.
    QTest::newRow("just past the edge") << QStringLiteral("m").repeated(60) << 300 << true;
    // Zero-width units make the guess cut too early: the laid-out part
    // does not reach past the edge, so the whole text is drawn.
    QTest::newRow("zero-width run") << QStringLiteral("a") + QStringLiteral("\u200B").repeated(200) + sentence << 350
                                    << false;
    // For this row and the ones after it, the test expects drawCellText to lay out the full text.
    QTest::newRow("hebrew run") << sentence + QStringLiteral("שלום עולם ") + sentence.repeated(3) << 350 << false;
    QTest::newRow("arabic first") << QStringLiteral("مرحبا ") + sentence.repeated(3) << 350 << false;
    QTest::newRow("bidi control") << sentence.repeated(2) + QStringLiteral("\u202Eabc") << 350 << false;
    QTest::newRow("emoji") << QStringLiteral("smile \U0001F600 ").repeated(30) << 350 << false;
    QTest::newRow("length variants") << sentence.repeated(3) + QChar(0x9C) + QStringLiteral("short") << 350
                                     << false;
    QTest::newRow("line separator") << sentence.repeated(2) + QChar(QChar::LineSeparator) + sentence << 350
                                    << false;
    QTest::newRow("control unit") << sentence.repeated(2) + QChar(0x0B) + sentence << 350 << false;
    QTest::newRow("short") << QStringLiteral("Open file") << 350 << false;
    QTest::newRow("fits the cell") << sentence << 500 << false;
    QTest::newRow("empty") << QString() << 350 << false;
}

void TestCellText::samePixelsAsWholeText()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(bool, cut);
    const QFont font = FormFont(11);
    // The cell is 19 px high, and its width comes from the row.
    const QRect cell(10, 4, width, 19);
    const QImage whole = paintCell(cell, [&](QPainter &p) { drawWhole(p, cell, text, font); });
    // Only the second paint sets this.
    qsizetype laidOut = -1;
    const QImage drawn = paintCell(cell, [&](QPainter &p) { laidOut = drawCellText(&p, cell, text, font, Qt::black); });
    QCOMPARE(laidOut < text.size(), cut);
    if (cut)
        QVERIFY2(laidOut < text.size() - 8, "the cut lays out nearly the whole text");
    // Something is drawn, and exactly what the whole text draws.
    QCOMPARE(drawn.size(), whole.size());
    // Texts with visible glyphs must change the cell compared with an empty paint, so two blank
    // images cannot pass the pixel loop by matching each other.
    if (!text.trimmed().isEmpty())
        QVERIFY(whole != paintCell(cell, [](QPainter &) {}));
    // Stops at the first differing pixel and reports both ARGB values in hex.
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x)
            if (drawn.pixel(x, y) != whole.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 differs: %3 instead of %4")
                                     .arg(x).arg(y).arg(drawn.pixel(x, y), 8, 16).arg(whole.pixel(x, y), 8, 16)));
}

QTEST_MAIN(TestCellText)
#include "tst_celltext.moc"
