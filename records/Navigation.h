#pragma once
#include "records/RecordTable.h"
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

// The choice of the next row for the record actions and the search. Each
// function takes the table and the current grid row and returns the row to
// select, or nothing when the selection must stay as it is (also when the
// chosen row is the current one, because selecting it again changes nothing).

// Go Next Record: the row below, wrapping from the last record to the first.
std::optional<int> NextRecordRow(const RecordTable &table, int currentRow);

// Go Next Empty Record: the first record with an empty destination below the
// current row, else from the top up to and including the current row.
std::optional<int> NextEmptyRow(const RecordTable &table, int currentRow);

// Upper-cases code unit by code unit with the simple Unicode mapping, so the
// result always has the length of the input.
QString UpperCased(QStringView text);

// Whether needle (already upper-cased) occurs in the upper-cased text.
// An empty needle is contained in nothing.
bool ContainsUpperCased(QStringView text, QStringView upperNeedle);

// Whether the needle occurs in the record's ID, source or destination text.
bool RowMatches(const RecordTable &table, int row, QStringView upperNeedle);

// The incremental search. Without findNext the current row is kept while it
// still matches; otherwise the rows below it are searched, then the rows above.
std::optional<int> FindRecordRow(const RecordTable &table, int currentRow,
                                 QStringView upperNeedle, bool findNext);

// Gives every record whose destination is empty the destination of the first
// record with the same source text (exact, case-sensitive) that had one, and
// marks it auto-filled. Returns the rows changed, in ascending order.
QList<int> AutoFillSameRecords(RecordTable &table);
