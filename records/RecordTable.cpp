#include "records/RecordTable.h"
#include "records/NumberTexts.h"
#include "records/SearchIndex.h"

#include <algorithm>
#include <cstring>
#include <utility>

RecordTable::RecordTable() = default;

namespace {

constexpr int kNumberedIds = NumberTexts::Count;

// The value of an ID written as plain decimal without sign, blanks or leading
// zeros ("0", "7", "65535"), or -1 for any other text. Only such IDs are keyed
// by number, so "0100" and "100" stay different IDs: IDs match as texts.
int plainDecimal(QStringView id)
{
    const qsizetype n = id.size();
    if (n == 0 || n > 5)
        return -1;
    const QChar *c = id.data();
    if (c[0] == u'0')
        return n == 1 ? 0 : -1;
    int value = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = c[i].unicode();
        if (u < u'0' || u > u'9')
            return -1;
        value = value * 10 + (u - u'0');
    }
    return value < kNumberedIds ? value : -1;
}

} // namespace

QString RecordTable::idText(int id)
{
    if (id < 0 || id >= kNumberedIds)
        return QString::number(id);
    const QStringView digits = NumberTexts::get().of(id);
    return QString::fromRawData(reinterpret_cast<const QChar *>(digits.data()), digits.size());
}

void RecordTable::indexId(const QString &id, int row)
{
    indexId(plainDecimal(id), id, row);
}

void RecordTable::indexId(int number, const QString &id, int row)
{
    if (number >= 0) {
        if (m_firstRowByNumber.empty())
            m_firstRowByNumber.assign(kNumberedIds, 0);
        int &slot = m_firstRowByNumber[size_t(number)];
        if (slot == 0)
            slot = row;
        return;
    }
    if (!m_firstRowByOtherId.contains(id))
        m_firstRowByOtherId.insert(id, row);
}

void RecordTable::rebuildIndex()
{
    m_firstRowByNumber.clear();
    m_firstRowByOtherId.clear();
    for (int row = 1; row <= RecordCount(); ++row)
        indexId(record(row).id, row);
}

static bool validCol(int col) { return col >= ColID && col <= ColDescription; }

QString RecordTable::CellText(int row, int col) const
{
    if (!validCol(col) || row < 0)
        return {};
    if (row == 0)
        return m_header[col];
    if (row > RecordCount())
        return {};
    if (col == ColDescription)
        return size_t(row - 1) < m_descriptions.size() ? m_descriptions[size_t(row - 1)] : QString();
    const TranslationRecord &r = record(row);
    switch (col) {
    case ColID: return r.id;
    case ColSource: return r.source;
    default: return r.dest;
    }
}

void RecordTable::SetCellText(int row, int col, const QString &text)
{
    if (!validCol(col) || row < 0 || row > RecordCount())
        return;
    if (row == 0) {
        m_header[col] = text;
        return;
    }
    // A description is not searched: the search's copy of the texts stays
    // valid.
    if (col == ColDescription) {
        if (size_t(row - 1) >= m_descriptions.size()) {
            if (text.isEmpty())
                return;
            m_descriptions.resize(size_t(row));
        }
        m_descriptions[size_t(row - 1)] = text;
        return;
    }
    TranslationRecord &r = m_records[size_t(row - 1)];
    searchTextChanged(row, col);
    switch (col) {
    case ColID:
        // Rare (no command rewrites IDs); rebuild so the index keeps the first row.
        r.id = text;
        rebuildIndex();
        break;
    case ColSource: r.source = text; break;
    default: r.dest = text; break;
    }
}

TranslatedMark RecordTable::GetMark(int row) const
{
    if (row < 1 || row > RecordCount())
        return MarkNone;
    return record(row).mark;
}

void RecordTable::SetMark(int row, TranslatedMark mark)
{
    if (row < 1 || row > RecordCount())
        return;
    // A mark is not searched: the search's copy of the texts stays valid.
    m_records[size_t(row - 1)].mark = mark;
}

