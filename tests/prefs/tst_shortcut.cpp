/*
 * Checks the conversions between a TShortCut value, its text such as "Ctrl+Alt+S", and Qt's
 * QKeyCombination. A TShortCut holds a key code in the low byte, with Shift 0x2000, Ctrl 0x4000
 * and Alt 0x8000 above it. Data-driven rows pin single cases. Two sweeps walk every named key code
 * under several modifier sets and require the text round trip and the Qt round trip to give back
 * the same value.
 */
#include "prefs/ShortCut.h"

#include <QtTest>

// Each slot with a _data partner runs once for each row that partner adds; the two sweeps take no
// rows.
class TestShortCut : public QObject
{
    Q_OBJECT

private slots:
    void toText_data();
    void toText();
    void fromText_data();
    void fromText();
    void everyNamedCodeReadsBack();
    void everyNamedCodeMapsToQtAndBack();
    void qtKeysFromEvents_data();
    void qtKeysFromEvents();
};

void TestShortCut::toText_data()
{
    QTest::addColumn<int>("shortCut");
    QTest::addColumn<QString>("text");
    // Each value is the key code with the modifier bits ORed above it: 49235 is 0xC053, which is
    // Ctrl 0x4000 plus Alt 0x8000 plus 'S' 0x53.
    QTest::newRow("design Ctrl+Alt+S") << 49235 << "Ctrl+Alt+S";
    QTest::newRow("design Ctrl+Alt+D") << 49220 << "Ctrl+Alt+D";
    QTest::newRow("design Ctrl+S") << 16467 << "Ctrl+S";
    QTest::newRow("design F2") << 113 << "F2";
    QTest::newRow("design F5") << 116 << "F5";
    // Text lists prefixes in the order Shift, Ctrl, Alt whatever order the bits suggest; F1 is
    // 0x70, counting up to F24 at 0x87.
    QTest::newRow("prefix order") << (0x8000 | 0x4000 | 0x2000 | 0x41) << "Shift+Ctrl+Alt+A";
    QTest::newRow("Shift+Alt") << (0x8000 | 0x2000 | 0x70) << "Shift+Alt+F1";
    QTest::newRow("F24") << 0x87 << "F24";
    // Keypad digits 0x60 to 0x69 print like the main-row digits, so reading their text back gives
    // 0x30 to 0x39 instead.
    QTest::newRow("keypad 0 like main row") << 0x60 << "0";
    QTest::newRow("keypad 9 like main row") << (0x4000 | 0x69) << "Ctrl+9";
    QTest::newRow("backspace") << 0x08 << "BkSp";
    QTest::newRow("page down") << 0x22 << "PgDn";
    QTest::newRow("delete") << (0x4000 | 0x8000 | 0x2E) << "Ctrl+Alt+Del";
    QTest::newRow("keypad plus") << 0x6B << "Num +";
    // Empty text stands for no shortcut: a zero value, modifiers alone, or any code without a
    // name, even under prefixes.
    QTest::newRow("zero") << 0 << "";
    QTest::newRow("modifiers without a key") << (0x4000 | 0x8000) << "";
    QTest::newRow("unnamed key drops prefixes") << (0x4000 | 0x0A) << "";
    QTest::newRow("unnamed code 0xFF") << (0x2000 | 0xFF) << "";
}

void TestShortCut::toText()
{
    QFETCH(int, shortCut);
    QFETCH(QString, text);
    QCOMPARE(ShortCutToText(TShortCut(shortCut)), text);
}

void TestShortCut::fromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("shortCut");
    QTest::newRow("design text") << "Ctrl+Alt+S" << 49235;
    QTest::newRow("lower case") << "ctrl+alt+g" << (0x4000 | 0x8000 | 0x47);
    // Prefixes are case-blind, may come in any order or repeat, and ^ counts as Ctrl;
    // "Shift+^Shift+F3" still sets each bit only once.
    QTest::newRow("caret is Ctrl") << "^G" << (0x4000 | 0x47);
    QTest::newRow("any order") << "Alt+shift+CTRL+x" << (0x2000 | 0x4000 | 0x8000 | 0x58);
    QTest::newRow("repeated prefix") << "Shift+^Shift+F3" << (0x2000 | 0x4000 | 0x72);
    QTest::newRow("lower-case key name") << "pgup" << 0x21;
    QTest::newRow("F1") << "f1" << 0x70;
    QTest::newRow("F24") << "F24" << 0x87;
    // Any failure gives 0 rather than a partial value: an unknown name, a missing key, a bare
    // caret or a blank before the name.
    QTest::newRow("F25 is no key") << "F25" << 0;
    QTest::newRow("digit is the main-row key") << "Alt+5" << (0x8000 | 0x35);
    QTest::newRow("unknown name") << "Hello" << 0;
    QTest::newRow("unknown name after prefixes") << "Ctrl+Alt+Hello" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("prefixes only") << "Ctrl+Alt+" << 0;
    QTest::newRow("caret only") << "^" << 0;
    QTest::newRow("blank around the name") << "Ctrl+ G" << 0;
    // Key names may themselves hold a plus sign, and a modifier's name such as Shift is read as a
    // key (0x10) when it comes last.
    QTest::newRow("name with plus sign") << "Shift+Num +" << (0x2000 | 0x6B);
    QTest::newRow("punctuation") << "Ctrl+=" << (0x4000 | 0xBB);
    QTest::newRow("modifier key as key") << "Ctrl+Shift" << (0x4000 | 0x10);
}

