/*
 * Exercises ProfileIni and the hot-key helpers built on it: reading a [HotKeys] section from raw
 * bytes, saving hot keys so that every byte the save does not change survives, and choosing where
 * config.ini lives. Table-driven cases feed loadFromBytes or SaveHotKeys through QTest data
 * functions, and the file tests round-trip through LoadHotKey and SaveHotKeys in temporary
 * folders. The location tests build folders with chosen permissions and run their checks as an
 * ordinary user through Unprivileged::run, skipping when root's rights cannot be given up.
 * Expected files are compared byte for byte, so line ends, encodings and byte order marks are part
 * of every expectation.
 */
#include "prefs/ProfileIni.h"
#include "tests/support/TestIo.h"
#include "tests/support/Unprivileged.h"

#include <QtTest>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

// The comparisons below hold exact line ends and encodings, so file access goes through these
// raw-byte helpers rather than any text-mode reading.
QByteArray readAll(const QString &path) { return TestIo::readFile(path); }
bool writeAll(const QString &path, const QByteArray &bytes) { return TestIo::writeFile(path, bytes); }

// The encoding tests both write and expect their bytes through this one helper, so a comparison
// holds whatever exact byte form it produces.
QByteArray utf16le(const QString &text) { return TestIo::languageText(text); }

// Pairs each design key with its text in kHotKeyEntries order; freshFileWithDesignShortCuts shows
// that this is the order in which lines are added to a new file, and
// shippedDefaultHoldsDesignShortCuts rebuilds the expected shipped lines from the same list.
QList<QPair<QString, QString>> designTexts()
{
    QList<QPair<QString, QString>> list;
    for (const HotKeyEntry &e : kHotKeyEntries)
        list.append({QString::fromLatin1(e.key), ShortCutToText(e.designShortCut)});
    return list;
}

} // namespace

// Each private slot is one QtTest case; a slot with a matching _data slot runs once per row added
// there, and QFETCH reads that row's columns.
class TestProfileIni : public QObject
{
    Q_OBJECT

private slots:
    void readValue_data();
    void readValue();
    void missingFileReadsAbsentAndIsCreated();
    void writeValue_data();
    void writeValue();
    void utf16FileReadsAndStaysUtf16();
    void eightBitFileSurvivesByteForByte();
    void unreadableFileIsNeverOverwritten();
    void freshFileWithDesignShortCuts();
    void handWrittenFileSurvivesSave();
    void configPathBesideExecutable();
    void configPathFallsBackWhenFolderCannotBeWritten();
    void configInClosedProgramFolder_data();
    void configInClosedProgramFolder();
    void configWrittenInPlaceInClosedFolder();
    void overrideWins();
    void systemProgramFolder_data();
    void systemProgramFolder();
    void configOfInstalledProgram_data();
    void configOfInstalledProgram();
    void shippedDefaultHoldsDesignShortCuts();
};

