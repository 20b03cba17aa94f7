/*
 * Checks two save-time rules through Qt Test data rows. checkLanguageBoxes reports the first empty
 * language box with its message. ensureExtension appends an extension unless the name's last
 * extension already matches it.
 */
#include "session/SaveRules.h"

#include <QtTest>

class TestSaveRules : public QObject
{
    Q_OBJECT
private slots:
    void languageBoxes_data();
    void languageBoxes();
    void extension_data();
    void extension();
};

void TestSaveRules::languageBoxes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("message"); // empty = passes
    // The name is checked before the id, so with both boxes empty only the name message comes
    // back.
    QTest::newRow("both empty: name first") << "" << "" << "Please specify dest language's name.";
    QTest::newRow("name empty") << "" << "1031" << "Please specify dest language's name.";
    QTest::newRow("id empty") << "Deutsch" << "" << "Please specify dest language's id.";
    QTest::newRow("both filled") << "Deutsch" << "1031" << "";
    // Only an empty box fails; blanks count as filled.
    QTest::newRow("spaces pass") << " " << "  " << "";
}

void TestSaveRules::languageBoxes()
{
    QFETCH(QString, name);
    QFETCH(QString, id);
    QFETCH(QString, message);
    const Result r = checkLanguageBoxes(name, id);
    // ok is true exactly when the expected message is empty.
    QCOMPARE(r.ok, message.isEmpty());
    QCOMPARE(r.message, message);
}

void TestSaveRules::extension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << "Work" << ".txt" << "Work.txt";
    // The match ignores case and keeps the name as given, so "Work.TXT" gets no second extension.
    QTest::newRow("same, other case") << "Work.TXT" << ".txt" << "Work.TXT";
    QTest::newRow("same") << "Work.txt" << ".txt" << "Work.txt";
    // Any other last extension is kept, and the requested one is appended after it.
    QTest::newRow("other") << "Work.csv" << ".txt" << "Work.csv.txt";
    // A trailing period is not an extension, so ".txt" is appended and the name ends with two
    // periods.
    QTest::newRow("trailing period") << "Work." << ".txt" << "Work..txt";
    QTest::newRow("only the last period counts") << "Work.txt.bak" << ".txt" << "Work.txt.bak.txt";
    // A period in a folder name is not an extension; only the part after the last slash, backslash
    // or colon is examined.
    QTest::newRow("period in folder (slash)") << "/tmp/a.b/Work" << ".txt" << "/tmp/a.b/Work.txt";
    QTest::newRow("period in folder named like ext") << "/tmp/x.txt/Work" << ".txt" << "/tmp/x.txt/Work.txt";
    QTest::newRow("period in folder (backslash)") << "C:\\a.b\\Work" << ".txt" << "C:\\a.b\\Work.txt";
    QTest::newRow("colon after period") << "a.b:Work" << ".dll" << "a.b:Work.dll";
    QTest::newRow("dll upper") << "Lang.DLL" << ".dll" << "Lang.DLL";
    QTest::newRow("dll onto txt") << "Lang.txt" << ".dll" << "Lang.txt.dll";
    // An empty name yields just the extension.
    QTest::newRow("empty name") << "" << ".txt" << ".txt";
}

void TestSaveRules::extension()
{
    QFETCH(QString, name);
    QFETCH(QString, ext);
    QFETCH(QString, expected);
    QCOMPARE(ensureExtension(name, ext), expected);
}

QTEST_GUILESS_MAIN(TestSaveRules)
#include "tst_saverules.moc"