int RecordTable::FindRowByNumber(int number) const
{
    const int row = m_firstRowByNumber.empty() ? 0 : m_firstRowByNumber[size_t(number)];
    return row > 0 ? row : -1;
}

int RecordTable::FindRowByID(const QString &id) const
{
    const int number = plainDecimal(id);
    if (number >= 0)
        return FindRowByNumber(number);
    auto it = m_firstRowByOtherId.constFind(id);
    return it == m_firstRowByOtherId.constEnd() ? -1 : it.value();
}

int RecordTable::CountEmptyDestinations() const
{
    int n = 0;
    for (const TranslationRecord &r : m_records)
        n += r.dest.isEmpty() ? 1 : 0;
    return n;
}

void RecordTable::ClearDestinations()
{
    for (TranslationRecord &r : m_records)
        r.dest.clear();
    if (SearchIndex *keys = ownSearchKeys())
        keys->fields[ColDest].restart();
}

void RecordTable::clear()
{
    clearRecords();
    for (QString &h : m_header)
        h.clear();
}

void RecordTable::clearRecords()
{
    // A table that keeps its keys keeps their room too (KeepSearchKeys
    // below): the next file read fills the same memory instead of new.
    if (!m_keepSearchKeys)
        dropSearchCache();
    m_records.clear();
    m_records.shrink_to_fit();
    m_descriptions.clear();
    m_descriptions.shrink_to_fit();
    m_firstRowByNumber.clear();
    m_firstRowByNumber.shrink_to_fit();
    m_firstRowByOtherId.clear();
    m_firstRowByOtherId.squeeze();
    m_texts.reset();
    if (m_keepSearchKeys)
        KeepSearchKeys();
}

void RecordTable::SetHeaderCaptions()
{
    m_header[ColID] = QStringLiteral("ID");
    m_header[ColSource] = QStringLiteral("Source language");
    m_header[ColDest] = QStringLiteral("Dest language");
}

void RecordTable::reserve(int records)
{
    if (records > 0)
        m_records.reserve(size_t(records));
}

void RecordTable::reserve(int records, int col, qsizetype units)
{
    reserve(records);
    SearchIndex *keys = ownSearchKeys();
    if (!keys)
        return;
    const auto rows = size_t(std::max(records, RecordCount())) + 1;
    for (SearchIndex::Field &field : keys->fields)
        if (field.kept)
            field.start.reserve(rows);
    // Every ID a module holds is the decimal text of a number below 65,536.
    if (col == ColSource && keys->fields[ColID].kept)
        keys->fields[ColID].reserve(keys->fields[ColID].start.back() + qsizetype(records) * 5);
    if ((col == ColSource || col == ColDest) && keys->fields[size_t(col)].kept)
        keys->fields[size_t(col)].reserve(keys->fields[size_t(col)].start.back() + units);
}

int RecordTable::appendRecord(QString id, QString source, int number, bool stored)
{
    TranslationRecord &r = m_records.emplace_back();
    r.id = std::move(id);
    r.source = std::move(source);
    const int row = RecordCount();
    indexId(number, r.id, row);
    // The new row's destination is empty, which the kept keys say already.
    if (SearchIndex *keys = ownSearchKeys()) {
        for (const int col : {ColID, ColSource}) {
            SearchIndex::Field &field = keys->fields[size_t(col)];
            if (field.kept && field.rows() == row - 1) {
                if (col == ColSource && stored)
                    field.appendStored(r.source);
                else if (col == ColID && number >= 0)
                    field.appendNumber(std::uint16_t(number));
                else
                    field.append(col == ColID ? r.id : r.source);
            } else {
                field.kept = false;
            }
        }
    }
    return row;
}

int RecordTable::appendRecord(const QString &id, const QString &source)
{
    return appendRecord(id, source, plainDecimal(id));
}

namespace {

// Code unit for code unit, as == compares, in one call.
bool sameUnits(QStringView a, QStringView b)
{
    return a.size() == b.size()
        && (a.isEmpty() || std::memcmp(a.utf16(), b.utf16(), size_t(a.size()) * sizeof(char16_t)) == 0);
}

} // namespace