// Rows set the reading rules: section and key names match without regard to case, blanks around
// names and values and one pair of quotes are dropped, an empty or blank value counts as absent,
// the first matching key in the first matching section wins, and LF, CR LF and lone CR all end
// lines.
void TestProfileIni::readValue_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected"); // "<absent>" for nullopt

    QTest::newRow("plain") << QByteArray("[HotKeys]\nGoNextRecord1=^G\n") << "GoNextRecord1" << "^G";
    QTest::newRow("missing section") << QByteArray("[Other]\nGoNextRecord1=F3\n") << "GoNextRecord1" << "<absent>";
    QTest::newRow("missing key") << QByteArray("[HotKeys]\nGoNextEmptyRecord1=F3\n") << "GoNextRecord1" << "<absent>";
    QTest::newRow("empty value") << QByteArray("[HotKeys]\nGoNextRecord1=\n") << "GoNextRecord1" << "<absent>";
    QTest::newRow("blank value") << QByteArray("[HotKeys]\nGoNextRecord1=  \t\n") << "GoNextRecord1" << "<absent>";
    QTest::newRow("case-insensitive names") << QByteArray("[hotkeys]\ngonextrecord1=F6\n") << "GoNextRecord1" << "F6";
    QTest::newRow("blanks around") << QByteArray("[ HotKeys ]\n  GoNextRecord1 =  Ctrl+G \r\n") << "GoNextRecord1" << "Ctrl+G";
    QTest::newRow("quoted") << QByteArray("[HotKeys]\nGoNextRecord1=\"Alt+F6\"\n") << "GoNextRecord1" << "Alt+F6";
    // The value is cut to its first 31 characters: Shift+ (6), Ctrl+ (5), Alt+ (4) and
    // BrowserFavorites (16) make 31, so the trailing XYZ of the 34-character text is dropped.
    QTest::newRow("31 characters count")
        << QByteArray("[HotKeys]\nGoNextRecord1=Shift+Ctrl+Alt+BrowserFavoritesXYZ\n") << "GoNextRecord1"
        << "Shift+Ctrl+Alt+BrowserFavorites";
    QTest::newRow("first key wins") << QByteArray("[HotKeys]\nGoNextRecord1=F6\nGoNextRecord1=F7\n") << "GoNextRecord1" << "F6";
    QTest::newRow("first section wins")
        << QByteArray("[HotKeys]\nGoNextRecord1=F6\n[HotKeys]\nGoNextRecord1=F7\n") << "GoNextRecord1" << "F6";
    // A section ends at the next header, so a key placed under [Other] is not part of HotKeys even
    // though HotKeys came first.
    QTest::newRow("key of a later section ignored")
        << QByteArray("[HotKeys]\nX=1\n[Other]\nGoNextRecord1=F7\n") << "GoNextRecord1" << "<absent>";
    // Lines before the first header belong to no section.
    QTest::newRow("before any section ignored") << QByteArray("GoNextRecord1=F7\n[HotKeys]\n") << "GoNextRecord1" << "<absent>";
    // Only the first equals sign splits name from value, so GoNextRecord1== gives the value =.
    QTest::newRow("value with equals sign") << QByteArray("[HotKeys]\nGoNextRecord1==\n") << "GoNextRecord1" << "=";
    QTest::newRow("no final line end") << QByteArray("[HotKeys]\r\nGoNextRecord1=F8") << "GoNextRecord1" << "F8";
    // With lone CRs as line ends, the F1 under [Other] is skipped and the HotKeys section yields
    // F6 after passing GoNextEmptyRecord1.
    QTest::newRow("lines ended by lone CRs")
        << QByteArray("[Other]\rGoNextRecord1=F1\r[HotKeys]\rGoNextEmptyRecord1=F3\rGoNextRecord1=F6\r")
        << "GoNextRecord1" << "F6";
    // A CR at the very end of the data ends the last line; it does not become part of the value.
    QTest::newRow("final lone CR not kept") << QByteArray("[HotKeys]\r\nGoNextRecord1=F8\r") << "GoNextRecord1" << "F8";
    // A header with no closing bracket opens no section, so the key after it lies outside HotKeys.
    QTest::newRow("section line without ]") << QByteArray("[HotKeys\nGoNextRecord1=F6\n") << "GoNextRecord1" << "<absent>";
}

void TestProfileIni::readValue()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    ProfileIni ini;
    ini.loadFromBytes(file);
    // value gives nullopt for an absent key; value_or turns that into the marker so one string
    // column covers both outcomes.
    const std::optional<QString> v = ini.value(u"HotKeys", key);
    QCOMPARE(v.value_or(QStringLiteral("<absent>")), expected);
}

// A missing file reads as absent rather than failing, and saving creates both missing parent
// folders, sub and folder, as well as the file.
void TestProfileIni::missingFileReadsAbsentAndIsCreated()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("sub/folder/config.ini"));
    QVERIFY(!LoadHotKey(path, QStringLiteral("GoNextRecord1")).has_value());
    QVERIFY(SaveHotKeys(path, {{QStringLiteral("GoNextRecord1"), QStringLiteral("Alt+F3")}}));
    // A new file has the platform's line ends.
    QCOMPARE(readAll(path), QByteArray("[HotKeys]\r\nGoNextRecord1=Alt+F3\r\n"));
    // Alt+F3 as written parses back to the Alt flag combined with a key code, so text saved by
    // SaveHotKeys and values read by LoadHotKey round-trip.
    QCOMPARE(LoadHotKey(path, QStringLiteral("GoNextRecord1")), std::optional<TShortCut>(scAlt | 0x72));
}

