#include "widgets/CellText.h"
#include "widgets/FormFont.h"
#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {

// A cell as the grid paints it: background, then its text.
QImage paintCell(const QRect &cell, const std::function<void(QPainter &)> &drawText)
{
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
    p.drawText(cell.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    p.restore();
}

QString repeated(const QString &piece, int times)
{
    QString s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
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

    const QString sentence = QStringLiteral("Open the source language file and merge the earlier translation. ");
    QTest::newRow("ascii sentence") << repeated(sentence, 4) << 350 << true;
    QTest::newRow("narrow column") << repeated(sentence, 2) << 120 << true;
    QTest::newRow("umlauts") << repeated(QStringLiteral("Größe der Übersicht ändern, äöü ß ÄÖÜ. "), 5) << 350 << true;
    QTest::newRow("cyrillic") << repeated(QStringLiteral("Открыть файл перевода и сохранить. "), 5) << 350 << true;
    QTest::newRow("cjk without spaces") << repeated(QStringLiteral("設定を保存して日本語のファイルを開く"), 8) << 350 << true;
    QTest::newRow("tabs and line ends") << repeated(QStringLiteral("first\tcolumn\r\nsecond line\nthird "), 8) << 350 << true;
    QTest::newRow("combining marks") << repeated(QStringLiteral("e\u0301a\u0308o\u0302 cafe\u0301 "), 20) << 350 << true;
    QTest::newRow("kerning pairs") << repeated(QStringLiteral("AVAWAYToTaVaWaYo LTLYFAPA "), 10) << 350 << true;
    QTest::newRow("narrow letters") << repeated(QStringLiteral("i"), 300) << 350 << true;
    QTest::newRow("ligatures at every cut") << repeated(QStringLiteral("ffi fl ffl "), 40) << 350 << true;
    QTest::newRow("just past the edge") << repeated(QStringLiteral("m"), 60) << 300 << true;
    // Zero-width units make the guess cut too early: the laid-out part
    // does not reach past the edge, so the whole text is drawn.
    QTest::newRow("zero-width run") << QStringLiteral("a") + repeated(QStringLiteral("\u200B"), 200) + sentence << 350
                                    << false;
    QTest::newRow("hebrew run") << sentence + QStringLiteral("שלום עולם ") + repeated(sentence, 3) << 350 << false;
    QTest::newRow("arabic first") << QStringLiteral("مرحبا ") + repeated(sentence, 3) << 350 << false;
    QTest::newRow("bidi control") << repeated(sentence, 2) + QStringLiteral("\u202Eabc") << 350 << false;
    QTest::newRow("emoji") << repeated(QStringLiteral("smile \U0001F600 "), 30) << 350 << false;
    QTest::newRow("length variants") << repeated(sentence, 3) + QChar(0x9C) + QStringLiteral("short") << 350
                                     << false;
    QTest::newRow("line separator") << repeated(sentence, 2) + QChar(QChar::LineSeparator) + sentence << 350
                                    << false;
    QTest::newRow("control unit") << repeated(sentence, 2) + QChar(0x0B) + sentence << 350 << false;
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
    const QRect cell(10, 4, width, 19);
    const QImage whole = paintCell(cell, [&](QPainter &p) { drawWhole(p, cell, text, font); });
    qsizetype laidOut = -1;
    const QImage drawn = paintCell(cell, [&](QPainter &p) { laidOut = drawCellText(&p, cell, text, font, Qt::black); });
    QCOMPARE(laidOut < text.size(), cut);
    if (cut)
        QVERIFY2(laidOut * 2 < text.size() * 2 - 16, "the cut lays out nearly the whole text");
    // Something is drawn, and exactly what the whole text draws.
    QCOMPARE(drawn.size(), whole.size());
    if (!text.trimmed().isEmpty())
        QVERIFY(whole != paintCell(cell, [](QPainter &) {}));
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x)
            if (drawn.pixel(x, y) != whole.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 differs: %3 instead of %4")
                                     .arg(x).arg(y).arg(drawn.pixel(x, y), 8, 16).arg(whole.pixel(x, y), 8, 16)));
}

QTEST_MAIN(TestCellText)
#include "tst_celltext.moc"
