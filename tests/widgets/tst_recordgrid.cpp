/*
 * Tests RecordGrid over a RecordModel that follows a TranslationSession, wired the way the main
 * window wires them. The session opens and merges language text files, the model and grid follow,
 * and the tests read the result back as pixels grabbed from the viewport and header, as the grid's
 * cellClick, cellDblClick and keyDown signals, and as the model's reset and change signals. Grid
 * rows are record numbers: row 0 is the caption row while the table is empty, and record n is
 * model row n - 1 once the fixed header shows. Cell colours depend on the mark, on whether the
 * record number is odd or even, and on selection.
 */
#include "widgets/RecordGrid.h"
#include "widgets/RecordModel.h"
#include "records/RecordTable.h"
#include "session/TranslationSession.h"
#include "tests/support/TestIo.h"
#include <QApplication>
#include <QTemporaryDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

namespace {

// A grid as the window sets it up, its model following a session, in a
// window that has one more control to take the focus.
struct Fixture
{
    TranslationSession session;
    // Built after session and before grid, in declaration order, because each takes the member
    // before it.
    RecordModel model{session};
    QWidget window;
    // Declared after window, so it is destroyed first and leaves the window's children. The
    // window, destroyed later, then does not delete it a second time.
    RecordGrid grid{&model};
    // Owned by the window. It gives keyboard focus somewhere to be other than the grid.
    QLineEdit *findBox = new QLineEdit(&window);
    // Holds the fixture files for as long as the fixture lives.
    QTemporaryDir files;

    Fixture()
    {
        grid.setParent(&window);
        // Fills row 0 of the empty table with the captions, such as ID and Source language, that
        // the empty-table tests read.
        session.SetHeaderCaptions();
        grid.setColumnWidth(0, 30);
        grid.setColumnWidth(1, 350);
        grid.setColumnWidth(2, 350);
        // The three columns add up to 730 px, so they fit in the 760 px grid.
        grid.setGeometry(0, 0, 760, 300);
        findBox->setGeometry(0, 310, 200, 24);
        window.resize(760, 340);
        window.show();
    }
    // Opens a source of n records, ID 100 + i and text "text <i>", as the
    // window's open does: the session reads, the model catches up once.
    void addRecords(int n)
    {
        // For example, n = 3 gives IDs 101 to 103 with texts text 1 to text 3. QVERIFY here
        // returns from this helper only, so the calling test goes on after a failure.
        QVERIFY(session.OpenSource(textFile(QStringLiteral("records.txt"), 100, n, QStringLiteral("text "))).ok);
    }
    // A language text file of count lines: ID first + i, text prefix + i.
    QString textFile(const QString &name, int first, int count, const QString &prefix)
    {
        QString text;
        for (int i = 1; i <= count; ++i)
            text += TestIo::textLine(QString::number(first + i), prefix + QString::number(i));
        // A file that cannot be written stops the whole run through qFatal.
        return TestIo::writeFixtureFile(files.filePath(name), TestIo::languageText(text));
    }
    // A point in a cell of the given grid row, right of any text.
    QPoint cellPoint(int gridRow, int col = 1) const
    {
        const QRect r = grid.visualRect(model.index(model.modelRow(gridRow), col));
        // 4 px in from the right edge, so the sampled pixel shows the cell background and not
        // text.
        return {r.right() - 4, r.center().y()};
    }
    QColor pixel(int gridRow, int col = 1) const
    {
        // Grabs the whole viewport again on each call, so every sample shows the current paint.
        const QImage img = grid.viewport()->grab().toImage();
        return img.pixelColor(cellPoint(gridRow, col));
    }
};

} // namespace

class TestRecordGrid : public QObject
{
    Q_OBJECT
private slots:
    void properties();
    void colours_data();
    void colours();
    void cellTextInset();
    void emptyTableHeaderRow();
    void headerFixesAndReturns();
    void selectRow();
    void mouseAndKeys();
    void bulkLoad();
    void mutationsRepaint();
};

