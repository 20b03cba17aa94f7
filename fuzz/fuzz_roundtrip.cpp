// A table made from the fuzz input goes out through each writer and back in
// through the matching reader. What comes back must be what was held, up to
// the documented rules: the DLL keeps the last record of an ID, lets the
// language boxes win over records 7000/7001, stores a backslash-n that is not
// part of an escaped line break as LF (so it returns as an escaped line
// break), reads at most 7999 units and stops at a NUL; the writer refuses IDs
// that are not integers in 0..65535 and texts too long for an entry.
#include "FuzzSupport.h"
#include "TextModel.h"
#include "langdll/LanguageDllReader.h"
#include "langdll/LanguageDllWriter.h"
#include "records/LineBreaks.h"
#include "records/RecordTable.h"
#include "textfile/LanguageTextFile.h"

#include <map>
#include <optional>

namespace {

struct IdForm
{
    const char16_t *text;
    std::optional<int> value; // nullopt: not an integer or out of 0..65535
};

// Spellings the integer conversion has to get right, with what they mean.
const IdForm kIdForms[] = {
    {u"07000", 7000}, {u" 12", 12},     {u"+5", 5},           {u"$10", 16},     {u"0x10", 16},
    {u"x1F", 31},     {u"X1f", 31},     {u"0X0", 0},          {u" +7001", 7001}, {u"-0", 0},
    {u"-1", {}},      {u"65536", {}},   {u"70000", {}},       {u"", {}},        {u"abc", {}},
    {u"12 ", {}},     {u"1e3", {}},     {u"$FFFFFFFF", {}},   {u"2147483648", {}}, {u"\uFF11", {}},
    {u"00", 0},       {u"65535", 65535},
};

const int kPlainIds[] = {0, 1, 2, 15, 16, 17, 100, 6999, 7000, 7001, 7002, 7007, 7008, 65519, 65520, 65535};

QString makeId(FuzzBytes &in)
{
    const std::uint8_t tag = in.u8();
    if (tag < 100)
        return QString::number(kPlainIds[tag % std::size(kPlainIds)]);
    if (tag < 200)
        return QString::number(in.u16());
    return QString::fromUtf16(kIdForms[tag % std::size(kIdForms)].text);
}

std::optional<int> idValue(const QString &id)
{
    for (const IdForm &f : kIdForms)
        if (id == QString::fromUtf16(f.text))
            return f.value;
    bool ok = false;
    const int n = id.toInt(&ok);
    if (ok && n >= 0 && n <= 65535 && id == QString::number(n))
        return n;
    return std::nullopt;
}

// Texts lean on the characters the line-break rules care about.
QString makeText(FuzzBytes &in)
{
    static const char16_t kUnits[] = {u'a', u'b', u'\r', u'\n', u'\\', u'n', u'r', u'\t', u'\0',
                                      u'\u00e9', char16_t(0xD800), char16_t(0xDC00), u'\uFFFF', u'Z', u' '};
    QString text;
    const int pieces = in.below(12);
    for (int i = 0; i < pieces; ++i) {
        const std::uint8_t tag = in.u8();
        if (tag < 180) {
            text += QChar(kUnits[tag % std::size(kUnits)]);
        } else if (tag < 220) {
            text += LineBreaks::Escaped;
        } else if (tag < 255) {
            text += QChar(char16_t(in.u16()));
        } else {
            // Long texts are rare: every unit costs the fuzzer time.
            const std::uint8_t size = in.u8();
            if (size < 128)
                text += QString(7900 + in.below(200), QChar(u'x')); // around the 7999-unit read limit
            else if (size == 255)
                text += QString(65400 + in.below(200), QChar(u'y')); // around the 16-bit entry limit
        }
    }
    return text;
}

void checkDll(const RecordTable &table, const QString &langId, const QString &langName)
{
    bool anyInvalidId = false;
    bool anyTooLong = false;
    std::map<int, QString> textById; // last record of an ID wins
    for (int row = 1; row <= table.RecordCount(); ++row) {
        const TranslationRecord &rec = table.record(row);
        if (LineBreaks::restoreForDll(rec.dest).size() > 65535)
            anyTooLong = true;
        const auto n = idValue(rec.id);
        if (!n)
            anyInvalidId = true;
        else
            textById[*n] = rec.dest;
    }
    textById[7000] = langId;
    textById[7001] = langName;
    for (const QString &box : {langId, langName})
        if (LineBreaks::restoreForDll(box).size() > 65535)
            anyTooLong = true;

    const DllImage image = buildLanguageDll(table, langId, langName);
    if (anyInvalidId)
        FUZZ_CHECK(!image.result.ok, QStringLiteral("an ID that is not an integer in 0..65535 was accepted"));
    if (!image.result.ok) {
        FUZZ_CHECK(anyInvalidId || anyTooLong, QStringLiteral("refused a valid table: ") + image.result.message);
        FUZZ_CHECK(!image.result.message.isEmpty());
        return;
    }

    StringPairs expected;
    for (const auto &[n, text] : textById) {
        // Only an entry of length 0 is absent; one that starts with a NUL
        // reads as an empty text.
        QString stored = LineBreaks::restoreForDll(text).left(7999);
        if (stored.isEmpty())
            continue;
        const qsizetype nul = stored.indexOf(QChar(u'\0'));
        if (nul >= 0)
            stored.truncate(nul);
        expected.append({QString::number(n), LineBreaks::escapeFromDll(stored)});
    }
    StringPairs got;
    const Result read = readLanguageDllBytes(image.bytes, QStringLiteral("roundtrip.dll"),
                                             [&](const QString &id, const QString &text) { got.append({id, text}); });
    FUZZ_CHECK(read.ok, read.message);
    FUZZ_CHECK(got == expected, QStringLiteral("DLL gave %1\n  expected %2").arg(describePairs(got), describePairs(expected)));
}

void checkText(const RecordTable &table, const QString &langId, const QString &langName)
{
    // The lines as written: ID, TAB, text, TAB; CR LF pairs escaped; CR LF after each.
    QStringList lines{QStringLiteral("7000\t") + langId + QLatin1Char('\t'),
                      QStringLiteral("7001\t") + langName + QLatin1Char('\t')};
    for (int row = 1; row <= table.RecordCount(); ++row) {
        const TranslationRecord &rec = table.record(row);
        if (!rec.dest.isEmpty())
            lines << rec.id + QLatin1Char('\t') + rec.dest + QLatin1Char('\t');
    }
    QString all;
    for (const QString &line : lines)
        all += LineBreaks::escapeCrLf(line) + QStringLiteral("\r\n");
    QByteArray expectedBytes("\xFF\xFE", 2);
    for (QChar c : all) {
        expectedBytes.append(char(c.unicode() & 0xFF));
        expectedBytes.append(char(c.unicode() >> 8));
    }

    const QByteArray bytes = buildLanguageText(table, langId, langName);
    FUZZ_CHECK(bytes == expectedBytes, QStringLiteral("text file bytes differ (%1 vs %2 bytes)").arg(bytes.size()).arg(expectedBytes.size()));

    StringPairs got;
    readLanguageTextBytes(bytes, [&](const QString &id, const QString &text) { got.append({id, text}); });
    // A lone CR or LF in a text splits its line: then only the reader's
    // own rules say what comes back.
    bool loneBreaks = false;
    StringPairs direct{{QStringLiteral("7000"), langId}, {QStringLiteral("7001"), langName}};
    for (int row = 1; row <= table.RecordCount(); ++row) {
        const TranslationRecord &rec = table.record(row);
        if (rec.dest.isEmpty())
            continue;
        direct.append({rec.id, LineBreaks::escapeCrLf(rec.dest)});
    }
    for (const auto &p : direct)
        if (p.second.contains(QChar(u'\r')) || p.second.contains(QChar(u'\n')))
            loneBreaks = true;
    const StringPairs expected = loneBreaks ? textReaderModel(bytes, false) : direct;
    FUZZ_CHECK(got == expected, QStringLiteral("text gave %1\n  expected %2").arg(describePairs(got), describePairs(expected)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzBytes in(data, size);
    RecordTable table;
    const int records = int(in.below(48));
    for (int i = 0; i < records; ++i) {
        const QString id = makeId(in);
        const AddOutcome added = table.AddLanguageString(true, id, QStringLiteral("source"));
        if (added.kind == AddOutcome::Appended)
            table.record(added.row).dest = makeText(in);
    }
    const QString langId = makeText(in);
    const QString langName = makeText(in);
    checkDll(table, langId, langName);
    checkText(table, langId, langName);
    return 0;
}
