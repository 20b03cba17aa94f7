// The translation checks against translate-toolkit's pofilter: the same pairs
// go through both, and every place where they disagree must be one of the
// differences listed below with its reason. A new disagreement is either a
// fault of ours to fix or a difference to argue for in this list.

#include "tests/support/ReferenceTools.h"
#include "checks/TranslationChecks.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <set>
#include <tuple>

using namespace TranslationChecks;

namespace {

// Texts as the table holds them: "\\r\\n" is the escaped line break.
struct Pair
{
    // Key of the pair: the record ID in the table, the key of the JSON object sent to the script,
    // and the value matched against Difference::id. The loop in agreement() refuses a duplicate,
    // since two pairs with one id would merge their verdicts.
    const char *id;
    const char *source; // UTF-8
    // Stored as the record's translation after the record is added. An empty text is the un-empty
    // case, which only pofilter reports.
    const char *dest;
};

// Each group of pairs works one check. A pair where both tools report the same check, or neither
// does, needs no entry in KnownDifferences; only a verdict reported by one side alone must be
// listed there.
const Pair Pairs[] = {
    // placeholders
    {"ph-same", "Open %s", "%s öffnen"},
    {"ph-lost", "%s of %s", "%s von"},
    {"ph-type", "%d files", "%s Dateien"},
    {"ph-swapped", "%s has %d", "%d bei %s"},
    {"ph-runtime-index", "Open %s", "%0:s öffnen"},
    {"ph-runtime-reorder", "%s in %s", "%1:s in %0:s"},
    {"ph-positional-reorder", "%1$s has %2$d", "%2$d bei %1$s"},
    {"ph-insert-reorder", "Copy %1 to %2", "%2 nach %1 kopieren"},
    {"ph-insert-format", "%1!d! items", "%1!d! Einträge"},
    {"ph-insert-format-lost", "%1!d! items", "%1 Einträge"},
    {"ph-percent-literal", "100%% of %s", "%s zu 100%%"},
    {"ph-percent-then-s", "%%s", "%s"},
    {"ph-width", "%-10s|%5.2f", "%-12s|%6.1f"},
    {"ph-size", "%ld bytes", "%d Bytes"},
    {"ph-i64", "%I64u", "%u"},
    {"ph-star", "%*d", "%5d"},
    {"ph-lone-percent", "50% off", "50 % Rabatt"},
    {"ph-added", "Done", "%s fertig"},
    // accelerators
    {"acc-same", "&Open", "Ö&ffnen"},
    {"acc-lost", "&File", "Datei"},
    {"acc-literal", "Fish && Chips", "Fisch && Pommes"},
    {"acc-literal-not-counted", "&Save && exit", "Speichern && beenden"},
    {"acc-added", "Save", "&Speichern"},
    {"acc-before-blank", "A & B", "A und B"},
    {"acc-umlaut", "&Open", "&Öffnen"},
    // whitespace
    {"ws-trailing-lost", "Name: ", "Name:"},
    {"ws-leading-lost", " x", "y"},
    {"ws-leading-kind", "\tItem", "  Eintrag"},
    {"ws-inner", "a  b", "a b"},
    {"ws-nbsp", "Total:\u00a0", "Summe:"},
    // line breaks
    {"lb-same", "One\\r\\nTwo", "Eins\\r\\nZwei"},
    {"lb-count", "A\\r\\nB\\r\\nC", "A B\\r\\nC"},
    {"lb-trailing-lost", "Error:\\r\\n", "Fehler:"},
    {"lb-trailing-added", "A\\r\\nB", "AB\\r\\n"},
    {"lb-leading-moved", "\\r\\nA", "A\\r\\n"},
    {"lb-literal-backslash-n", "A\\nB", "A B"},
    // punctuation
    {"pu-same", "Done.", "Fertig."},
    {"pu-lost", "Done.", "Fertig"},
    {"pu-changed", "Really?", "Wirklich!"},
    {"pu-ideographic-stop", "Done.", "完成。"},
    {"pu-full-width-colon", "Name:", "名前："},
    {"pu-ellipsis", "Open...", "Öffnen…"},
    {"pu-before-break", "Name: \\r\\n", "Name:\\r\\n"},
    {"pu-french-blank", "Stop!", "Halt !"},
    {"pu-comma", "a,", "b"},
    // untranslated
    {"un-same", "Cancel", "Cancel"},
    {"un-capitals", "OK", "OK"},
    {"un-no-letters", "%d / %d", "%d / %d"},
    {"un-case", "Cancel", "cancel"},
    {"un-empty", "Empty", ""},
};

// pofilter's test names in terms of our checks. Its "untranslated" is an
// empty translation, which no check of ours looks at.
const QHash<QString, QString> &ourName()
{
    // Every test name the script returns must be a key here, or agreement() fails on it. Both
    // whitespace tests map to one check, so a pair caught by both counts as one verdict. "empty
    // translation" is no check of ours, so a verdict under it can only be matched by a
    // KnownDifferences entry.
    static const QHash<QString, QString> map = {
        {"printf", "placeholders"},     {"accelerators", "accelerators"}, {"startwhitespace", "whitespace"},
        {"endwhitespace", "whitespace"}, {"newlines", "line-breaks"},     {"endpunc", "punctuation"},
        {"unchanged", "untranslated"},   {"untranslated", "empty translation"},
    };
    // Built once on first call and shared by every later call.
    return map;
}

// One disagreement, matched on all three of id, check and foundBy.
struct Difference
{
    const char *id;
    const char *check;
    const char *foundBy; // "ours" or "pofilter": the one that reports it
    // Read by people only; agreement() never compares it.
    const char *reason;
};

// Each entry must be matched by a verdict, or agreement() lists it as stale. One id may appear
// under several checks (lb-trailing-added, pu-before-break) because verdicts are kept per (id,
// check).
const Difference KnownDifferences[] = {
    {"ph-runtime-index", "placeholders", "pofilter",
     "pofilter does not know the runtime-format index %0:s (it reads %0), which takes the same argument as %s"},
    {"ph-runtime-reorder", "placeholders", "pofilter",
     "runtime-format indexes may reorder the arguments; pofilter reads %1:s as %1 and compares by position"},
    {"ph-insert-reorder", "placeholders", "pofilter",
     "numbered inserts %1 %2 name their argument and may change places; pofilter compares them by position"},
    {"ph-percent-then-s", "placeholders", "ours",
     "%% is a literal percent sign, so %%s holds no placeholder; pofilter's pattern finds %s in it"},
    {"ph-insert-format-lost", "placeholders", "ours",
     "%1!d! passes a number where %1 passes a string; pofilter reads both as %1"},
    {"ph-width", "placeholders", "pofilter",
     "flags, width and precision do not change the argument passed, so a translation may adjust them; "
     "pofilter wants them unchanged"},
    {"acc-umlaut", "accelerators", "pofilter",
     "any character can carry the mnemonic in a Windows menu; pofilter refuses letters with diacritics"},
    {"ws-trailing-lost", "untranslated", "pofilter",
     "pofilter's unchanged test ignores blanks, case, placeholders and mnemonics; we report exact copies only"},
    {"ws-nbsp", "whitespace", "pofilter",
     "blanks are spaces and TABs; pofilter counts every Unicode space, the no-break space among them"},
    {"lb-trailing-lost", "whitespace", "pofilter",
     "pofilter counts a trailing line break as trailing whitespace; line breaks are the line-breaks check's"},
    {"lb-trailing-added", "whitespace", "pofilter", "as above: a line break is no blank"},
    {"lb-trailing-added", "line-breaks", "ours",
     "a line break added at the end changes the layout as much as a lost one; pofilter only reports a lost one"},
    {"lb-leading-moved", "whitespace", "pofilter", "as above: a line break is no blank"},
    {"pu-ideographic-stop", "punctuation", "pofilter",
     "full-width and ideographic forms count as the same punctuation; pofilter needs --language to know that"},
    {"pu-full-width-colon", "punctuation", "pofilter", "as above, for the full-width colon"},
    {"pu-ellipsis", "punctuation", "pofilter", "the ellipsis character counts as three full stops"},
    {"pu-before-break", "whitespace", "pofilter",
     "a blank before a trailing line break ends a line, not the text; pofilter strips the break first"},
    {"pu-before-break", "untranslated", "pofilter", "as for ws-trailing-lost"},
    {"pu-french-blank", "punctuation", "pofilter",
     "a blank before ending punctuation is the typography of some languages, the punctuation is the same"},
    {"un-capitals", "untranslated", "ours",
     "a copy with letters is reported as a warning even in capitals; pofilter takes capitals as untranslatable"},
    {"un-no-letters", "untranslated", "pofilter",
     "the only letters are those of placeholders, nothing to translate; pofilter's default checker counts them"},
    {"un-case", "untranslated", "pofilter",
     "only an exact copy of the source is reported; pofilter also reports one that differs in case only"},
    {"un-empty", "empty translation", "pofilter",
     "records without a translation are work left, not faults: the table pass skips them"},
};

// Returns an interpreter that can import translate.storage.po, but only when a pofilter executable
// is on PATH; otherwise it returns an empty string. /usr/bin/python3 is tried before the python3
// found on PATH, so one path may be tried twice.
QString pythonWithTranslateToolkit()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pofilter")).isEmpty())
        return {};
    for (const QString &candidate : {QStringLiteral("/usr/bin/python3"),
                                     QStandardPaths::findExecutable(QStringLiteral("python3"))}) {
        // findExecutable gives an empty string when nothing is found; such a candidate is passed
        // over.
        if (candidate.isEmpty() || !QFile::exists(candidate))
            continue;
        QProcess p;
        p.start(candidate, {QStringLiteral("-c"), QStringLiteral("import translate.storage.po")});
        // A timeout after 60 s, a crash or a nonzero exit, such as from a failed import, moves on
        // to the next candidate instead of failing.
        if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return candidate;
    }
    return {};
}

