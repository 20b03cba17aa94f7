#pragma once
#include "records/RecordTable.h"
#include "common/Result.h"
#include "common/StringSink.h"
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QIODevice;

struct TextReadResult
{
    Result result;
    // The read failed part way: the caller resets the workspace.
    bool failedPartWay = false;
};

// Reads a language text file: 2 leading bytes dropped, UTF-16LE lines ended
// by CR, LF or CR LF, empty lines skipped; each line with a TAB goes to the
// sink as (ID before the first TAB, text after it minus the line's last char).
TextReadResult readLanguageText(const QString &fileName, const StringSink &sink);
// The same from a device already open for reading (a read error part way
// gives failedPartWay).
TextReadResult readLanguageText(QIODevice &device, const StringSink &sink);
void readLanguageTextBytes(QByteArrayView bytes, const StringSink &sink);

// The bytes of a language text file for the table and the two language boxes.
QByteArray buildLanguageText(const RecordTable &table, const QString &langId, const QString &langName);

// Writes the bytes of buildLanguageText to an open device; a short or failed
// write gives "The file cannot be saved".
Result writeLanguageText(QIODevice &device, const RecordTable &table, const QString &langId,
                         const QString &langName);

// Writes the file whole (temporary file and rename). Messages:
// "The file has no name. It cannot be saved. ", "No data to save",
// "The file cannot be created", "The file cannot be saved".
Result saveLanguageText(const QString &fileName, const RecordTable &table, const QString &langId,
                        const QString &langName);

// After a successful save every written record (non-empty destination) is
// marked translated; returns the rows whose mark changed.
QList<int> markWrittenRecords(RecordTable &table);
