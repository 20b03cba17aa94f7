#pragma once
#include "records/RecordTable.h"
#include "common/Result.h"
#include <QByteArray>
#include <QString>
#include <cstdint>

// The resource language of every string table written.
inline constexpr std::uint16_t DllStringTableLanguage = 1;

struct DllImage
{
    Result result;
    QByteArray bytes;
};

// Lays out the whole module in memory: template, resource directory with one
// RT_STRING block per 16 IDs holding destination texts, 7000 = langId and
// 7001 = langName. Fails, touching nothing, on an ID that is not an integer
// ("'%s' is not a valid integer value") or outside 0..65535, or a text that
// does not fit a string-table entry.
DllImage buildLanguageDll(const RecordTable &table, const QString &langId, const QString &langName);

// buildLanguageDll, then writes the file whole (temporary file and rename).
// No records: "There is no data to export." and no file is touched.
// A file that cannot be written: "Cannot create file \"<name>\". <reason>".
Result saveLanguageDll(const QString &fileName, const RecordTable &table, const QString &langId,
                       const QString &langName);