void TestRecordGrid::properties()
{
    Fixture f;
    QVERIFY(f.grid.showGrid());
    QCOMPARE(f.grid.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(f.grid.selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(f.grid.editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(f.grid.verticalHeader()->isHidden());
    QCOMPARE(f.grid.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QCOMPARE(f.grid.horizontalHeader()->sectionResizeMode(1), QHeaderView::Interactive);
    QCOMPARE(f.model.columnCount(), 3);
    QCOMPARE(f.grid.columnWidth(0), 30);
    f.addRecords(3);
    // Rows and the header are both 20 px high.
    QCOMPARE(f.grid.rowHeight(2), 20);
    QCOMPARE(f.grid.horizontalHeader()->height(), 20);
}

// For MarkNone, odd records use the grid's base colour and even ones use a green. Translated and
// autofilled records ignore whether they are odd or even. Each kind has its own colour when
// selected.
void TestRecordGrid::colours_data()
{
    QTest::addColumn<int>("mark");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QColor>("expected"); // invalid: the grid's own base colour
    const QColor base;
    QTest::newRow("none odd") << int(MarkNone) << 3 << false << base;
    QTest::newRow("none odd selected") << int(MarkNone) << 3 << true << QColor(128, 128, 128);
    QTest::newRow("none even") << int(MarkNone) << 2 << false << QColor(192, 220, 192);
    QTest::newRow("none even selected") << int(MarkNone) << 2 << true << QColor(0, 128, 0);
    QTest::newRow("translated odd") << int(MarkTranslated) << 3 << false << QColor(255, 251, 240);
    QTest::newRow("translated odd selected") << int(MarkTranslated) << 3 << true << QColor(128, 128, 0);
    QTest::newRow("translated even") << int(MarkTranslated) << 2 << false << QColor(255, 251, 240);
    QTest::newRow("translated even selected") << int(MarkTranslated) << 2 << true << QColor(128, 128, 0);
    QTest::newRow("autofilled odd") << int(MarkAutoFilled) << 3 << false << QColor(255, 0, 255);
    QTest::newRow("autofilled odd selected") << int(MarkAutoFilled) << 3 << true << QColor(128, 0, 128);
    QTest::newRow("autofilled even") << int(MarkAutoFilled) << 2 << false << QColor(255, 0, 255);
    QTest::newRow("autofilled even selected") << int(MarkAutoFilled) << 2 << true << QColor(128, 0, 128);
    // Records 1 and 4 show that odd and even are counted from record 1, not from model rows.
    QTest::newRow("none first record") << int(MarkNone) << 1 << false << base;
    QTest::newRow("none fourth record") << int(MarkNone) << 4 << false << QColor(192, 220, 192);
}

void TestRecordGrid::colours()
{
    QFETCH(int, mark);
    QFETCH(int, row);
    QFETCH(bool, selected);
    QFETCH(QColor, expected);
    Fixture f;
    f.addRecords(5);
    f.session.SetMark(row, TranslatedMark(mark));
    // In the unselected case, record 5 is selected instead, so the record under test is not the
    // current one.
    f.grid.SelectRow(selected ? row : 5);
    const QColor want = expected.isValid() ? expected : f.grid.palette().color(QPalette::Base);
    QCOMPARE(f.pixel(row), want);
    // The ID and destination columns must share the row's colour.
    QCOMPARE(f.pixel(row, 0), want);
    QCOMPARE(f.pixel(row, 2), want);

    // Same rule under another palette: only the grid's own colour follows it.
    QPalette pal = f.grid.palette();
    pal.setColor(QPalette::Base, QColor(10, 20, 30));
    f.grid.setPalette(pal);
    QCOMPARE(f.pixel(row), expected.isValid() ? expected : QColor(10, 20, 30));
}

void TestRecordGrid::cellTextInset()
{
    Fixture f;
    f.addRecords(2);
    // Record 1 gets wide glyphs, so text pixels lie close after the inset.
    f.session.SetCellText(1, ColSource, QStringLiteral("MMMMMMMM"));
    f.grid.SelectRow(1);
    const QImage img = f.grid.viewport()->grab().toImage();
    const QRect cell = f.grid.visualRect(f.model.index(0, 1));
    // Record 1 is an odd record with no mark and is selected, so its cell is grey.
    const QColor bg(128, 128, 128);
    const QColor fg = f.grid.palette().color(QPalette::HighlightedText);
    // Nothing inside the two-pixel inset, text in the highlight-text colour after it.
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        QCOMPARE(img.pixelColor(cell.left(), y), bg);
        QCOMPARE(img.pixelColor(cell.left() + 1, y), bg);
    }
    for (int x = cell.left(); x <= cell.right(); ++x)
        QCOMPARE(img.pixelColor(x, cell.top()), bg);
    bool textSeen = false;
    // Looks for a pixel of the highlight-text colour in the 58 px right of the inset.
    for (int y = cell.top() + 2; y <= cell.bottom() && !textSeen; ++y)
        for (int x = cell.left() + 2; x < cell.left() + 60 && !textSeen; ++x)
            textSeen = img.pixelColor(x, y) == fg;
    QVERIFY(textSeen);
}

// With nothing loaded, the model holds one row, the captions, which is current and shown grey.
// Clicking it, asking for record 1 (which does not exist) and asking for row 0 again emit no
// cellClick.
void TestRecordGrid::emptyTableHeaderRow()
{
    Fixture f;
    QCOMPARE(f.grid.CurrentRow(), 0);
    QCOMPARE(f.model.rowCount(), 1);
    QVERIFY(!f.model.hasFixedHeader());
    QVERIFY(f.grid.horizontalHeader()->isHidden());
    QCOMPARE(f.model.index(0, 1).data().toString(), QStringLiteral("Source language"));
    // The caption row is an ordinary row, and the current one.
    QCOMPARE(f.pixel(0), QColor(128, 128, 128));
    QSignalSpy clicks(&f.grid, &RecordGrid::cellClick);
    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, f.cellPoint(0));
    f.grid.SelectRow(1);
    f.grid.SelectRow(0);
    QCOMPARE(clicks.count(), 0);
    QCOMPARE(f.grid.CurrentRow(), 0);
}

void TestRecordGrid::headerFixesAndReturns()
{
    Fixture f;
    QSignalSpy clicks(&f.grid, &RecordGrid::cellClick);
    // A source's reserved strings are no records.
    QVERIFY(f.session.OpenSource(TestIo::writeFixtureFile(
                                     f.files.filePath(QStringLiteral("reserved.txt")),
                                     TestIo::languageText(TestIo::textLine(QStringLiteral("7001"), QStringLiteral("dropped")))))
                .ok);
    QVERIFY(!f.model.hasFixedHeader());
    f.addRecords(1);
    // Once there are records, the captions move into the fixed header, and record 1 becomes
    // current without emitting a click.
    QVERIFY(f.model.hasFixedHeader());
    QVERIFY(f.grid.horizontalHeader()->isVisible());
    QCOMPARE(f.grid.CurrentRow(), 1);
    QCOMPARE(f.model.rowCount(), 1);
    QCOMPARE(f.model.index(0, 0).data().toString(), QStringLiteral("101"));
    QCOMPARE(f.model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Dest language"));
    // The fixed header is drawn in the fixed-cell colour.
    const QImage head = f.grid.horizontalHeader()->grab().toImage();
    // 340 px into the 350 px column 1, right of its caption text.
    QCOMPARE(head.pixelColor(f.grid.columnViewportPosition(1) + 340, 10),
             f.grid.palette().color(QPalette::Button));
    // A second load starts again on record 1, still without a click.
    f.addRecords(2);
    QCOMPARE(f.grid.CurrentRow(), 1);
    QCOMPARE(clicks.count(), 0);

    // Reset goes back to the caption row, whose ID cell reads ID.
    f.session.Reset();
    QVERIFY(!f.model.hasFixedHeader());
    QVERIFY(f.grid.horizontalHeader()->isHidden());
    QCOMPARE(f.grid.CurrentRow(), 0);
    QCOMPARE(f.model.index(0, 0).data().toString(), QStringLiteral("ID"));
    QCOMPARE(clicks.count(), 0);
    // The next load starts again on record 1 without a click.
    f.addRecords(2);
    QCOMPARE(f.grid.CurrentRow(), 1);
    QCOMPARE(clicks.count(), 0);
}

// The find box holds the focus throughout, and SelectRow must not take it.
void TestRecordGrid::selectRow()
{
    Fixture f;
    f.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.findBox->setFocus();
    f.addRecords(300);
    QSignalSpy clicks(&f.grid, &RecordGrid::cellClick);
    // Record 1 is already current, so selecting it emits nothing.
    f.grid.SelectRow(1);
    QCOMPARE(clicks.count(), 0);
    // Selecting another record emits one click and scrolls model row 249 into view as the only
    // selected row.
    f.grid.SelectRow(250);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(f.grid.CurrentRow(), 250);
    QVERIFY(f.grid.viewport()->rect().contains(f.grid.visualRect(f.model.index(249, 1))));
    QCOMPARE(f.grid.selectionModel()->selectedRows().size(), 1);
    QCOMPARE(f.grid.selectionModel()->selectedRows().first().row(), 249);
    f.grid.SelectRow(250);
    f.grid.SelectRow(0);
    // Re-selecting the current record, row 0 and record 301 (past the last of 300) are all
    // ignored.
    f.grid.SelectRow(301);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(f.grid.CurrentRow(), 250);
    QVERIFY(f.findBox->hasFocus());
    // Emits no click. rowAt(0) returning 6 shows that record 7 is scrolled to the top.
    f.grid.setCurrentRowSilently(7);
    QCOMPARE(f.grid.CurrentRow(), 7);
    QCOMPARE(f.grid.rowAt(0), 6);
    QCOMPARE(clicks.count(), 1);
}

void TestRecordGrid::mouseAndKeys()
{
    Fixture f;
    f.addRecords(5);
    QStringList events;
    connect(&f.grid, &RecordGrid::cellClick, [&] { events << QStringLiteral("click %1").arg(f.grid.CurrentRow()); });
    connect(&f.grid, &RecordGrid::cellDblClick, [&] { events << QStringLiteral("dbl"); });
    connect(&f.grid, &RecordGrid::keyDown, [&](int key, Qt::KeyboardModifiers mods) {
        events << QStringLiteral("key %1 %2 at %3").arg(key).arg(int(mods)).arg(f.grid.CurrentRow());
    });
    // Clicks record 3 in the source column, then again in the ID column. Each click emits a
    // cellClick.
    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, f.cellPoint(3));
    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, f.cellPoint(3, 0));
    // A click in the empty space below the five records adds nothing to the list.
    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, QPoint(5, f.grid.viewport()->height() - 3));
    f.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.grid.setFocus();
    QVERIFY(f.grid.hasFocus());
    // keyDown is emitted before the grid moves, so the Down key reports record 3, and the move
    // then emits a click for record 4.
    QTest::keyClick(&f.grid, Qt::Key_Down);
    QTest::keyClick(&f.grid, Qt::Key_Shift);
    // Ctrl+A is sent as two presses, Control and then A, and each is reported.
    QTest::keyClick(&f.grid, Qt::Key_A, Qt::ControlModifier);
    // Tab is reported and then moves focus to the find box.
    QTest::keyClick(&f.grid, Qt::Key_Tab);
    QVERIFY(f.findBox->hasFocus());
    // A double click on record 2 first emits its click and then emits dbl.
    QTest::mouseDClick(f.grid.viewport(), Qt::LeftButton, {}, f.cellPoint(2));
    const QStringList expected{
        "click 3",                                                   // another row
        "click 3",                                                   // the current row again
        QStringLiteral("key %1 0 at 3").arg(int(Qt::Key_Down)),      // before the move
        "click 4",
        QStringLiteral("key %1 %2 at 4").arg(int(Qt::Key_Shift)).arg(int(Qt::ShiftModifier)),
        QStringLiteral("key %1 %2 at 4").arg(int(Qt::Key_Control)).arg(int(Qt::ControlModifier)),
        QStringLiteral("key %1 %2 at 4").arg(int(Qt::Key_A)).arg(int(Qt::ControlModifier)),
        QStringLiteral("key %1 0 at 4").arg(int(Qt::Key_Tab)),
        "click 2",
        "dbl",
    };
    QCOMPARE(events, expected);
    QCOMPARE(f.grid.selectionModel()->selectedRows().size(), 1);
}

