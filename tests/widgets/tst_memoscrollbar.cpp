#include "widgets/FormFont.h"
#include "widgets/MemoScrollBar.h"
#include <QPlainTextEdit>
#include <QScreen>
#include <QtTest>

namespace {

// A memo as the window builds it, in a window of its own.
struct Memo
{
    QWidget window;
    QPlainTextEdit *edit = nullptr;
    QScrollBar *bar = nullptr;

    Memo()
    {
        window.resize(400, 120);
        edit = new QPlainTextEdit(&window);
        edit->setFont(FormFont(13));
        edit->setGeometry(9, 51, 345, 62);
        edit->setVerticalScrollBar(new MemoScrollBar(Qt::Vertical, edit));
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        bar = edit->verticalScrollBar();
        window.show();
    }

    void show(const QString &text)
    {
        edit->setPlainText(text);
        QCoreApplication::processEvents();
    }

    // The bar as it stands on the screen, and as it would be drawn now.
    QImage onScreen() const
    {
        const QPoint at = bar->mapTo(&window, QPoint(0, 0));
        return window.screen()
            ->grabWindow(window.winId(), at.x(), at.y(), bar->width(), bar->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    QImage drawnNow() const { return bar->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

const QString Lines(int n)
{
    QStringList lines;
    for (int i = 1; i <= n; ++i)
        lines << QStringLiteral("line %1").arg(i);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

class TestMemoScrollBar : public QObject
{
    Q_OBJECT
private slots:
    void showsWhatItWouldDraw();
    void quietWhenOnlyTheStepsOfNothingChange();
    void scrollsItsMemo();
};

// Texts that fit, overflow and fit again: whatever repaints were left out,
// the bar on the screen is the bar as it would be drawn.
void TestMemoScrollBar::showsWhatItWouldDraw()
{
    Memo memo;
    QVERIFY(QTest::qWaitForWindowExposed(&memo.window));
    for (const int lines : {1, 2, 12, 1, 30, 2, 0, 3}) {
        memo.show(Lines(lines));
        QCOMPARE(memo.onScreen(), memo.drawnNow());
    }
}

// One record's text after another, both fitting: only the page step moves
// (a line against two), which the bar does not show.
void TestMemoScrollBar::quietWhenOnlyTheStepsOfNothingChange()
{
    Memo memo;
    QVERIFY(QTest::qWaitForWindowExposed(&memo.window));
    memo.show(Lines(1));
    const int pageStep = memo.bar->pageStep();
    PaintCounter counter;
    memo.bar->installEventFilter(&counter);
    memo.show(Lines(2));
    QCOMPARE(memo.bar->maximum(), memo.bar->minimum());
    QVERIFY(memo.bar->pageStep() != pageStep);
    QCOMPARE(counter.paints, 0);
    // Text that overflows changes what the bar shows: it repaints.
    memo.show(Lines(12));
    QVERIFY(memo.bar->maximum() > memo.bar->minimum());
    QVERIFY(counter.paints > 0);
}

// The bar put in the memo's place still moves its text, and follows the
// memo's own scrolling.
void TestMemoScrollBar::scrollsItsMemo()
{
    Memo memo;
    QVERIFY(QTest::qWaitForWindowExposed(&memo.window));
    memo.show(Lines(30));
    const int top = memo.edit->cursorForPosition(QPoint(0, 0)).blockNumber();
    memo.bar->setValue(10);
    QCoreApplication::processEvents();
    QCOMPARE(memo.edit->cursorForPosition(QPoint(0, 0)).blockNumber(), top + 10);
    // The cursor taken to the last line scrolls the memo down to it.
    memo.edit->moveCursor(QTextCursor::End);
    QCoreApplication::processEvents();
    QVERIFY(memo.bar->value() > 10);
    QCOMPARE(memo.bar->value(), memo.edit->cursorForPosition(QPoint(0, 0)).blockNumber());
}

QTEST_MAIN(TestMemoScrollBar)
#include "tst_memoscrollbar.moc"
