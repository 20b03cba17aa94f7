/*
 * Tests the translation checks, each of which compares a source text with its translation and
 * returns an empty message when the pair passes or a description of what differs. Table-driven
 * cases run one check at a time through runCheck, looked up by name with checkFromName. Other
 * slots check the name mapping both ways, the comma-separated check list parser, checkTable's
 * findings over a RecordTable, and that checks finish on malformed input. No application object is
 * created, so the checks are run without one.
 */
#include "checks/TranslationChecks.h"

#include <QtTest>

using namespace TranslationChecks;

// Texts below are as the table holds them: "\\r\\n" in C++ is the escaped
// line break, "\\n" a literal backslash-n.
class TestChecks : public QObject
{
    Q_OBJECT
private slots:
    void checks_data();
    void checks();
    void names();
    void checkList_data();
    void checkList();
    void tablePass();
    void hostileText();
};

void TestChecks::checks_data()
{
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("dest");
    QTest::addColumn<QString>("message"); // empty: the pair passes

    // The check name goes through fromLatin1, while the source, translation and message literals
    // become QString by implicit conversion.
    const auto row = [](const char *name, const char *check, const QString &source, const QString &dest,
                        const QString &message) {
        QTest::newRow(name) << QString::fromLatin1(check) << source << dest << message;
    };

    // placeholders
    row("ph same", "placeholders", "Open %s", "Öffne %s", "");
    // Placeholders are counted per kind. Here %s occurs twice in the source but once in the
    // translation.
    row("ph lost one of two", "placeholders", "%s of %s", "%s von", "%s expected 2, found 1");
    // Every kind whose count differs gets its own "expected n, found m" part, and the parts are
    // joined by "; ".
    row("ph type changed", "placeholders", "%d files", "%s Dateien", "%d expected 1, found 0; %s expected 0, found 1");
    row("ph width and flags ignored", "placeholders", "%-10s|%5.2f", "%-12s|%6.1f", "");
    // A size prefix such as l makes a different kind, so %ld and %d count separately.
    row("ph size prefix is a type", "placeholders", "%ld bytes", "%d Bytes", "%ld expected 1, found 0; %d expected 0, found 1");
    row("ph I64", "placeholders", "%I64u", "%I64u", "");
    row("ph I64 lost", "placeholders", "%I64u", "%u", "%I64u expected 1, found 0; %u expected 0, found 1");
    // The * width stays part of the kind, so %*d is not the same as %5d.
    row("ph star width", "placeholders", "%*d", "%5d", "%*d expected 1, found 0; %d expected 0, found 1");
    row("ph %% literal", "placeholders", "100%% of %s", "%s zu 100%%", "");
    row("ph %% is no placeholder", "placeholders", "100%%", "100%", "");
    // %% is read first as a literal percent. The trailing s is then plain text, so the source has
    // no %s.
    row("ph %%s is a percent then s", "placeholders", "%%s", "%s", "%s expected 0, found 1");
    row("ph lone percent", "placeholders", "50% off", "50 % Rabatt", "");
    // The :index form counts as the same kind as the plain form, so %0:s matches %s.
    row("ph %0:s same as %s", "placeholders", "Open %s", "%0:s öffnen", "");
    row("ph index reorder", "placeholders", "%s in %s", "%1:s in %0:s", "");
    row("ph index reorder mixed types", "placeholders", "%s: %d", "%1:d: %0:s", "");
    row("ph positional reorder", "placeholders", "%1$s has %2$d", "%2$d bei %1$s", "");
    row("ph positional equals plain", "placeholders", "%s has %d", "%2$d bei %1$s", "");
    // Unindexed placeholders must keep their order. Argument 1 is compared kind by kind and
    // reports the kind found in its place.
    row("ph unindexed swap", "placeholders", "%s has %d", "%d bei %s",
        "argument 1 expected %s, found %d; argument 2 expected %d, found %s");
    // Two occurrences that both point at argument 1 are listed as "%s and %s", and argument 2 is
    // left with none.
    row("ph index points at wrong argument", "placeholders", "%0:s %1:s", "%0:s %0:s",
        "argument 1 expected %s, found %s and %s; argument 2 expected %s, found none");
    row("ph insert", "placeholders", "Copy %1 to %2", "%2 nach %1 kopieren", "");
    row("ph insert lost", "placeholders", "Copy %1 to %2", "Kopieren nach %2", "%1 expected 1, found 0");
    row("ph insert format", "placeholders", "%1!d! items", "%1!d! Einträge", "");
    // !d! belongs to the insert's kind. %1!d! and %1 are different kinds, and !s! (next row)
    // counts as the plain form.
    row("ph insert format changed", "placeholders", "%1!d! items", "%1 Einträge",
        "%1!d! expected 1, found 0; %1 expected 0, found 1");
    row("ph insert !s! is the default", "placeholders", "%1!s!", "%1", "");
    row("ph insert two digits", "placeholders", "%12", "%12", "");
    // At most two digits are read after %, so %123 is %12 followed by a literal 3.
    row("ph insert three digits reads two", "placeholders", "%123", "%12", "");
    row("ph no placeholders", "placeholders", "Plain", "Schlicht", "");
    row("ph added", "placeholders", "Done", "%s fertig", "%s expected 0, found 1");

    // accelerators
    row("acc same", "accelerators", "&Open", "Ö&ffnen", "");
    row("acc lost", "accelerators", "&Open", "Öffnen", "& mnemonics expected 1, found 0");
    row("acc && is literal", "accelerators", "Fish && Chips", "Fisch && Pommes", "");
    row("acc && does not count", "accelerators", "&Save && exit", "Speichern && beenden",
        "& mnemonics expected 1, found 0");
    row("acc added", "accelerators", "Save", "&Speichern", "& mnemonics expected 0, found 1");
    // An & followed by a blank or standing at the end of the text is not counted as a marker.
    row("acc before blank or at end", "accelerators", "A & B &", "A und B", "");
    // The first two ampersands form a literal pair, and the third marks x. That gives one marker
    // on each side.
    row("acc &&& is literal then marker", "accelerators", "&&&x", "&x", "");

    // whitespace
    row("ws same", "whitespace", "  Name:\t", "  Name:\t", "");
    row("ws trailing lost", "whitespace", "Name: ", "Name:", "trailing blanks expected space, found none");
    // Leading and trailing blanks are described by count and character kind, so two TABs differ
    // from two spaces.
    row("ws leading changed", "whitespace", "\t\tItem", "  Eintrag",
        "leading blanks expected 2 TABs, found 2 spaces");
    row("ws both", "whitespace", " x ", "x", "leading blanks expected space, found none; "
                                            "trailing blanks expected space, found none");
    row("ws inner ignored", "whitespace", "a  b", "a b", "");
    // The escaped break is text, not a blank, so this source has no trailing whitespace.
    row("ws escaped break is no blank", "whitespace", "Line\\r\\n", "Zeile", "");

    // line-breaks
    row("lb same", "line-breaks", "One\\r\\nTwo", "Eins\\r\\nZwei", "");
    row("lb count", "line-breaks", "One\\r\\nTwo\\r\\nThree", "Eins Zwei\\r\\nDrei",
        "line breaks expected 2, found 1");
    row("lb trailing lost", "line-breaks", "Error:\\r\\n", "Fehler:",
        "line breaks expected 1, found 0; line break at the end expected, found none");
    // Both texts have two breaks, so only the position at the end is reported.
    row("lb trailing moved", "line-breaks", "A\\r\\nB\\r\\n", "A\\r\\n\\r\\nB",
        "line break at the end expected, found none");
    row("lb trailing added", "line-breaks", "A\\r\\nB", "AB\\r\\n", "line break at the end not in the source");
    // Start and end are checked on their own, so moving a break produces two parts.
    row("lb leading moved", "line-breaks", "\\r\\nA", "A\\r\\n",
        "line break at the start expected, found none; line break at the end not in the source");
    row("lb literal \\n is not a break", "line-breaks", "A\\nB", "A B", "");
    // The text is x, two backslashes, r, backslash, n. The break is found at the second backslash,
    // not by pairing the first two, so it counts as one break at the end.
    row("lb read left to right", "line-breaks", "x\\\\r\\n", "x",
        "line breaks expected 1, found 0; line break at the end expected, found none");

    // escapes
    row("esc same", "escapes", "Tab\\there", "Tab\\thier", "");
    row("esc \\n lost", "escapes", "A\\nB", "A B", "\\n expected 1, found 0");
    row("esc kind changed", "escapes", "A\\tB", "A\\nB", "\\t expected 1, found 0; \\n expected 0, found 1");
    row("esc \\\\ is one sequence", "escapes", "C:\\\\temp", "C:\\\\temp", "");
    // The translation C:\temp loses the escaped backslash and gains a \t.
    row("esc \\\\ lost", "escapes", "C:\\\\temp", "C:\\temp", "\\\\ expected 1, found 0; \\t expected 0, found 1");
    row("esc escaped break is no escape", "escapes", "A\\r\\nB", "A B", "");
    // A backslash before a control character is shown with its code point as <U+XXXX>.
    row("esc backslash before a control character", "escapes", "a\\\tb\\\r", "ab",
        "\\<U+0009> expected 1, found 0; \\<U+000D> expected 1, found 0");
    // On the same text as the line-break case, the break is taken first and leaves a lone
    // backslash.
    row("esc break read first", "escapes", "x\\\\r\\n", "x", "\\ expected 1, found 0");

    // punctuation
    row("pu same", "punctuation", "Done.", "Fertig.", "");
    row("pu lost", "punctuation", "Done.", "Fertig", "ending punctuation expected \".\", found none");
    row("pu changed", "punctuation", "Really?", "Wirklich!", "ending punctuation expected \"?\", found \"!\"");
    // Full-width forms and the ellipsis character are accepted as the ASCII punctuation they stand
    // for.
    row("pu full-width full stop", "punctuation", "Done.", QString::fromUtf8("完成。"), "");
    row("pu full-width stop", "punctuation", "Done.", QString::fromUtf8("完成．"), "");
    row("pu full-width colon and question", "punctuation", "Name:", QString::fromUtf8("名前："), "");
    row("pu full-width question", "punctuation", "Why?", QString::fromUtf8("为什么？"), "");
    row("pu ellipsis character", "punctuation", "Open...", QString::fromUtf8("Öffnen…"), "");
    row("pu full-width wrong kind", "punctuation", "Done.", QString::fromUtf8("完成？"),
        QString::fromUtf8("ending punctuation expected \".\", found \"？\""));
    // Ending punctuation is looked for before trailing blanks and escaped breaks.
    row("pu before blanks and break", "punctuation", "Name: \\r\\n", "Name:\\r\\n", "");
    row("pu added", "punctuation", "Open", "Öffnen:", "ending punctuation expected none, found \":\"");
    row("pu comma is not ending punctuation", "punctuation", "a,", "b", "");
    row("pu before a no-break space", "punctuation", QString::fromUtf8("Total:\u00a0"), "Summe:", "");

    // untranslated
    row("un same", "untranslated", "Cancel", "Cancel", "same as the source");
    row("un different", "untranslated", "Cancel", "Abbrechen", "");
    // A pair only counts as untranslated if it has letters outside placeholders and escapes.
    row("un no letters", "untranslated", "%d / %d", "%d / %d", "");
    row("un letters only in escapes", "untranslated", "%s\\t%1!d!", "%s\\t%1!d!", "");
    row("un letters beside placeholders", "untranslated", "%d x", "%d x", "same as the source");
    row("un non-ASCII letters", "untranslated", QString::fromUtf8("Größe"), QString::fromUtf8("Größe"),
        "same as the source");
    // The comparison is case-sensitive, so "Ok" counts as a translation of "OK".
    row("un case differs", "untranslated", "OK", "Ok", "");
}