void TestRecordGrid::bulkLoad()
{
    Fixture f;
    // Loads 65536 records with IDs 100001 to 165536.
    const QString source = f.textFile(QStringLiteral("source.txt"), 100000, 65536, QStringLiteral("source "));
    QSignalSpy inserted(&f.model, &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(&f.model, &QAbstractItemModel::modelReset);
    QSignalSpy clicks(&f.grid, &RecordGrid::cellClick);
    QVERIFY(f.session.OpenSource(source).ok);
    // The whole load arrives as one model reset, with no row inserts, and ends on record 1.
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(resets.count(), 1);
    QCOMPARE(f.model.rowCount(), 65536);
    QCOMPARE(f.grid.CurrentRow(), 1);
    QCOMPARE(f.grid.rowHeight(65535), 20);

    // A merged destination keeps the current record and scroll place.
    f.grid.SelectRow(40000);
    const int top = f.grid.rowAt(0);
    QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
    // The one destination line has ID 140000, which is record 40000. Merging it must emit exactly
    // one dataChanged and no reset, keep record 40000 current with the same top row, and colour it
    // as translated and selected.
    QVERIFY(f.session.MergeDestination(f.textFile(QStringLiteral("dest.txt"), 139999, 1, QStringLiteral("Ziel"))).ok);
    QCOMPARE(resets.count(), 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(f.grid.CurrentRow(), 40000);
    QCOMPARE(f.grid.rowAt(0), top);
    QCOMPARE(f.pixel(40000), QColor(128, 128, 0));
    // The only click comes from SelectRow(40000).
    QCOMPARE(clicks.count(), 1);
}

void TestRecordGrid::mutationsRepaint()
{
    // Every change the session makes shows at once, in one repaint of the
    // rows it touched.
    Fixture f;
    f.addRecords(4);
    f.grid.SelectRow(4);
    // The one destination line has ID 101, so record 1 takes the translated colour.
    QVERIFY(f.session.MergeDestination(f.textFile(QStringLiteral("dest.txt"), 100, 1, QStringLiteral("eins"))).ok);
    QCOMPARE(f.pixel(1), QColor(255, 251, 240));
    QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
    f.session.SetMark(3, MarkAutoFilled);
    QCOMPARE(f.pixel(3), QColor(255, 0, 255));
    QCOMPARE(changed.count(), 1);
    // The change covers model row 2, which is record 3, across columns 0 to 2 only.
    QCOMPARE(changed[0][0].toModelIndex(), f.model.index(2, 0));
    QCOMPARE(changed[0][1].toModelIndex(), f.model.index(2, 2));
    // Row 0's ID cell holds the ID column's caption, so changing it renames the header.
    f.session.SetCellText(0, ColID, QStringLiteral("Nr"));
    QCOMPARE(f.model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nr"));
    // A destination read empties every translation first.
    QVERIFY(f.session.MergeDestination(f.textFile(QStringLiteral("none.txt"), 0, 0, {})).ok);
    QCOMPARE(f.model.index(0, 2).data().toString(), QString());
    QCOMPARE(f.pixel(1), QColor(255, 251, 240)); // marks outlive cleared texts
}

QTEST_MAIN(TestRecordGrid)
#include "tst_recordgrid.moc"
