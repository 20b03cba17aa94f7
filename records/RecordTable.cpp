#include "records/RecordTable.h"

RecordTable::RecordTable() = default;

static bool validCol(int col) { return col >= ColID && col <= ColDescription; }

QString RecordTable::CellText(int row, int col) const
{
    if (!validCol(col) || row < 0)
        return {};
    if (row == 0)
        return m_header[col];
    if (row > RecordCount())
        return {};
    const TranslationRecord &r = record(row);
    switch (col) {
    case ColID: return r.id;
    case ColSource: return r.source;
    case ColDest: return r.dest;
    default: return r.description;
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
    TranslationRecord &r = record(row);
    switch (col) {
    case ColID:
        // Rare (no command rewrites IDs); rebuild so the index keeps the first row.
        r.id = text;
        m_firstRowById.clear();
        for (int i = RecordCount(); i >= 1; --i)
            m_firstRowById.insert(record(i).id, i);
        break;
    case ColSource: r.source = text; break;
    case ColDest: r.dest = text; break;
    default: r.description = text; break;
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
    record(row).mark = mark;
}

int RecordTable::FindRowByID(const QString &id) const
{
    auto it = m_firstRowById.constFind(id);
    return it == m_firstRowById.constEnd() ? -1 : it.value();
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
}

void RecordTable::clear()
{
    m_records.clear();
    m_records.shrink_to_fit();
    m_firstRowById.clear();
    m_firstRowById.squeeze();
    for (QString &h : m_header)
        h.clear();
}

void RecordTable::SetHeaderCaptions()
{
    m_header[ColID] = QStringLiteral("ID");
    m_header[ColSource] = QStringLiteral("Source language");
    m_header[ColDest] = QStringLiteral("Dest language");
}

void RecordTable::reserve(int records)
{
    if (records > 0) {
        m_records.reserve(size_t(records));
        m_firstRowById.reserve(records);
    }
}

int RecordTable::appendRecord(const QString &id, const QString &source)
{
    TranslationRecord r;
    r.id = id;
    r.source = source;
    m_records.push_back(std::move(r));
    const int row = RecordCount();
    if (!m_firstRowById.contains(id))
        m_firstRowById.insert(id, row);
    return row;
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
    TranslationRecord &r = record(row);
    r.dest = text;
    r.mark = MarkTranslated;
    return {AddOutcome::Merged, row};
}