using Verdicts = std::set<std::pair<QString, QString>>; // (id, check)

} // namespace

// Runs the pofilter comparison as its single test slot.
class TestPofilter : public QObject
{
    Q_OBJECT
private slots:
    void agreement();
};

// Feeds Pairs both to a RecordTable and, as JSON, to the script. It maps the script's findings to
// our check names, runs our checks on the table, and then compares the two verdict sets in both
// directions against KnownDifferences.
void TestPofilter::agreement()
{
    const QString python = pythonWithTranslateToolkit();
    // An empty result means no usable interpreter or no pofilter on PATH; the reference-tool macro
    // is invoked with the install hint.
    if (python.isEmpty())
        QENTRA_MISSING_REFERENCE_TOOL("translate-toolkit (pofilter) is not installed; scripts/install-deps.sh installs it");

    RecordTable table;
    QJsonArray pairs;
    QSet<QString> ids;
    for (const Pair &pair : Pairs) {
        const QString id = QString::fromUtf8(pair.id);
        QVERIFY2(!ids.contains(id), pair.id);
        ids.insert(id);
        // Only the source is given when the record is added; the translation is set afterwards on
        // the row the outcome names.
        const AddOutcome added = table.AddLanguageString(true, id, QString::fromUtf8(pair.source));
        table.record(added.row).dest = QString::fromUtf8(pair.dest);
        // The same texts as the table gets, so both tools judge identical pairs.
        pairs.append(QJsonObject{{"id", id}, {"source", QString::fromUtf8(pair.source)},
                                 {"dest", QString::fromUtf8(pair.dest)}});
    }

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString input = dir.filePath(QStringLiteral("pairs.json"));
    {
        QFile f(input);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(pairs).toJson());
    }
    QProcess p;
    p.start(python, {QDir(qEnvironmentVariable("QENTRA_SOURCE_DIR")).filePath(QStringLiteral("tests/checks/pofilter_findings.py")),
                     input});
    // The script gets up to five minutes; a timeout fails the test.
    QVERIFY(p.waitForFinished(300000));
    // On a failed run the script's standard error becomes the failure message.
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, p.readAllStandardError().constData());
    QJsonParseError error;
    // The expected output is one object mapping each pair id to an array of pofilter test names.
    // Output that is not an object gives an empty object, which then fails the size check below.
    const QJsonObject theirs = QJsonDocument::fromJson(p.readAllStandardOutput(), &error).object();
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));

    Verdicts pofilterVerdicts;
    for (auto it = theirs.begin(); it != theirs.end(); ++it) {
        // A key that is not a pair id means the script and this table no longer match.
        QVERIFY2(ids.contains(it.key()), qPrintable(it.key()));
        for (const QJsonValue &test : it.value().toArray()) {
            QVERIFY2(ourName().contains(test.toString()), qPrintable(test.toString()));
            pofilterVerdicts.insert({it.key(), ourName().value(test.toString())});
        }
    }
    // Escapes have no pofilter test to meet.
    CheckSet compared;
    // Every check except Escapes is compared.
    for (const Check check : AllChecks)
        if (check != Check::Escapes)
            compared.insert(check);
    Verdicts ourVerdicts;
    // Only the id and check name are kept, so several findings of one check on one record count as
    // one verdict.
    for (const Finding &f : checkTable(table, compared))
        ourVerdicts.insert({f.id, checkName(f.check)});

    // Both must find something, or the comparison proves nothing.
    QVERIFY(ourVerdicts.size() > 10);
    QVERIFY(pofilterVerdicts.size() > 10);

    QStringList unexplained;
    std::set<std::pair<QString, QString>> explained;
    // The first pass looks for verdicts only ours report, the second for those only pofilter
    // reports. foundBy names the side the pass is about.
    for (const auto &[verdicts, foundBy, other] :
         {std::tuple{&ourVerdicts, "ours", &pofilterVerdicts}, std::tuple{&pofilterVerdicts, "pofilter", &ourVerdicts}}) {
        for (const auto &verdict : *verdicts) {
            // A verdict both sides hold is agreement and needs no entry.
            if (other->count(verdict))
                continue;
            bool known = false;
            // A linear scan over the whole list; a match needs the id, the check and the reporting
            // side to agree.
            for (const Difference &d : KnownDifferences)
                known = known || (verdict.first == QLatin1String(d.id) && verdict.second == QLatin1String(d.check)
                                  && QLatin1String(foundBy) == QLatin1String(d.foundBy));
            // explained is kept without foundBy, for the stale check below.
            if (known)
                explained.insert(verdict);
            else
                unexplained << QStringLiteral("%1 %2: only %3").arg(verdict.first, verdict.second, foundBy);
        }
    }
    // An entry no verdict matched means that disagreement has gone, and the list must lose it.
    QStringList stale;
    for (const Difference &d : KnownDifferences)
        if (!explained.count({QString::fromUtf8(d.id), QString::fromUtf8(d.check)}))
            stale << QStringLiteral("%1 %2").arg(d.id, d.check);
    // Both lists are checked only after both passes, so one run reports every mismatch at once.
    QVERIFY2(unexplained.isEmpty(), qPrintable(QStringLiteral("unexplained: ") + unexplained.join(QStringLiteral("; "))));
    QVERIFY2(stale.isEmpty(), qPrintable(QStringLiteral("listed but not seen: ") + stale.join(QStringLiteral("; "))));
}

// The test needs no QApplication object.
QTEST_APPLESS_MAIN(TestPofilter)
#include "tst_pofilter.moc"