void TestShortCut::fromText()
{
    QFETCH(QString, text);
    QFETCH(int, shortCut);
    QCOMPARE(int(TextToShortCut(text)), shortCut);
}

// No modifier, each modifier alone, and all three together; both sweeps try every named code under
// each of these sets.
static const TShortCut kModifierSets[] = {0, scShift, scCtrl, scAlt, scShift | scCtrl | scAlt};

void TestShortCut::everyNamedCodeReadsBack()
{
    int named = 0;
    // Scans every code that can have a name, skipping those whose KeyCodeName is empty, since
    // their text is empty too.
    for (int code = 0x08; code <= 0xFE; ++code) {
        if (KeyCodeName(quint8(code)).isEmpty())
            continue;
        ++named;
        const bool keypadDigit = code >= 0x60 && code <= 0x69;
        // Keypad digit 0x65 reads back as 0x35, the main-row 5, because both print as "5".
        const int expectedCode = keypadDigit ? code - 0x30 : code;
        for (TShortCut mods : kModifierSets) {
            const TShortCut sc = TShortCut(mods | code);
            const QString text = ShortCutToText(sc);
            QVERIFY2(!text.isEmpty(), qPrintable(QString::number(sc, 16)));
            QVERIFY2(TextToShortCut(text) == TShortCut(mods | expectedCode),
                     qPrintable(QStringLiteral("%1 -> \"%2\"").arg(sc, 0, 16).arg(text)));
            // Parsing must not depend on case, so the lower-cased text must read back to the same
            // value.
            QCOMPARE(TextToShortCut(text.toLower()), TShortCut(mods | expectedCode));
        }
    }
    // The fixed table alone names 8+1+1+1+1+8+2+10+26+10+24 codes; the own
    // names come on top.
    QVERIFY(named > 92);
}

void TestShortCut::everyNamedCodeMapsToQtAndBack()
{
    for (int code = 0x08; code <= 0xFE; ++code) {
        if (KeyCodeName(quint8(code)).isEmpty())
            continue;
        for (TShortCut mods : kModifierSets) {
            const TShortCut sc = TShortCut(mods | code);
            const QKeyCombination combination = shortCutToKeyCombination(sc);
            // Every named code, keypad digits included, must map to a nonzero Qt combination and
            // come back unchanged.
            QVERIFY2(combination.toCombined() != 0, qPrintable(ShortCutToText(sc)));
            QVERIFY2(shortCutFromKeyCombination(combination) == sc, qPrintable(ShortCutToText(sc)));
        }
    }
    // Zero, and an unnamed code under Ctrl, both map to the empty combination.
    QCOMPARE(shortCutToKeyCombination(0).toCombined(), 0);
    QCOMPARE(shortCutToKeyCombination(scCtrl | 0x0A).toCombined(), 0);
}

void TestShortCut::qtKeysFromEvents_data()
{
    QTest::addColumn<QKeyCombination>("combination");
    QTest::addColumn<int>("shortCut");
    QTest::newRow("Ctrl+S") << QKeyCombination(Qt::ControlModifier, Qt::Key_S) << (0x4000 | 0x53);
    QTest::newRow("F3") << QKeyCombination(Qt::Key_F3) << 0x72;
    // Qt's KeypadModifier selects the keypad code for digits and star, while keypad Enter and Home
    // give the plain keys' codes.
    QTest::newRow("keypad 5") << QKeyCombination(Qt::KeypadModifier, Qt::Key_5) << 0x65;
    QTest::newRow("keypad star") << QKeyCombination(Qt::KeypadModifier, Qt::Key_Asterisk) << 0x6A;
    // A shifted symbol maps to its main-row key with Shift kept, and Backtab maps to Shift+Tab.
    // Meta has no bit and is dropped, and keys with no code give 0.
    QTest::newRow("shifted 8 star") << QKeyCombination(Qt::ShiftModifier, Qt::Key_Asterisk) << (0x2000 | 0x38);
    QTest::newRow("shifted 1") << QKeyCombination(Qt::ShiftModifier, Qt::Key_Exclam) << (0x2000 | 0x31);
    QTest::newRow("keypad enter") << QKeyCombination(Qt::KeypadModifier, Qt::Key_Enter) << 0x0D;
    QTest::newRow("keypad home") << QKeyCombination(Qt::KeypadModifier, Qt::Key_Home) << 0x24;
    QTest::newRow("Shift+Tab") << QKeyCombination(Qt::ShiftModifier, Qt::Key_Backtab) << (0x2000 | 0x09);
    QTest::newRow("Meta dropped") << QKeyCombination(Qt::MetaModifier | Qt::AltModifier, Qt::Key_G) << (0x8000 | 0x47);
    QTest::newRow("unmapped key") << QKeyCombination(Qt::ControlModifier, Qt::Key_Eject) << 0;
    QTest::newRow("unknown key") << QKeyCombination(Qt::Key_unknown) << 0;
}

void TestShortCut::qtKeysFromEvents()
{
    QFETCH(QKeyCombination, combination);
    QFETCH(int, shortCut);
    QCOMPARE(int(shortCutFromKeyCombination(combination)), shortCut);
}

// Builds a main without a QApplication, since none of these checks needs an event loop or widgets.
QTEST_APPLESS_MAIN(TestShortCut)
#include "tst_shortcut.moc"