// Rows set the writing rules: only the key's own line changes, rewritten as Name=value; a missing
// key goes after the section's last non-blank line; a missing section is appended at the end; new
// lines copy the file's first line end; and all other bytes stay.
void TestProfileIni::writeValue_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("replace keeps neighbours")
        << QByteArray("; mine\n[HotKeys]\nA=1\nGoNextRecord1=F5\nB=2\n") << "GoNextRecord1" << "F6"
        << QByteArray("; mine\n[HotKeys]\nA=1\nGoNextRecord1=F6\nB=2\n");
    // The matched line is rewritten in full, with the name spelled as passed and the blanks
    // dropped, while the header line keeps its own case.
    QTest::newRow("replace matches key without case")
        << QByteArray("[hotkeys]\n  gonextrecord1 = F5\n") << "GoNextRecord1" << "F6"
        << QByteArray("[hotkeys]\nGoNextRecord1=F6\n");
    // The new line goes straight after A=1, ahead of the blank line that separates sections, and
    // the same key under [Other] is left as it was.
    QTest::newRow("add at end of section before blank line and next section")
        << QByteArray("[HotKeys]\nA=1\n\n[Other]\nGoNextRecord1=x\n") << "GoNextRecord1" << "F6"
        << QByteArray("[HotKeys]\nA=1\nGoNextRecord1=F6\n\n[Other]\nGoNextRecord1=x\n");
    // A header at the very end with no line end gets one, the file's LF, before the new key line.
    QTest::newRow("add to empty section at end without line end")
        << QByteArray("[Other]\nk=v\n[HotKeys]") << "GoNextRecord1" << "F6"
        << QByteArray("[Other]\nk=v\n[HotKeys]\nGoNextRecord1=F6\n");
    // With no HotKeys section, a header and the key are appended, both ending in the file's CR LF.
    QTest::newRow("new section at end of file")
        << QByteArray("[Other]\r\n; note\r\nk=v\r\n") << "GoNextRecord1" << "F6"
        << QByteArray("[Other]\r\n; note\r\nk=v\r\n[HotKeys]\r\nGoNextRecord1=F6\r\n");
    // The unterminated last line is ended first, so the new header starts a line of its own.
    QTest::newRow("new section after unterminated last line")
        << QByteArray("[Other]\r\nk=v") << "GoNextRecord1" << "F6"
        << QByteArray("[Other]\r\nk=v\r\n[HotKeys]\r\nGoNextRecord1=F6\r\n");
    QTest::newRow("mixed line ends kept, new lines take the first")
        << QByteArray("[HotKeys]\r\nA=1\nB=2\r\n") << "GoNextRecord1" << "F6"
        << QByteArray("[HotKeys]\r\nA=1\nB=2\r\nGoNextRecord1=F6\r\n");
    // With lone CR ends, the new line goes before the blank line, and the unterminated k=v at the
    // end is kept unterminated.
    QTest::newRow("lone CR line ends kept, new lines take them")
        << QByteArray("[HotKeys]\rA=1\r\r[Other]\rk=v") << "GoNextRecord1" << "F6"
        << QByteArray("[HotKeys]\rA=1\rGoNextRecord1=F6\r\r[Other]\rk=v");
    // The file's first line end is a lone CR, but a lone CR followed by the blank line's LF would
    // read as one CR LF and swallow that blank line, so the added line ends in CR LF instead.
    QTest::newRow("added line keeps a blank LF line after it")
        << QByteArray("[HotKeys]\rA=1\n\n[Other]\n") << "GoNextRecord1" << "F6"
        << QByteArray("[HotKeys]\rA=1\nGoNextRecord1=F6\r\n\n[Other]\n");
    // Since the broken header opens no section, its F5 line is left untouched and a proper section
    // with the new value is appended.
    QTest::newRow("section line without ] opens no section")
        << QByteArray("[HotKeys\nGoNextRecord1=F5\n") << "GoNextRecord1" << "F6"
        << QByteArray("[HotKeys\nGoNextRecord1=F5\n[HotKeys]\nGoNextRecord1=F6\n");
    // Writing an empty value is accepted and leaves Name= with nothing after it, although reading
    // such a line gives absent.
    QTest::newRow("empty value written")
        << QByteArray("[HotKeys]\nGoNextRecord1=F5\n") << "GoNextRecord1" << ""
        << QByteArray("[HotKeys]\nGoNextRecord1=\n");
    // The UTF-8 byte order mark and the non-ASCII comment bytes pass through unchanged.
    QTest::newRow("UTF-8 BOM kept")
        << QByteArray("\xEF\xBB\xBF[HotKeys]\n; \xC3\xA9t\xC3\xA9\n") << "GoNextRecord1" << "F6"
        << QByteArray("\xEF\xBB\xBF[HotKeys]\n; \xC3\xA9t\xC3\xA9\nGoNextRecord1=F6\n");
}

void TestProfileIni::writeValue()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    QVERIFY(writeAll(path, before));
    QVERIFY(SaveHotKeys(path, {{key, value}}));
    QCOMPARE(readAll(path), after);
}

