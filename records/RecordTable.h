#pragma once
#include <QHash>
#include <QString>
#include <QStringView>
#include "common/Prefetch.h"
#include "records/TextStore.h"
#include <memory>
#include <cstdint>
#include <vector>

enum TranslatedMark : std::uint8_t {
    MarkNone = 0,
    MarkTranslated = 1,
    MarkAutoFilled = 2,
};

constexpr int ColID = 0;
constexpr int ColSource = 1;
constexpr int ColDest = 2;
constexpr int ColDescription = 3; // reserved slot: nothing fills it, the grid never shows it

struct SearchIndex; // SearchIndex.h: what the search keeps between keystrokes

// The description slot (column ColDescription) is kept beside the records,
// not in them: nothing fills it, so it takes no room in every record.
struct TranslationRecord
{
    QString id;
    QString source;
    QString dest;
    TranslatedMark mark = MarkNone;
};

// Strings 7000 and 7001 of a language: its ID and its name, free texts kept
// beside the table (in the two language boxes), never as records.
struct LanguageBoxes
{
    QString id;
    QString name;
};

// What AddLanguageString did with one loaded string; the reserved IDs are
// reported back so the owner of the language boxes can fill them.
struct AddOutcome
{
    enum Kind { Dropped, Appended, Merged, LanguageId, LanguageName };
    Kind kind = Dropped;
    int row = -1; // grid row touched for Appended/Merged
};

// The ordered list of records as the grid shows it: row 0 is the header row,
// rows 1..RecordCount() are records in load order.
class RecordTable
{
public:
    static inline const QString ReservedLangId = QStringLiteral("7000");
    static inline const QString ReservedLangName = QStringLiteral("7001");

    RecordTable();

    int RecordCount() const { return int(m_records.size()); }
    int rowCount() const { return RecordCount() + 1; }

    // Row 0 reads the header captions; a row past the last record reads empty.
    QString CellText(int row, int col) const;
    void SetCellText(int row, int col, const QString &text);
    TranslatedMark GetMark(int row) const;
    void SetMark(int row, TranslatedMark mark);

    // First record whose ID equals id code unit for code unit, or -1.
    // Kept as an index in step with appends, so merging n strings costs O(n).
    int FindRowByID(const QString &id) const;
    // The same for the ID whose text is the plain decimal form of number
    // (0..65535): no text to compare.
    int FindRowByNumber(int number) const;
    int CountEmptyDestinations() const;
    void ClearDestinations();

    // Removes every record and empties the header row's cells.
    void clear();
    // Removes every record; the header row stays.
    void clearRecords();
    void SetHeaderCaptions();

    AddOutcome AddLanguageString(bool isSource, const QString &id, const QString &text);
    // The same for a reader that knows the ID as a number (its decimal text,
    // made once per program for 0..65535, is what a record holds) and hands
    // the text as a view: a source text goes into the table's text store, a
    // merged text equal to the record's source shares it, so a module costs
    // no allocation per string. Such texts refer to the store: a copy that
    // must outlive the table (or its next clear) is made a string of its own
    // first (TextStore.h).
    AddOutcome AddLanguageString(bool isSource, int id, QStringView text);

    // The decimal text of a number, shared for 0..65535.
    static QString idText(int id);
    // The number an ID text is the plain decimal form of (no sign, blank or
    // leading zero; 0..65535), or -1: the IDs the numbered overload takes.
    static int plainDecimalId(QStringView id);

    // Direct access for the formats and rules that walk the whole table.
    const TranslationRecord &record(int row) const { return m_records[size_t(row - 1)]; }
    // Writable access may change any text, so it drops what the search keeps.
    TranslationRecord &record(int row)
    {
        dropSearchCache();
        return m_records[size_t(row - 1)];
    }
    void reserve(int records);
    // Room for what a file about to be read brings: records (a source only)
    // and, where the search's keys are kept, keys for texts of at most
    // `units` code units in the column read (source or destination).
    void reserve(int records, int col, qsizetype units);

    // The search's keys of the texts (SearchIndex.h), made by the first
    // search after a change. A table that keeps them (the window's, searched
    // as the user types) has them made as its records are read, while each
    // text is at hand, so its first search finds them ready.
    std::shared_ptr<SearchIndex> &searchCache() const { return m_searchCache; }
    void KeepSearchKeys();
    bool KeepsSearchKeys() const { return m_keepSearchKeys; }

private:
    // std::allocator, except that a record destroyed (emptying a table does
    // that front to back) asks for the records a page further on: a
    // 65,536-string table's records are 5 MB.
    template <class T>
    struct RecordAllocator : std::allocator<T>
    {
        template <class U>
        struct rebind
        {
            using other = RecordAllocator<U>;
        };
        RecordAllocator() = default;
        template <class U>
        RecordAllocator(const RecordAllocator<U> &) noexcept
        {
        }
        template <class U>
        void destroy(U *p)
        {
            prefetchPageAhead(p);
            p->~U();
        }
    };

    int appendRecord(const QString &id, const QString &source);
    // number: what the ID is the plain decimal form of, or -1; stored: the
    // source lies in the table's text store.
    // Taken by value: a reader's texts are made for the record and move in.
    int appendRecord(QString id, QString source, int number, bool stored = false);
    void indexId(const QString &id, int row);
    void indexId(int number, const QString &id, int row);
    void rebuildIndex();
    void dropSearchCache()
    {
        if (m_searchCache)
            m_searchCache.reset();
    }
    // The keys to bring up to date, or null: none kept, or shared with a
    // copy of the table (which keeps them as they are).
    SearchIndex *ownSearchKeys();
    // The field of column col no longer holds the texts' keys.
    void dropSearchField(int col);
    // Row's text in column col is about to change by an edit.
    void searchTextChanged(int row, int col);
    // Row's destination was just set by a reader.
    void keepDestKeys(int row);

    std::vector<TranslationRecord, RecordAllocator<TranslationRecord>> m_records;
    // The description of row r at r - 1, as far as the last row given one.
    std::vector<QString> m_descriptions;
    // IDs in their plain decimal form 0..65535 (every ID a language DLL can
    // hold) are looked up by value: direct indexing costs a fraction of hashing
    // a string per merged line. Any other ID text goes through the hash.
    std::vector<int> m_firstRowByNumber;
    QHash<QString, int> m_firstRowByOtherId;
    QString m_header[4];
    // The source texts of records read in bulk (see TextStore.h); shared
    // with the copies of this table, dropped by clear().
    std::shared_ptr<TextStore> m_texts;
    // Shared by the copies of a table until one of them changes a text.
    mutable std::shared_ptr<SearchIndex> m_searchCache;
    bool m_keepSearchKeys = false;
};