void TestChecks::checks()
{
    QFETCH(QString, check);
    QFETCH(QString, source);
    QFETCH(QString, dest);
    QFETCH(QString, message);
    // An unknown name fails the row before the optional is dereferenced.
    const std::optional<Check> which = checkFromName(check);
    QVERIFY(which);
    QCOMPARE(runCheck(*which, source, dest), message);
    // A pair of equal texts never differs in anything but being untranslated.
    if (*which != Check::Untranslated)
        QCOMPARE(runCheck(*which, dest, dest), QString());
}

// Checks that AllChecks has a fixed order of names, that each name maps back to its check, and
// that lookup is case-sensitive.
void TestChecks::names()
{
    QStringList names;
    for (const Check check : AllChecks) {
        names << checkName(check);
        QCOMPARE(checkFromName(checkName(check)), std::optional<Check>(check));
    }
    QCOMPARE(names, QStringList({"placeholders", "accelerators", "whitespace", "line-breaks", "escapes",
                                 "punctuation", "untranslated"}));
    QCOMPARE(checkFromName(u"Placeholders"), std::nullopt);
}

void TestChecks::checkList_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("selected");
    QTest::newRow("one") << "escapes" << "" << QStringList{"escapes"};
    QTest::newRow("two with blanks") << "placeholders, line-breaks" << "" << QStringList{"placeholders", "line-breaks"};
    // A check named twice is selected once.
    QTest::newRow("repeated") << "escapes,escapes" << "" << QStringList{"escapes"};
    QTest::newRow("unknown") << "escapes,spelling" << "unknown check 'spelling'" << QStringList{};
    QTest::newRow("empty") << "" << "empty check name in ''" << QStringList{};
    QTest::newRow("trailing comma") << "escapes," << "empty check name in 'escapes,'" << QStringList{};
}