// A UTF-16 file is recognised, read as text, and written back in the same encoding;
// GoNextEmptyRecord1, missing before, is added after GoNextRecord1 and ahead of [Other].
void TestProfileIni::utf16FileReadsAndStaysUtf16()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    const QString before = QStringLiteral("; \u00E9dit\u00E9 \u4E2D\r\n[HotKeys]\r\nGoNextRecord1=^G\r\n[Other]\r\nx=1\r\n");
    QVERIFY(writeAll(path, utf16le(before)));
    // ^G reads as the same value that Ctrl+G gives in configInClosedProgramFolder, so a leading ^
    // is taken as Ctrl.
    QCOMPARE(LoadHotKey(path, QStringLiteral("GoNextRecord1")), std::optional<TShortCut>(scCtrl | 0x47));
    QVERIFY(SaveHotKeys(path, {{QStringLiteral("GoNextRecord1"), QStringLiteral("F6")},
                               {QStringLiteral("GoNextEmptyRecord1"), QStringLiteral("F7")}}));
    QCOMPARE(readAll(path),
             utf16le(QStringLiteral("; \u00E9dit\u00E9 \u4E2D\r\n[HotKeys]\r\nGoNextRecord1=F6\r\n"
                                    "GoNextEmptyRecord1=F7\r\n[Other]\r\nx=1\r\n")));
}

// A file that is not valid UTF-8 is still edited byte for byte: the high bytes of the untouched
// comment come back exactly as written.
void TestProfileIni::eightBitFileSurvivesByteForByte()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    // A comment in a Western code page: not valid UTF-8.
    QVERIFY(writeAll(path, QByteArray("; r\xE9sum\xE9 \x80\n[HotKeys]\nGoNextRecord1=F5\n")));
    QVERIFY(SaveHotKeys(path, {{QStringLiteral("GoNextRecord1"), QStringLiteral("F6")}}));
    QCOMPARE(readAll(path), QByteArray("; r\xE9sum\xE9 \x80\n[HotKeys]\nGoNextRecord1=F6\n"));
}

// Each case here is a path whose content cannot be taken in; SaveHotKeys returns false and the
// bytes stay as they were, so a save never trades such content for a fresh file.
void TestProfileIni::unreadableFileIsNeverOverwritten()
{
    QTemporaryDir dir;
    // Too large to be a settings file: neither read nor replaced.
    const QString big = dir.filePath(QStringLiteral("big.ini"));
    QByteArray bytes("[HotKeys]\nGoNextRecord1=F6\n");
    // The two lines plus kMaxFileSize filler bytes exceed kMaxFileSize by the length of those
    // lines, so LoadHotKey finds nothing even though the key sits on the second line.
    bytes.append(QByteArray(ProfileIni::kMaxFileSize, ';'));
    QVERIFY(writeAll(big, bytes));
    QVERIFY(!LoadHotKey(big, QStringLiteral("GoNextRecord1")).has_value());
    QVERIFY(!SaveHotKeys(big, {{QStringLiteral("GoNextRecord1"), QStringLiteral("F7")}}));
    QCOMPARE(readAll(big), bytes);

    // UTF-16 that does not decode (odd length) would be mangled by a rewrite.
    const QString broken = dir.filePath(QStringLiteral("broken.ini"));
    const QByteArray odd = utf16le(QStringLiteral("[HotKeys]\r\nA=1\r\n")) + QByteArray("\x41");
    QVERIFY(writeAll(broken, odd));
    QVERIFY(!SaveHotKeys(broken, {{QStringLiteral("GoNextRecord1"), QStringLiteral("F7")}}));
    QCOMPARE(readAll(broken), odd);

    // A folder in the file's place.
    const QString folder = dir.filePath(QStringLiteral("folder.ini"));
    // A folder at the path is neither read nor replaced and is still a folder after the failed
    // save.
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(!LoadHotKey(folder, QStringLiteral("GoNextRecord1")).has_value());
    QVERIFY(!SaveHotKeys(folder, {{QStringLiteral("GoNextRecord1"), QStringLiteral("F7")}}));
    QVERIFY(QFileInfo(folder).isDir());
}

// With no file, the design short cuts are written under a new header in kHotKeyEntries order with
// CR LF ends, and each then reads back as its design value.
void TestProfileIni::freshFileWithDesignShortCuts()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    QVERIFY(SaveHotKeys(path, designTexts()));
    QCOMPARE(readAll(path), QByteArray("[HotKeys]\r\n"
                                       "pmi_OpenSourceFromDLL=Ctrl+Alt+S\r\n"
                                       "pmi_OpenDestFromDLL=Ctrl+Alt+D\r\n"
                                       "pmi_LastSaving=Ctrl+S\r\n"
                                       "SaveandGoNextEmptyRecord1=F2\r\n"
                                       "SaveandGoNextRecord1=F4\r\n"
                                       "GoNextEmptyRecord1=F3\r\n"
                                       "GoNextRecord1=F5\r\n"));
    // Reading every key back checks that ShortCutToText and the parser agree on every design short
    // cut.
    for (const HotKeyEntry &e : kHotKeyEntries)
        QCOMPARE(LoadHotKey(path, QString::fromLatin1(e.key)), std::optional<TShortCut>(e.designShortCut));
}

