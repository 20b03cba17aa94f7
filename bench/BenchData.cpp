/*
 * Builds the benchmark modules from one SplitMix64 generator seeded in generate. It draws a pool
 * of repeated phrases first, then one source text per ID in ascending order, so a given seed and
 * ID count give the same texts on every run. Module keeps the raw texts by ID. Its table, DLL and
 * text builders pass them through writerTable, which escapes them as a load does, while sourceRc
 * escapes them itself for the resource compiler. Any change to the order of the draws changes
 * every later text.
 */
#include "bench/BenchData.h"

#include "langdll/LanguageDllWriter.h"
#include "records/LineBreaks.h"
#include "textfile/LanguageTextFile.h"

#include <QStringList>

namespace BenchData {
namespace {

// These IDs hold the language ID and name: generate writes them over the random texts, writerTable
// gives them no row, and sourceRc keeps them.
constexpr int ReservedId = 7000;
constexpr int ReservedName = 7001;

// SplitMix64: tiny, fast and its output is fixed by the seed alone, unlike the
// standard distributions whose results differ between library versions.
class Rng
{
public:
    explicit Rng(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // between is inclusive: between(5, 200) is 5 + below(196), so 5 to 200; percent(15) holds when
    // below(100) gives 0 to 14.
    int below(int n) { return int(next() % std::uint64_t(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool percent(int p) { return below(100) < p; }

private:
    std::uint64_t m_state;
};

const QString &letters()
{
    // The trailing letters repeat common ones, so e is drawn 4 times in 36.
    static const QString s = QStringLiteral("abcdefghijklmnopqrstuvwxyzeeeaaoiint");
    return s;
}

const QStringList &nonAscii()
{
    static const QStringList words = {
        QStringLiteral("Größe"),     QStringLiteral("Übersicht"), QStringLiteral("déjà"),
        QStringLiteral("façade"),    QStringLiteral("niño"),      QStringLiteral("Ærø"),
        QStringLiteral("Привет"),    QStringLiteral("файл"),      QStringLiteral("日本語"),
        QStringLiteral("設定"),      QStringLiteral("Ελληνικά"),  QStringLiteral("ıİşğ"),
    };
    return words;
}

// Exactly length code units: words, punctuation, line breaks and, now and
// then, non-ASCII words. A surrogate pair is never cut at the end.
QString randomText(Rng &rng, int length, bool withBreaks, bool withNonAscii)
{
    static const QString punctuation = QStringLiteral(".,:;!?()-'/");
    QString text;
    text.reserve(length + 8);
    bool capital = true;
    // The roll picks by band: 0-13 blank, 14-16 punctuation, 17-18 line break, 19-22 non-ASCII
    // word, 23-24 digit, else a letter. A band whose condition fails falls through to the next, so
    // a text never starts with a blank.
    while (text.size() < length) {
        const int roll = rng.below(100);
        if (!text.isEmpty() && roll < 14) {
            text += QLatin1Char(' ');
        } else if (!text.isEmpty() && roll < 17) {
            text += punctuation[rng.below(int(punctuation.size()))];
        } else if (withBreaks && !text.isEmpty() && roll < 19) {
            // Mostly CR LF as the resource compiler keeps it, sometimes a lone LF.
            text += rng.percent(80) ? QStringLiteral("\r\n") : QStringLiteral("\n");
            capital = true;
        } else if (withNonAscii && roll < 23) {
            text += nonAscii()[rng.below(int(nonAscii().size()))];
            if (rng.percent(5))
                text += QString::fromUcs4(U"\U0001F600", 1);
        } else if (roll < 25) {
            text += QChar(u'0' + rng.below(10));
        } else {
            QChar c = letters()[rng.below(int(letters().size()))];
            text += capital ? c.toUpper() : c;
            capital = false;
        }
    }
    // Callers ask for at least 5 units, so back() always has a character.
    text.truncate(length);
    // A cut through an emoji leaves its high surrogate last; replacing it keeps the length and
    // valid UTF-16.
    if (text.back().isHighSurrogate())
        text.back() = QLatin1Char('x');
    // Keep the length exact without a line break cut in half.
    if (text.endsWith(QLatin1Char('\r')))
        text.back() = QLatin1Char('.');
    return text;
}

// One text in ten repeats a pool phrase verbatim. The rest have 5 to 200 units, with line breaks
// in 10 % and non-ASCII words in 15 % of them.
QString makeText(Rng &rng, const QStringList &pool)
{
    if (rng.percent(10))
        return pool[rng.below(int(pool.size()))];
    const int length = rng.between(5, 200);
    const bool breaks = rng.percent(10);
    const bool nonAsciiWords = rng.percent(15);
    return randomText(rng, length, breaks, nonAsciiWords);
}

bool isReserved(int id) { return id == ReservedId || id == ReservedName; }

// A table whose destination texts are the given raw texts, escaped as loaded.
RecordTable writerTable(const Module &m, const std::vector<QString> &texts)
{
    RecordTable table;
    table.reserve(m.idCount);
    for (int id = 0; id < m.idCount; ++id) {
        if (isReserved(id))
            continue;
        const QString escaped = LineBreaks::escapeFromDll(m.sourceTexts[size_t(id)]);
        // A destination is set only when the add appended a row and the text is non-empty, so an
        // empty text leaves the row untranslated.
        const AddOutcome outcome = table.AddLanguageString(true, QString::number(id), escaped);
        if (outcome.kind == AddOutcome::Appended && !texts[size_t(id)].isEmpty())
            table.record(outcome.row).dest = LineBreaks::escapeFromDll(texts[size_t(id)]);
    }
    return table;
}

// Quotes a text as a wide resource string: CR, LF, tab and backslash become escapes and a quote is
// doubled, so Say "hi" becomes L"Say ""hi"""; a character outside the BMP becomes two \xHHHH
// units.
QByteArray rcString(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\r': escaped += QStringLiteral("\\r"); break;
        case u'\n': escaped += QStringLiteral("\\n"); break;
        case u'\t': escaped += QStringLiteral("\\t"); break;
        case u'\\': escaped += QStringLiteral("\\\\"); break;
        case u'"': escaped += QStringLiteral("\"\""); break;
        default:
            // The resource compiler reads the script byte by byte, so anything
            // beyond ASCII goes in as a UTF-16 unit: exactly four hex digits,
            // which it never extends into a following letter.
            if (c.unicode() < 0x80)
                escaped += c;
            else
                escaped += QStringLiteral("\\x%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            break;
        }
    }
    return "L\"" + escaped.toLatin1() + '"';
}

} // namespace

Module generate(int idCount, std::uint64_t seed)
{
    Module m;
    m.idCount = idCount;
    Rng rng(seed);
    QStringList pool;
    // The pool takes the first draws: 400 phrases of 5 to 40 units, without line breaks.
    for (int i = 0; i < 400; ++i)
        pool << randomText(rng, rng.between(5, 40), false, rng.percent(15));

    // The vectors always reach the reserved IDs: at 1,000 IDs they hold 7,002 entries, with 1,000
    // to 6,999 left empty.
    const int total = std::max(idCount, ReservedName + 1);
    m.sourceTexts.resize(size_t(total));
    m.destTexts.resize(size_t(total));
    // Reserved IDs below idCount still draw a text, which is overwritten below, so the draws of
    // each ID do not depend on which IDs are reserved.
    for (int id = 0; id < idCount; ++id) {
        m.sourceTexts[size_t(id)] = makeText(rng, pool);
        // Translations repeat exactly where the sources repeat, so auto-fill
        // has groups to fill.
        if (rng.percent(90))
            m.destTexts[size_t(id)] = QStringLiteral("DE ") + m.sourceTexts[size_t(id)];
    }
    m.sourceTexts[ReservedId] = SourceLangId;
    m.sourceTexts[ReservedName] = SourceLangName;
    m.destTexts[ReservedId] = DestLangId;
    m.destTexts[ReservedName] = DestLangName;

    // The needle: five records above the last one.
    int needleId = idCount - 1;
    // Counts down over non-reserved IDs and stops at the sixth from the top, so at 1,000 IDs the
    // needle goes into ID 994.
    for (int skipped = 0; needleId > 0; --needleId) {
        if (isReserved(needleId))
            continue;
        if (skipped++ == 5)
            break;
    }
    QString &needleText = m.sourceTexts[size_t(needleId)];
    // Keeps the length of a text of 12 units or more: 50 units become the first 38, a blank and
    // the 11-unit needle. A shorter text becomes just those 12 units.
    needleText = needleText.left(std::max<qsizetype>(0, needleText.size() - FindNeedle.size() - 1))
        + QLatin1Char(' ') + QStringLiteral("Needle#4711");
    // An untranslated record stays untranslated.
    if (!m.destTexts[size_t(needleId)].isEmpty())
        m.destTexts[size_t(needleId)] = QStringLiteral("DE ") + needleText.left(20);
    return m;
}

RecordTable Module::sourceTable() const
{
    RecordTable table = writerTable(*this, std::vector<QString>(sourceTexts.size()));
    return table;
}

RecordTable Module::mergedTable() const
{
    RecordTable table = writerTable(*this, destTexts);
    for (int row = 1; row <= table.RecordCount(); ++row)
        if (!table.record(row).dest.isEmpty())
            table.record(row).mark = MarkTranslated;
    return table;
}

QByteArray Module::sourceDll() const
{
    return buildLanguageDll(writerTable(*this, sourceTexts), SourceLangId, SourceLangName).bytes;
}

QByteArray Module::sourceText() const
{
    return buildLanguageText(writerTable(*this, sourceTexts), SourceLangId, SourceLangName);
}

QByteArray Module::destDll() const
{
    return buildLanguageDll(writerTable(*this, destTexts), DestLangId, DestLangName).bytes;
}

QByteArray Module::destText() const
{
    return buildLanguageText(writerTable(*this, destTexts), DestLangId, DestLangName);
}

QByteArray Module::sourceRc() const
{
    QByteArray rc = "LANGUAGE 1, 0\nSTRINGTABLE\nBEGIN\n";
    for (int id = 0; id < int(sourceTexts.size()); ++id) {
        // Beyond idCount lie only the reserved IDs and the empty padding, so the padding is
        // skipped.
        if (id >= idCount && !isReserved(id))
            continue;
        rc += "  " + QByteArray::number(id) + ", " + rcString(sourceTexts[size_t(id)]) + "\n";
    }
    rc += "END\n";
    return rc;
}

std::uint64_t Module::sourceUtf16Bytes() const
{
    std::uint64_t bytes = 0;
    for (const QString &t : sourceTexts)
        bytes += std::uint64_t(t.size()) * 2;
    return bytes;
}

} // namespace BenchData