void TestChecks::checkList()
{
    QFETCH(QString, list);
    QFETCH(QString, error);
    QFETCH(QStringList, selected);
    const CheckListParse parse = parseCheckList(list);
    QCOMPARE(parse.result.ok, error.isEmpty());
    if (!error.isEmpty()) {
        // Only the start of the error message is compared.
        QVERIFY2(parse.result.message.startsWith(error), qPrintable(parse.result.message));
        return;
    }
    QStringList got;
    // Rebuilding the selection in AllChecks order makes the comparison independent of how
    // parse.checks is ordered.
    for (const Check check : AllChecks)
        if (parse.checks.contains(check))
            got << checkName(check);
    QCOMPARE(got, selected);
}

void TestChecks::tablePass()
{
    RecordTable table;
    const auto add = [&table](const QString &id, const QString &source, const QString &dest) {
        // AddLanguageString returns the row of the new record, and the translation is then set on
        // that row.
        const AddOutcome added = table.AddLanguageString(true, id, source);
        table.record(added.row).dest = dest;
    };
    add("20", "&Open %s...", "%d öffnen");  // placeholders, accelerators, punctuation
    add("10", "Cancel", "");                 // empty: not checked
    add("30", "Cancel", "Cancel");           // untranslated
    add("5", "Fine.", "Gut.");               // clean
    add("40", "Name: ", "Name:");            // whitespace

    // The expected rows 1, 3 and 5 match the order of the add calls counted from one, not the ids.
    // Within a row, findings come in AllChecks order.
    const std::vector<Finding> all = checkTable(table, CheckSet::all());
    QStringList got;
    for (const Finding &f : all)
        got << QStringLiteral("%1 %2 %3: %4").arg(f.row).arg(f.id, checkName(f.check), f.message);
    QCOMPARE(got, QStringList({
                      "1 20 placeholders: %s expected 1, found 0; %d expected 0, found 1",
                      "1 20 accelerators: & mnemonics expected 1, found 0",
                      "1 20 punctuation: ending punctuation expected \"...\", found none",
                      "3 30 untranslated: same as the source",
                      "5 40 whitespace: trailing blanks expected space, found none",
                  }));
    // Five records were added, and the one with an empty translation is not counted.
    QCOMPARE(checkedRecordCount(table), 4);

    CheckSet some;
    some.insert(Check::Untranslated);
    some.insert(Check::Whitespace);
    got.clear();
    for (const Finding &f : checkTable(table, some))
        got << f.id + u' ' + checkName(f.check);
    QCOMPARE(got, QStringList({"30 untranslated", "40 whitespace"}));
    // An empty set runs no check, so it gives no findings.
    QVERIFY(checkTable(table, CheckSet()).empty());
}