// Saving the whole design list into a hand-written file changes only the HotKeys section:
// GoNextRecord1 is rewritten in place, the six missing keys follow Unrelated ahead of the blank
// line, and the same-named key under [Tail] is not touched.
void TestProfileIni::handWrittenFileSurvivesSave()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    const QByteArray before("; written by hand\r\n"
                            "[Window]\r\n"
                            "Left=10\r\n"
                            "\r\n"
                            "[HotKeys]\r\n"
                            "; my keys\r\n"
                            "GoNextRecord1 = ^G\r\n"
                            "Unrelated=keep me\r\n"
                            "\r\n"
                            "[Tail]\r\n"
                            "pmi_LastSaving=not mine\r\n");
    QVERIFY(writeAll(path, before));
    QVERIFY(SaveHotKeys(path, designTexts()));
    QCOMPARE(readAll(path), QByteArray("; written by hand\r\n"
                                       "[Window]\r\n"
                                       "Left=10\r\n"
                                       "\r\n"
                                       "[HotKeys]\r\n"
                                       "; my keys\r\n"
                                       "GoNextRecord1=F5\r\n"
                                       "Unrelated=keep me\r\n"
                                       "pmi_OpenSourceFromDLL=Ctrl+Alt+S\r\n"
                                       "pmi_OpenDestFromDLL=Ctrl+Alt+D\r\n"
                                       "pmi_LastSaving=Ctrl+S\r\n"
                                       "SaveandGoNextEmptyRecord1=F2\r\n"
                                       "SaveandGoNextRecord1=F4\r\n"
                                       "GoNextEmptyRecord1=F3\r\n"
                                       "\r\n"
                                       "[Tail]\r\n"
                                       "pmi_LastSaving=not mine\r\n"));
}

// When the program's own folder can take a file, ConfigFilePathIn places config.ini there and does
// not choose the user folder.
void TestProfileIni::configPathBesideExecutable()
{
    QTemporaryDir exeDir;
    QTemporaryDir userDir;
    QCOMPARE(ConfigFilePathIn(exeDir.path(), userDir.path()), QDir(exeDir.path()).filePath(QStringLiteral("config.ini")));
}

void TestProfileIni::configPathFallsBackWhenFolderCannotBeWritten()
{
    // A folder below a plain file can never be written, not even by root.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("plain"));
    QVERIFY(writeAll(file, "x"));
    const QString userDir = dir.filePath(QStringLiteral("user/config"));
    // Since file/bin lies below a plain file, the program folder can never be created or written.
    const QString path = ConfigFilePathIn(file + QStringLiteral("/bin"), userDir);
    QCOMPARE(path, QDir(userDir).filePath(QStringLiteral("config.ini")));
    // Saving creates the user folder; loading reads from it.
    QVERIFY(SaveHotKeys(path, {{QStringLiteral("GoNextRecord1"), QStringLiteral("Ctrl+Alt+N")}}));
    // Ctrl+Alt+N reads back as both modifier flags combined with a key code.
    QCOMPARE(LoadHotKey(path, QStringLiteral("GoNextRecord1")), std::optional<TShortCut>(scCtrl | scAlt | 0x4E));
    // With neither folder given there is no location, and the path is empty.
    QVERIFY(ConfigFilePathIn(QString(), QString()).isEmpty());
}

// Rows vary whether the program folder takes new files and whether the file beside the program is
// readable by others; the two closed rows lead the save into the user's copy.
void TestProfileIni::configInClosedProgramFolder_data()
{
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<bool>("besideReadable");
    QTest::newRow("open folder") << true << true;
    QTest::newRow("closed folder") << false << true;
    QTest::newRow("closed folder, unreadable file") << false << false;
}

