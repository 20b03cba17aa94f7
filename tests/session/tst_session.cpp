#include "session/FileForms.h"
#include "session/TranslationSession.h"
#include "tests/support/TestIo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestIo;

class TestSession : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Four records, the second and fourth with the same source text.
    QString source()
    {
        return writeFixtureFile(path(QStringLiteral("en.txt")),
                                languageText(textLine("10", "Open") + textLine("11", "Save") + textLine("12", "Quit")
                                             + textLine("13", "Save")));
    }
    // Translates 10 and 11 and names the language.
    QString destination()
    {
        return writeFixtureFile(path(QStringLiteral("de.txt")),
                                languageText(textLine("7000", "1031") + textLine("7001", "Deutsch")
                                             + textLine("10", "Öffnen") + textLine("11", "Speichern")));
    }

private slots:
    void formByName_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("dll");
        QTest::newRow("dll") << "lang.dll" << true;
        QTest::newRow("upper case") << "LANG.DLL" << true;
        QTest::newRow("mixed, in a folder") << "/a/b/Lang.Dll" << true;
        QTest::newRow("txt") << "lang.txt" << false;
        QTest::newRow("no extension") << "lang" << false;
        QTest::newRow("other extension") << "lang.csv" << false;
        QTest::newRow("dll inside the name") << "lang.dll.txt" << false;
        QTest::newRow("dll folder") << "x.dll/lang" << false;
        QTest::newRow("bare dll without period") << "langdll" << false;
    }
    void formByName()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, dll);
        const FileForm &form = FileForms::forFileName(fileName);
        QCOMPARE(&form == &FileForms::languageDll(), dll);
        QCOMPARE(&form == &FileForms::languageText(), !dll);
    }

    void formByExtension()
    {
        QCOMPARE(FileForms::forExtension(QStringLiteral(".DLL")), &FileForms::languageDll());
        QCOMPARE(FileForms::forExtension(QStringLiteral(".txt")), &FileForms::languageText());
        QCOMPARE(FileForms::forExtension(QStringLiteral(".po")), nullptr);
        // Each extension belongs to one form, or the registry order would decide.
        QStringList seen;
        for (const FileForm &form : FileForms::all()) {
            QVERIFY2(!form.extensions.isEmpty() && form.read && form.write && form.scan, qPrintable(form.name));
            for (const QString &ext : form.extensions) {
                QVERIFY2(!seen.contains(ext, Qt::CaseInsensitive), qPrintable(ext));
                seen << ext;
            }
        }
    }

    void openAndMergeCount()
    {
        TranslationSession s;
        QVERIFY(s.OpenSource(source()).ok);
        QCOMPARE(s.SourceCount, 4);
        QCOMPARE(s.EmptyDestCount, 4);
        QVERIFY(s.Language.id.isEmpty());

        QVERIFY(s.MergeDestination(destination()).ok);
        QCOMPARE(s.SourceCount, 4);
        QCOMPARE(s.EmptyDestCount, 2);
        QCOMPARE(s.Language.id, QStringLiteral("1031"));
        QCOMPARE(s.Language.name, QStringLiteral("Deutsch"));
        QCOMPARE(s.SourceStatusText(), QStringLiteral("Source strings num: 4"));
        QCOMPARE(s.EmptyDestStatusText(), QStringLiteral("Dest empty strings: 2"));

        // Auto-fill changes the table, not the counts the status bar shows.
        QCOMPARE(s.AutoFill(), QList<int>{4});
        QCOMPARE(s.Records.CellText(4, ColDest), QStringLiteral("Speichern"));
        QCOMPARE(s.Records.GetMark(4), MarkAutoFilled);
        QCOMPARE(s.EmptyDestCount, 2);

        // A second source starts from nothing: boxes and counts included.
        QVERIFY(s.OpenSource(source()).ok);
        QCOMPARE(s.EmptyDestCount, 4);
        QVERIFY(s.Language.id.isEmpty() && s.Language.name.isEmpty());
    }

    // A failed destination open keeps the counts and the last saving; the
    // destinations go (they are emptied before the file is read).
    void failedMergeKeepsState_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("missing text file") << "missing.txt" << QByteArray();
        QTest::newRow("missing DLL") << "missing.dll" << QByteArray();
        QTest::newRow("DLL that is no module") << "broken.dll" << QByteArray("MZ not a module");
    }
    void failedMergeKeepsState()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        if (!bytes.isEmpty())
            writeFixtureFile(path(name), bytes);
        TranslationSession s;
        QVERIFY(s.OpenSource(source()).ok);
        QVERIFY(s.MergeDestination(destination()).ok);
        s.Language = {QStringLiteral("1031"), QStringLiteral("Deutsch")};
        QVERIFY(s.SaveAs(path(QStringLiteral("out")), FileForms::languageText()).result.ok);

        const Result r = s.MergeDestination(path(name));
        QVERIFY(!r.ok);
        QVERIFY(!r.message.isEmpty());
        QCOMPARE(s.SourceCount, 4);
        QCOMPARE(s.EmptyDestCount, 2);
        QVERIFY(s.LastSavingAvailable);
        QCOMPARE(s.LastSavingFileName, path(QStringLiteral("out.txt")));
        QCOMPARE(s.RecordCount(), 4);
    }

    // Which saving Ctrl+S repeats, through saves, merges and resets.
    void lastSaving()
    {
        TranslationSession s;
        QVERIFY(s.OpenSource(source()).ok);
        QVERIFY(s.MergeDestination(destination()).ok);
        QVERIFY(!s.LastSavingAvailable);
        QVERIFY(s.RepeatLastSaving().result.ok); // nothing to repeat, nothing written

        QVERIFY(s.SaveAs(path(QStringLiteral("work")), FileForms::languageText()).result.ok);
        QCOMPARE(s.LastSavingFileName, path(QStringLiteral("work.txt")));
        QVERIFY(s.LastSavingAvailable);
        QVERIFY(!s.LastSavingToDLL);
        QCOMPARE(s.LastSavingForm, &FileForms::languageText());
        // The text form marks what it wrote as translated.
        QCOMPARE(s.Records.GetMark(1), MarkTranslated);

        QVERIFY(s.SaveAs(path(QStringLiteral("work.DLL")), FileForms::languageDll()).result.ok);
        QCOMPARE(s.LastSavingFileName, path(QStringLiteral("work.DLL")));
        QVERIFY(s.LastSavingToDLL);

        // The repeat writes the current table in the remembered form.
        QVERIFY(QFile::remove(path(QStringLiteral("work.DLL"))));
        s.Records.SetCellText(3, ColDest, QStringLiteral("Beenden"));
        QVERIFY(s.RepeatLastSaving().result.ok);
        TranslationSession back;
        QVERIFY(back.OpenSource(path(QStringLiteral("work.DLL"))).ok);
        QCOMPARE(back.Records.CellText(3, ColSource), QStringLiteral("Beenden"));

        // A failed repeat changes nothing that is remembered.
        QVERIFY(QDir().mkpath(path(QStringLiteral("blocked.dll/x"))));
        QVERIFY(!s.SaveAs(path(QStringLiteral("blocked.dll")), FileForms::languageDll()).result.ok);
        QCOMPARE(s.LastSavingFileName, path(QStringLiteral("work.DLL")));
        QVERIFY(s.LastSavingToDLL);

        // A merged destination is not overwritten by an earlier saving.
        QVERIFY(s.MergeDestination(destination()).ok);
        QVERIFY(!s.LastSavingAvailable);
        QVERIFY(s.LastSavingToDLL);

        // A reset forgets the form but keeps the name.
        s.Reset();
        QVERIFY(!s.LastSavingToDLL);
        QCOMPARE(s.LastSavingForm, nullptr);
        QCOMPARE(s.LastSavingFileName, path(QStringLiteral("work.DLL")));
    }

    void saveChecksBoxesFirst_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("no name") << "1031" << "" << "Please specify dest language's name.";
        QTest::newRow("no id") << "" << "Deutsch" << "Please specify dest language's id.";
    }
    void saveChecksBoxesFirst()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QString, message);
        TranslationSession s;
        QVERIFY(s.OpenSource(source()).ok);
        s.Language = {id, name};
        const TranslationSession::Saved saved = s.SaveAs(path(QStringLiteral("boxes")), FileForms::languageText());
        QCOMPARE(saved.result.message, message);
        QVERIFY(!QFile::exists(path(QStringLiteral("boxes.txt"))));
        QVERIFY(!s.LastSavingAvailable);
        QVERIFY(s.LastSavingFileName.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
