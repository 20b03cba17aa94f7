#include "checks/TranslationChecks.h"


#include <QStringList>
#include <algorithm>
#include <map>

namespace TranslationChecks {
namespace {

constexpr QStringView EscapedBreak = u"\\r\\n";

// Counts of one key in the source (side 0) and the destination (side 1), in
// the order the keys first appear, so messages read in text order.
class Tally
{
public:
    void add(const QString &key, int side)
    {
        for (Entry &e : m_entries) {
            if (e.key == key) {
                ++e.count[side];
                return;
            }
        }
        Entry e{key, {0, 0}};
        e.count[side] = 1;
        m_entries.push_back(std::move(e));
    }

    QStringList differences() const
    {
        QStringList out;
        for (const Entry &e : m_entries)
            if (e.count[0] != e.count[1])
                out << e.key + QStringLiteral(" expected %1, found %2").arg(e.count[0]).arg(e.count[1]);
        return out;
    }

private:
    struct Entry
    {
        QString key;
        int count[2];
    };
    std::vector<Entry> m_entries;
};

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

// --- placeholders -------------------------------------------------------------

// One placeholder as the formatting code sees it. Runtime-format and printf
// placeholders take arguments by position: shape is what the argument must
// be ("%s", "%ld", "%*d": digits of widths do not change what is passed),
// argument the first one it takes. Numbered inserts name their argument
// themselves, so their shape holds the number and the argument stays -1.
struct Placeholder
{
    QString shape;
    int argument = -1;
};

bool isRuntimeType(QChar c)
{
    return c.unicode() < 128 && QStringView(u"duixXefgnmpsc").contains(c);
}

// The longest format of an insert ("%1!-10.*ls!") worth reading; anything
// longer between two '!' is text, not a format.
constexpr qsizetype MaxInsertFormat = 16;

// Reads the placeholder starting at the '%' at i, appends it to out and
// returns where scanning goes on.
qsizetype readPlaceholder(QStringView t, qsizetype i, int &nextArgument, std::vector<Placeholder> &out)
{
    const qsizetype n = t.size();
    const auto at = [&](qsizetype k) { return k < n ? t[k] : QChar(); };
    if (at(i + 1) == u'%')
        return i + 2;

    // %[index:][flags][width][.precision][size]type, index also as "n$".
    qsizetype j = i + 1;
    std::optional<int> index;
    {
        qsizetype k = j;
        int value = 0;
        while (k < n && isDigit(t[k]) && k - j < 6)
            value = value * 10 + (t[k++].unicode() - u'0');
        if (k > j && at(k) == u':') {
            index = value;
            j = k + 1;
        } else if (k > j && at(k) == u'$' && value >= 1) {
            index = value - 1;
            j = k + 1;
        }
    }
    QString shape = QStringLiteral("%");
    int stars = 0;
    while (at(j) == u'-' || at(j) == u'+' || at(j) == u'#')
        ++j;
    if (at(j) == u'*') {
        shape += u'*';
        ++stars;
        ++j;
    } else {
        while (isDigit(at(j)))
            ++j;
    }
    if (at(j) == u'.') {
        ++j;
        if (at(j) == u'*') {
            shape += QStringLiteral(".*");
            ++stars;
            ++j;
        } else {
            while (isDigit(at(j)))
                ++j;
        }
    }
    for (const QStringView size : {QStringView(u"I64"), QStringView(u"ll"), QStringView(u"hh"),
                                   QStringView(u"l"), QStringView(u"h")}) {
        if (t.sliced(std::min(j, n)).startsWith(size)) {
            shape += size;
            j += size.size();
            break;
        }
    }
    if (isRuntimeType(at(j))) {
        shape += at(j);
        if (index)
            nextArgument = *index;
        out.push_back({shape, nextArgument});
        nextArgument += stars + 1;
        return j + 1;
    }

    // %1 .. %99, optionally with a format between '!'; "!s!" is the default.
    j = i + 1;
    if (at(j) >= u'1' && at(j) <= u'9') {
        int number = at(j).unicode() - u'0';
        ++j;
        if (isDigit(at(j))) {
            number = number * 10 + (at(j).unicode() - u'0');
            ++j;
        }
        QString insert = QStringLiteral("%") + QString::number(number);
        if (at(j) == u'!') {
            const QStringView window = t.sliced(j + 1, std::min(MaxInsertFormat, n - j - 1));
            const qsizetype close = window.indexOf(u'!');
            const QStringView format = close > 0 ? window.first(close) : QStringView();
            bool plain = !format.isEmpty();
            for (const QChar c : format)
                plain = plain && !c.isSpace();
            if (plain) {
                if (format != u"s")
                    insert += u'!' + format.toString() + u'!';
                j += close + 2;
            }
        }
        out.push_back({insert, -1});
        return j;
    }
    return i + 1; // a lone percent sign
}

std::vector<Placeholder> placeholdersOf(QStringView text)
{
    std::vector<Placeholder> out;
    int nextArgument = 0;
    qsizetype i = text.indexOf(u'%');
    while (i >= 0) {
        const qsizetype next = readPlaceholder(text, i, nextArgument, out);
        i = next < text.size() ? text.indexOf(u'%', next) : -1;
    }
    return out;
}

QString listOrNone(QStringList items)
{
    if (items.isEmpty())
        return QStringLiteral("none");
    items.sort();
    return items.join(QStringLiteral(" and "));
}

// --- blanks, line breaks, escapes, punctuation -----------------------------------

QStringView leadingBlanks(QStringView t)
{
    qsizetype k = 0;
    while (k < t.size() && isBlank(t[k]))
        ++k;
    return t.first(k);
}

QStringView trailingBlanks(QStringView t)
{
    qsizetype k = t.size();
    while (k > 0 && isBlank(t[k - 1]))
        --k;
    return t.sliced(k);
}

// "none", "space", "2 spaces", "TAB + space".
QString describeBlanks(QStringView blanks)
{
    if (blanks.isEmpty())
        return QStringLiteral("none");
    QStringList runs;
    qsizetype i = 0;
    while (i < blanks.size()) {
        qsizetype k = i;
        while (k < blanks.size() && blanks[k] == blanks[i])
            ++k;
        const qsizetype count = k - i;
        const bool space = blanks[i] == u' ';
        runs << (count == 1 ? (space ? QStringLiteral("space") : QStringLiteral("TAB"))
                            : QStringLiteral("%1 %2").arg(count).arg(space ? QStringLiteral("spaces")
                                                                           : QStringLiteral("TABs")));
        i = k;
    }
    return runs.join(QStringLiteral(" + "));
}

// A sequence as a message shows it: a blank or control character after the
// backslash by its code, so that a finding stays on one line of its own.
QString visibleEscape(QStringView sequence)
{
    if (sequence.size() < 2 || (!sequence[1].isSpace() && sequence[1].category() != QChar::Other_Control))
        return sequence.toString();
    return QStringLiteral("\\<U+%1>").arg(sequence[1].unicode(), 4, 16, QLatin1Char('0')).toUpper();
}

// The literal backslash sequences, read the way the DLL writer reads them:
// escaped line breaks first (they are not sequences of their own), then a
// backslash and the character after it within what is left.
void tallyEscapes(QStringView t, int side, Tally &tally)
{
    qsizetype pos = 0;
    while (pos <= t.size()) {
        const qsizetype brk = t.indexOf(EscapedBreak, pos);
        const QStringView segment = t.sliced(pos, (brk < 0 ? t.size() : brk) - pos);
        qsizetype i = segment.indexOf(u'\\');
        while (i >= 0) {
            const qsizetype length = i + 1 < segment.size() ? 2 : 1;
            tally.add(visibleEscape(segment.sliced(i, length)), side);
            i = i + length < segment.size() ? segment.indexOf(u'\\', i + length) : -1;
        }
        if (brk < 0)
            break;
        pos = brk + EscapedBreak.size();
    }
}

// Ending punctuation and the full-width or CJK forms that stand for it.
QChar plainPunctuation(QChar c)
{
    switch (c.unicode()) {
    case u'.': case u':': case u'!': case u'?': case u'\u2026': return c;
    case u'\u3002': case u'\uFF0E': return u'.';
    case u'\uFF1A': return u':';
    case u'\uFF01': return u'!';
    case u'\uFF1F': return u'?';
    default: return QChar();
    }
}

// The punctuation the text ends with, before any trailing white space and
// escaped line breaks (those belong to the other checks).
QStringView endingPunctuation(QStringView t)
{
    for (;;) {
        const qsizetype before = t.size();
        while (!t.isEmpty() && t.back().isSpace())
            t.chop(1);
        if (t.endsWith(EscapedBreak))
            t.chop(EscapedBreak.size());
        if (t.size() == before)
            break;
    }
    qsizetype k = t.size();
    while (k > 0 && !plainPunctuation(t[k - 1]).isNull())
        --k;
    return t.sliced(k);
}

// Full-width forms as ASCII, the ellipsis character as three full stops.
QString normalizedPunctuation(QStringView p)
{
    QString out;
    for (const QChar c : p) {
        const QChar plain = plainPunctuation(c);
        if (plain == u'\u2026')
            out += QStringLiteral("...");
        else
            out += plain;
    }
    return out;
}

QString quotedOrNone(QStringView p)
{
    return p.isEmpty() ? QStringLiteral("none") : u'"' + p.toString() + u'"';
}

// Left to right without overlaps, as the DLL writer replaces them.
qsizetype countBreaks(QStringView t)
{
    qsizetype count = 0;
    qsizetype i = t.indexOf(u'\\');
    while (i >= 0) {
        if (t.sliced(i).startsWith(EscapedBreak)) {
            ++count;
            i += EscapedBreak.size();
        } else {
            ++i;
        }
        i = i < t.size() ? t.indexOf(u'\\', i) : -1;
    }
    return count;
}

int countMnemonics(QStringView t)
{
    int count = 0;
    qsizetype i = t.indexOf(u'&');
    while (i >= 0 && i + 1 < t.size()) {
        const QChar next = t[i + 1];
        const qsizetype after = next == u'&' ? i + 2 : i + 1;
        if (next != u'&' && !next.isSpace())
            ++count;
        i = after < t.size() ? t.indexOf(u'&', after) : -1;
    }
    return count;
}

} // namespace

QString checkName(Check check)
{
    switch (check) {
    case Check::Placeholders: return QStringLiteral("placeholders");
    case Check::Accelerators: return QStringLiteral("accelerators");
    case Check::Whitespace: return QStringLiteral("whitespace");
    case Check::LineBreaks: return QStringLiteral("line-breaks");
    case Check::Escapes: return QStringLiteral("escapes");
    case Check::Punctuation: return QStringLiteral("punctuation");
    case Check::Untranslated: return QStringLiteral("untranslated");
    }
    return {};
}

std::optional<Check> checkFromName(QStringView name)
{
    for (const Check check : AllChecks)
        if (name == checkName(check))
            return check;
    return std::nullopt;
}

CheckSet CheckSet::all()
{
    CheckSet set;
    for (const Check check : AllChecks)
        set.insert(check);
    return set;
}

CheckListParse parseCheckList(const QString &list)
{
    CheckListParse parse;
    QStringList known;
    for (const Check check : AllChecks)
        known << checkName(check);
    for (const QString &item : list.split(u',')) {
        const QString name = item.trimmed();
        if (name.isEmpty()) {
            parse.result = Result::failure(QStringLiteral("empty check name in '%1'").arg(list));
            return parse;
        }
        const std::optional<Check> check = checkFromName(name);
        if (!check) {
            parse.result = Result::failure(
                QStringLiteral("unknown check '%1' (the checks are %2)").arg(name, known.join(QStringLiteral(", "))));
            return parse;
        }
        parse.checks.insert(*check);
    }
    return parse;
}

QString checkPlaceholders(QStringView source, QStringView dest)
{
    if (!source.contains(u'%') && !dest.contains(u'%'))
        return {};
    const std::vector<Placeholder> src = placeholdersOf(source);
    const std::vector<Placeholder> dst = placeholdersOf(dest);
    Tally shapes;
    for (const Placeholder &p : src)
        shapes.add(p.shape, 0);
    for (const Placeholder &p : dst)
        shapes.add(p.shape, 1);
    const QStringList differences = shapes.differences();
    if (!differences.isEmpty())
        return differences.join(QStringLiteral("; "));

    // The same placeholders, but positional ones may now take other
    // arguments: "%s %d" turned into "%d %s" passes a number as a string.
    std::map<int, std::pair<QStringList, QStringList>> byArgument;
    for (const Placeholder &p : src)
        if (p.argument >= 0)
            byArgument[p.argument].first << p.shape;
    for (const Placeholder &p : dst)
        if (p.argument >= 0)
            byArgument[p.argument].second << p.shape;
    QStringList out;
    for (auto &[argument, shapesAt] : byArgument) {
        shapesAt.first.sort();
        shapesAt.second.sort();
        if (shapesAt.first != shapesAt.second)
            out << QStringLiteral("argument %1 expected %2, found %3")
                       .arg(argument + 1)
                       .arg(listOrNone(shapesAt.first), listOrNone(shapesAt.second));
    }
    return out.join(QStringLiteral("; "));
}

QString checkAccelerators(QStringView source, QStringView dest)
{
    const int expected = countMnemonics(source);
    const int found = countMnemonics(dest);
    if (expected == found)
        return {};
    return QStringLiteral("& mnemonics expected %1, found %2").arg(expected).arg(found);
}

QString checkWhitespace(QStringView source, QStringView dest)
{
    QStringList out;
    if (leadingBlanks(source) != leadingBlanks(dest))
        out << QStringLiteral("leading blanks expected %1, found %2")
                   .arg(describeBlanks(leadingBlanks(source)), describeBlanks(leadingBlanks(dest)));
    if (trailingBlanks(source) != trailingBlanks(dest))
        out << QStringLiteral("trailing blanks expected %1, found %2")
                   .arg(describeBlanks(trailingBlanks(source)), describeBlanks(trailingBlanks(dest)));
    return out.join(QStringLiteral("; "));
}

QString checkLineBreaks(QStringView source, QStringView dest)
{
    QStringList out;
    const qsizetype expected = countBreaks(source);
    const qsizetype found = countBreaks(dest);
    if (expected != found)
        out << QStringLiteral("line breaks expected %1, found %2").arg(expected).arg(found);
    // A break that opens or closes a message is layout: a translation moves it
    // at its peril, even when the count still agrees.
    const auto edge = [&](bool inSource, bool inDest, const QString &where) {
        if (inSource && !inDest)
            out << QStringLiteral("line break at the %1 expected, found none").arg(where);
        else if (!inSource && inDest)
            out << QStringLiteral("line break at the %1 not in the source").arg(where);
    };
    edge(source.startsWith(EscapedBreak), dest.startsWith(EscapedBreak), QStringLiteral("start"));
    edge(source.endsWith(EscapedBreak), dest.endsWith(EscapedBreak), QStringLiteral("end"));
    return out.join(QStringLiteral("; "));
}

QString checkEscapes(QStringView source, QStringView dest)
{
    if (!source.contains(u'\\') && !dest.contains(u'\\'))
        return {};
    Tally tally;
    tallyEscapes(source, 0, tally);
    tallyEscapes(dest, 1, tally);
    return tally.differences().join(QStringLiteral("; "));
}

QString checkPunctuation(QStringView source, QStringView dest)
{
    const QStringView expected = endingPunctuation(source);
    const QStringView found = endingPunctuation(dest);
    if (expected == found || normalizedPunctuation(expected) == normalizedPunctuation(found))
        return {};
    return QStringLiteral("ending punctuation expected %1, found %2").arg(quotedOrNone(expected), quotedOrNone(found));
}

QString checkUntranslated(QStringView source, QStringView dest)
{
    if (source != dest)
        return {};
    // Letters inside placeholders ("%d") and escapes ("\\n") are not text to
    // translate.
    std::vector<Placeholder> ignored;
    int argument = 0;
    qsizetype i = 0;
    while (i < source.size()) {
        const QChar c = source[i];
        if (c == u'%') {
            i = readPlaceholder(source, i, argument, ignored);
        } else if (c == u'\\') {
            i += 2;
        } else {
            if (c.isLetter())
                return QStringLiteral("same as the source");
            ++i;
        }
    }
    return {};
}

QString runCheck(Check check, QStringView source, QStringView dest)
{
    switch (check) {
    case Check::Placeholders: return checkPlaceholders(source, dest);
    case Check::Accelerators: return checkAccelerators(source, dest);
    case Check::Whitespace: return checkWhitespace(source, dest);
    case Check::LineBreaks: return checkLineBreaks(source, dest);
    case Check::Escapes: return checkEscapes(source, dest);
    case Check::Punctuation: return checkPunctuation(source, dest);
    case Check::Untranslated: return checkUntranslated(source, dest);
    }
    return {};
}

std::vector<Finding> checkTable(const RecordTable &table, CheckSet checks)
{
    std::vector<Finding> findings;
    for (int row = 1; row <= table.RecordCount(); ++row) {
        const TranslationRecord &record = table.record(row);
        if (record.dest.isEmpty())
            continue;
        // Most texts hold none of the characters that start a placeholder, a
        // mnemonic or an escape; those checks cannot find anything in them.
        const auto inEither = [&record](QChar c) { return record.source.contains(c) || record.dest.contains(c); };
        const bool percent = checks.contains(Check::Placeholders) && inEither(u'%');
        const bool ampersand = checks.contains(Check::Accelerators) && inEither(u'&');
        const bool backslash =
            (checks.contains(Check::LineBreaks) || checks.contains(Check::Escapes)) && inEither(u'\\');
        for (const Check check : AllChecks) {
            if (!checks.contains(check))
                continue;
            if ((check == Check::Placeholders && !percent) || (check == Check::Accelerators && !ampersand)
                || ((check == Check::LineBreaks || check == Check::Escapes) && !backslash))
                continue;
            QString message = runCheck(check, record.source, record.dest);
            if (!message.isEmpty())
                findings.push_back({row, record.id, check, std::move(message)});
        }
    }
    return findings;
}

int checkedRecordCount(const RecordTable &table)
{
    return table.RecordCount() - table.CountEmptyDestinations();
}

} // namespace TranslationChecks