// As an ordinary user: config.ini beside the program is read whenever it can
// be; when its folder takes no new file, the user's copy is written and read
// from then on, and it starts as a copy of the file beside the program.
void TestProfileIni::configInClosedProgramFolder()
{
    QFETCH(bool, folderWritable);
    QFETCH(bool, besideReadable);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The child that runs as an ordinary user must reach bin and home, both created below this
    // folder.
    QVERIFY(Unprivileged::openToAll(dir.path()));
    const QString exeDir = dir.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkdir(exeDir));
    const QString beside = exeDir + QStringLiteral("/config.ini");
    const QByteArray original("[Other]\r\nk=v\r\n[HotKeys]\r\nGoNextRecord1=Ctrl+G\r\n");
    QVERIFY(writeAll(beside, original));
    // Read and search for everyone; write bits are added to this only for folders that should take
    // new files.
    const auto all = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther | QFile::ExeOwner | QFile::ExeGroup
                     | QFile::ExeOther;
    // Readable is also writable: where the folder takes no new file, the
    // user's copy is written all the same.
    QVERIFY(QFile::setPermissions(beside, besideReadable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                               | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther
                                                         : QFile::ReadOwner | QFile::WriteOwner));
    // Without write bits the folder takes no new file for the ordinary user, and that alone moves
    // the save into the user's copy.
    QVERIFY(QFile::setPermissions(exeDir, folderWritable ? all | QFile::WriteOwner | QFile::WriteGroup
                                                               | QFile::WriteOther
                                                         : all));
    const QString home = dir.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkdir(home));
    // Home is open to all so that the ordinary user can create the folders of the user's copy when
    // saving.
    QVERIFY(QFile::setPermissions(home, all | QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
    const QString userDir = home + QStringLiteral("/.config/qentra");
    const QString userCopy = userDir + QStringLiteral("/config.ini");

    // The checks run as an ordinary user and report the first mismatch as text; an empty string
    // means all passed, and nullopt means rights could not be given up.
    const std::optional<QString> answer = Unprivileged::run([&]() -> QString {
        const ConfigLocation loc = ConfigLocationIn(exeDir, userDir);
        const QString wantPath = folderWritable ? beside : userCopy;
        if (loc.path != wantPath)
            return QStringLiteral("path %1, not %2").arg(loc.path, wantPath);
        // seed names the file a new user's copy starts from: the file beside the program when the
        // folder is closed, and none when it is open.
        if (loc.seed != (folderWritable ? QString() : beside))
            return QStringLiteral("seed %1").arg(loc.seed);
        // readPath is the beside file when it can be read or when the folder is writable; with a
        // closed folder and an unreadable beside file there is nothing yet to read, so it is
        // empty.
        const QString wantRead = besideReadable ? beside : (folderWritable ? beside : QString());
        if (loc.readPath() != wantRead)
            return QStringLiteral("reads %1, not %2").arg(loc.readPath(), wantRead);
        // An unreadable beside file yields no key, the same as a missing file.
        const auto before = LoadHotKey(loc.readPath(), QStringLiteral("GoNextRecord1"));
        if (before != (besideReadable ? std::optional<TShortCut>(scCtrl | 0x47) : std::nullopt))
            return QStringLiteral("read %1 before saving").arg(before.value_or(0));
        // The seed is passed so that a first save into the user's copy starts from the beside
        // file's content.
        const bool saved = SaveHotKeys(loc.path, {{QStringLiteral("GoNextRecord1"), QStringLiteral("F6")}}, loc.seed);
        // Open folder: the save writes beside the program directly. Closed folder with nothing
        // readable: the save creates a fresh user copy, whose content is checked after the child
        // returns.
        if (folderWritable || !besideReadable)
            return saved ? QString() : QStringLiteral("not saved");
        if (!saved)
            return QStringLiteral("the user's copy was not saved");
        // readPath looks at the disk each time it is called, so once the user's copy exists it is
        // read instead of the beside file.
        if (loc.readPath() != userCopy)
            return QStringLiteral("reads %1 after saving").arg(loc.readPath());
        if (LoadHotKey(loc.readPath(), QStringLiteral("GoNextRecord1")) != std::optional<TShortCut>(0x75))
            return QStringLiteral("the saved key does not read back");
        // The user's copy is the beside file's bytes with only the one value changed, [Other]
        // included.
        const QByteArray copy = readAll(userCopy);
        if (copy != "[Other]\r\nk=v\r\n[HotKeys]\r\nGoNextRecord1=F6\r\n")
            return QStringLiteral("the user's copy holds %1").arg(QString::fromLatin1(copy));
        return QString();
    });
    // Gives write permission back so the scratch folder can be removed when dir goes out of scope,
    // whatever the child did.
    QFile::setPermissions(exeDir, all | QFile::WriteOwner);
    if (!answer)
        QSKIP("cannot give up root's rights here (fork, setgroups, setgid or setuid refused)");
    QVERIFY2(answer->isEmpty(), qPrintable(*answer));
    // Even when it is writable by all, the beside file is left as it was when its folder is
    // closed.
    if (!folderWritable)
        QCOMPARE(readAll(beside), original);
    // With nothing readable to seed from, the copy holds only the new section.
    if (!folderWritable && !besideReadable)
        QCOMPARE(readAll(userCopy), QByteArray("[HotKeys]\r\nGoNextRecord1=F6\r\n"));
}

// A config.ini the user may write, in a folder that takes no new file, is
// written in place rather than not at all.
void TestProfileIni::configWrittenInPlaceInClosedFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(Unprivileged::openToAll(dir.path()));
    const QString folder = dir.filePath(QStringLiteral("etc"));
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/config.ini");
    QVERIFY(writeAll(path, "[HotKeys]\nGoNextRecord1=F5\n"));
    // The file is writable by others while its folder takes no new file from them, so the save has
    // to rewrite the existing file.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    const std::optional<QString> answer = Unprivileged::run([&] {
        return SaveHotKeys(path, {{QStringLiteral("GoNextRecord1"), QStringLiteral("F6")}}) ? QString()
                                                                                          : QStringLiteral("not saved");
    });
    // Gives the folder back its write permission so it can be cleaned up.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!answer)
        QSKIP("cannot give up root's rights here (fork, setgroups, setgid or setuid refused)");
    QVERIFY2(answer->isEmpty(), qPrintable(*answer));
    QCOMPARE(readAll(path), QByteArray("[HotKeys]\nGoNextRecord1=F6\n"));
    // No extra file is left beside config.ini; hidden files are listed too, so dot-named leftovers
    // would also fail this.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("config.ini")});
}