// Texts made of nothing but the characters that start a sequence: every
// check must end and stay inside the text.
void TestChecks::hostileText()
{
    // Each piece starts a sequence or is punctuation. Several are cut short or carry long digit or
    // letter runs.
    const QStringList pieces = {"%", "%1!", "%1!dddddddddddddddddddd", "%99999999$s", "%*.*", "&", "\\",
                                "\\r\\", "%I6", "%l", " ", "\t", QString::fromUtf8("…"), "."};
    QString text;
    for (int i = 0; i < 400; ++i)
        text += pieces[i % pieces.size()];
    // Cutting up to 39 characters from the end makes texts that stop inside a piece. Results are
    // not compared; each call only has to return.
    for (int cut = 0; cut < 40; ++cut) {
        const QString partial = text.left(text.size() - cut);
        for (const Check check : AllChecks) {
            runCheck(check, partial, text);
            runCheck(check, text, partial);
        }
    }
    // The long run still counts what it should.
    QCOMPARE(checkAccelerators(QString(2000, u'&') + u'x', u"x"), QString());
    QCOMPARE(checkAccelerators(QString(2001, u'&') + u'x', u"x"), QStringLiteral("& mnemonics expected 1, found 0"));
}

QTEST_APPLESS_MAIN(TestChecks)
#include "tst_checks.moc"