AddOutcome RecordTable::AddLanguageString(bool isSource, int id, QStringView text)
{
    if (id == 7000 || id == 7001) {
        if (isSource)
            return {AddOutcome::Dropped, -1};
        return {id == 7000 ? AddOutcome::LanguageId : AddOutcome::LanguageName, -1};
    }
    if (isSource) {
        if (!m_texts)
            m_texts = std::make_shared<TextStore>();
        return {AddOutcome::Appended, appendRecord(idText(id), m_texts->keep(text), id < kNumberedIds ? id : -1, true)};
    }
    const int row = id >= 0 && id < kNumberedIds ? FindRowByNumber(id) : FindRowByID(idText(id));
    if (row < 1)
        return {AddOutcome::Dropped, -1};
    TranslationRecord &r = m_records[size_t(row - 1)];
    r.dest = sameUnits(text, r.source) ? r.source : text.toString();
    r.mark = MarkTranslated;
    keepDestKeys(row);
    return {AddOutcome::Merged, row};
}

AddOutcome RecordTable::AddLanguageString(bool isSource, const QString &id, const QString &text)
{
    if (id == ReservedLangId || id == ReservedLangName) {
        if (isSource)
            return {AddOutcome::Dropped, -1};
        return {id == ReservedLangId ? AddOutcome::LanguageId : AddOutcome::LanguageName, -1};
    }
    if (isSource)
        return {AddOutcome::Appended, appendRecord(id, text)};
    const int row = FindRowByID(id);
    if (row < 1)
        return {AddOutcome::Dropped, -1};
    TranslationRecord &r = m_records[size_t(row - 1)];
    // A translation equal to its source (an untranslated string, a number, a
    // format) shares the source's text rather than hold a second copy.
    r.dest = text == r.source ? r.source : text;
    r.mark = MarkTranslated;
    keepDestKeys(row);
    return {AddOutcome::Merged, row};
}

void RecordTable::KeepSearchKeys()
{
    m_keepSearchKeys = true;
    // Kept from an empty table on: every text that arrives passes by them.
    if (!m_records.empty())
        return;
    if (SearchIndex *keys = ownSearchKeys()) {
        keys->restart();
    } else {
        m_searchCache = std::make_shared<SearchIndex>();
        m_searchCache->restart();
    }
}

SearchIndex *RecordTable::ownSearchKeys()
{
    if (!m_searchCache)
        return nullptr;
    if (m_searchCache.use_count() > 1) {
        m_searchCache.reset();
        return nullptr;
    }
    return m_searchCache.get();
}

void RecordTable::dropSearchField(int col)
{
    if (SearchIndex *keys = ownSearchKeys(); keys && col >= ColID && col <= ColDest) {
        SearchIndex::Field &field = keys->fields[size_t(col)];
        field.restart();
        field.kept = false;
    }
}

void RecordTable::searchTextChanged(int row, int col)
{
    SearchIndex *keys = ownSearchKeys();
    if (!keys || col < ColID || col > ColDest)
        return;
    SearchIndex::Field &field = keys->fields[size_t(col)];
    if (!field.kept)
        return;
    // Edits one at a time are noted, so a search after each costs nothing
    // more; beyond a few the field is made anew once instead.
    constexpr size_t MostChangedRows = 64;
    const auto at = std::lower_bound(field.changed.begin(), field.changed.end(), row);
    if (at != field.changed.end() && *at == row)
        return;
    if (field.changed.size() >= MostChangedRows)
        dropSearchField(col);
    else
        field.changed.insert(at, row);
}

void RecordTable::keepDestKeys(int row)
{
    // Translations arrive in row order when a file is merged onto the file
    // it was made from; any other order lets the field go, to be made anew.
    SearchIndex *keys = ownSearchKeys();
    if (!keys)
        return;
    SearchIndex::Field &field = keys->fields[ColDest];
    if (field.kept && row > field.rows())
        field.appendAt(row, m_records[size_t(row - 1)].dest);
    else
        dropSearchField(ColDest);
}

int RecordTable::plainDecimalId(QStringView id)
{
    return plainDecimal(id);
}