// The override is global state: while it is set it replaces the computed path, and an empty string
// clears it so that later tests see the computed path again.
void TestProfileIni::overrideWins()
{
    SetConfigFilePathOverride(QStringLiteral("/tmp/somewhere/config.ini"));
    QCOMPARE(ConfigFilePath(), QStringLiteral("/tmp/somewhere/config.ini"));
    SetConfigFilePathOverride(QString());
    QVERIFY(ConfigFilePath() != QStringLiteral("/tmp/somewhere/config.ini"));
}

// Rows show the folder is resolved before comparison: a trailing slash or .. is handled, /usr
// itself counts, /usr/bin/../.. resolves to the root and does not, and a name that merely starts
// with usr does not match.
void TestProfileIni::systemProgramFolder_data()
{
    QTest::addColumn<QString>("dir");
    QTest::addColumn<bool>("system");
    QTest::newRow("/usr") << QStringLiteral("/usr") << true;
    QTest::newRow("/usr/bin") << QStringLiteral("/usr/bin") << true;
    QTest::newRow("/usr/bin/") << QStringLiteral("/usr/bin/") << true;
    QTest::newRow("/usr/bin/..") << QStringLiteral("/usr/bin/..") << true;
    QTest::newRow("/usr/bin/../..") << QStringLiteral("/usr/bin/../..") << false;
    QTest::newRow("root") << QStringLiteral("/") << false;
    QTest::newRow("/tmp") << QStringLiteral("/tmp") << false;
    QTest::newRow("a name that only starts like it") << QStringLiteral("/usrlocal-missing") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestProfileIni::systemProgramFolder()
{
    QFETCH(QString, dir);
    QFETCH(bool, system);
    QCOMPARE(IsSystemProgramFolder(dir), system);
}

// An installed program (its folder under /usr) never keeps config.ini beside
// itself, not even as root who may write there: the user's copy is written,
// starting from the administrator's default in the system configuration
// folders, which is read until the user's copy exists.
void TestProfileIni::configOfInstalledProgram_data()
{
    QTest::addColumn<QString>("exeDir"); // "<link>": a link in a scratch folder to /usr/bin
    QTest::addColumn<bool>("installed");
    QTest::addColumn<int>("defaultIn"); // which system folder holds the default: 0, 1 or -1 (none)
    QTest::newRow("/usr/bin, default in the second folder") << QStringLiteral("/usr/bin") << true << 1;
    QTest::newRow("/usr/bin, default in the first folder") << QStringLiteral("/usr/bin") << true << 0;
    QTest::newRow("/usr/bin, no default") << QStringLiteral("/usr/bin") << true << -1;
    // A link to /usr/bin still counts as installed, so the check follows links.
    QTest::newRow("a link to /usr/bin") << QStringLiteral("<link>") << true << 1;
    // A folder below a plain file takes no new file, even for root.
    QTest::newRow("closed folder elsewhere, nothing beside") << QStringLiteral("<closed>") << false << 1;
}

// Whatever the row, the path written is the user's copy; seed is the default found in the system
// folders, and readPath moves from that default to the user's copy once it has been saved.
void TestProfileIni::configOfInstalledProgram()
{
    QFETCH(QString, exeDir);
    QFETCH(bool, installed);
    QFETCH(int, defaultIn);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (exeDir == u"<link>") {
        exeDir = dir.filePath(QStringLiteral("bin"));
        QVERIFY(QFile::link(QStringLiteral("/usr/bin"), exeDir));
    } else if (exeDir == u"<closed>") {
        QVERIFY(writeAll(dir.filePath(QStringLiteral("plain")), "x"));
        exeDir = dir.filePath(QStringLiteral("plain/bin"));
    }
    // Confirms the row's folder classification before the location is worked out from it.
    QCOMPARE(IsSystemProgramFolder(exeDir), installed);
    // The system folders are passed in order, so the search for a default looks only in these two
    // scratch folders.
    const QStringList systemDirs{dir.filePath(QStringLiteral("xdg0")), dir.filePath(QStringLiteral("xdg1"))};
    QString shipped;
    if (defaultIn >= 0) {
        // The default is looked for in a named subfolder of each system folder; rows place it in
        // the first or in the second to show that either is found.
        shipped = systemDirs[defaultIn] + QStringLiteral("/qentra-translator/config.ini");
        QVERIFY(QDir().mkpath(QFileInfo(shipped).absolutePath()));
        QVERIFY(writeAll(shipped, "; the administrator's\r\n[HotKeys]\r\nGoNextRecord1=Ctrl+G\r\n"));
    }
    const QString userDir = dir.filePath(QStringLiteral("home/.config/Qentra Translator"));
    const QString userCopy = userDir + QStringLiteral("/config.ini");

    const ConfigLocation loc = ConfigLocationIn(exeDir, userDir, systemDirs);
    // Even in the closed, non-installed row the path is the user's copy, since nothing can be
    // written beside the program.
    QCOMPARE(loc.path, userCopy);
    QCOMPARE(loc.seed, shipped);
    // With no default there is nothing to seed from, and readPath names a user's copy that does
    // not yet exist, so the load below finds nothing.
    QCOMPARE(loc.readPath(), defaultIn >= 0 ? shipped : userCopy);
    QCOMPARE(LoadHotKey(loc.readPath(), QStringLiteral("GoNextRecord1")),
             defaultIn >= 0 ? std::optional<TShortCut>(scCtrl | 0x47) : std::nullopt);

    QVERIFY(SaveHotKeys(loc.path, {{QStringLiteral("GoNextRecord1"), QStringLiteral("F6")}}, loc.seed));
    QCOMPARE(loc.readPath(), userCopy);
    QCOMPARE(readAll(userCopy), defaultIn >= 0 ? QByteArray("; the administrator's\r\n[HotKeys]\r\nGoNextRecord1=F6\r\n")
                                               : QByteArray("[HotKeys]\r\nGoNextRecord1=F6\r\n"));
    // The administrator's default is never modified by the save.
    if (defaultIn >= 0)
        QCOMPARE(readAll(shipped), QByteArray("; the administrator's\r\n[HotKeys]\r\nGoNextRecord1=Ctrl+G\r\n"));
    // Nothing is ever written beside the program, not even in /usr/bin.
    QVERIFY(!QFileInfo::exists(QDir(exeDir).filePath(QStringLiteral("config.ini"))));
}

// The default the package ships in /etc/xdg is the design table itself.
void TestProfileIni::shippedDefaultHoldsDesignShortCuts()
{
    // The source folder comes from QENTRA_SOURCE_DIR; when it is unset the path starts at the root
    // folder and the existence check fails.
    const QString shipped = qEnvironmentVariable("QENTRA_SOURCE_DIR") + QStringLiteral("/packaging/config.ini");
    ProfileIni profile;
    QVERIFY(QFileInfo::exists(shipped));
    // load reports success through ok, and LoadHotKey also accepts an already loaded profile.
    QVERIFY(profile.load(shipped).ok);
    for (const HotKeyEntry &e : kHotKeyEntries)
        QCOMPARE(LoadHotKey(profile, QString::fromLatin1(e.key)), std::optional<TShortCut>(e.designShortCut));
    // Written as the program writes it: the same lines, CR LF line ends.
    QByteArray lines = readAll(shipped);
    // Everything before the first [HotKeys] header, such as comments, is cut off, so only the
    // section itself is compared.
    lines = lines.mid(lines.indexOf("[HotKeys]"));
    QByteArray expected("[HotKeys]\r\n");
    for (const auto &[key, text] : designTexts())
        expected += (key + u'=' + text + QStringLiteral("\r\n")).toLatin1();
    QCOMPARE(lines, expected);
}

// QTEST_GUILESS_MAIN supplies a main that runs these tests with a core application and no GUI.
QTEST_GUILESS_MAIN(TestProfileIni)
#include "tst_profileini.moc"
