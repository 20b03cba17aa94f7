#pragma once
#include "records/RecordTable.h"
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

// Inputs of the benchmarks, made here from a fixed seed so that every run on
// every machine measures the same bytes. A module of n string IDs holds IDs
// 0..n-1 (the two reserved IDs always carry the language ID and name), texts
// of 5 to 200 UTF-16 code units, some with line breaks (CR LF and lone LF),
// some with non-ASCII letters and a few with a character outside the BMP;
// about one text in ten comes from a small pool of repeated phrases, as real
// interface texts do. The destination translates 90 % of the IDs.
namespace BenchData {

// Typed into the find box; it occurs once, in the source text of the record
// five rows above the last one, and nowhere else.
inline const QString FindNeedle = QStringLiteral("needle#4711");

struct Module
{
    int idCount = 0;
    // Raw texts (real line breaks) by ID; reserved IDs hold the language boxes.
    std::vector<QString> sourceTexts;
    std::vector<QString> destTexts; // empty where the destination has no string

    // A table as a loaded source gives it (destinations empty).
    RecordTable sourceTable() const;
    // The source table with the destination merged (90 % filled, translated).
    RecordTable mergedTable() const;

    QByteArray sourceDll() const;
    QByteArray sourceText() const;
    QByteArray destDll() const;
    QByteArray destText() const;
    // The same module as a resource script (ASCII, other units as \xHHHH).
    QByteArray sourceRc() const;

    // Sum of the UTF-16 sizes of all source texts, in bytes.
    std::uint64_t sourceUtf16Bytes() const;
};

Module generate(int idCount, std::uint64_t seed = 20240917);

inline const QString SourceLangId = QStringLiteral("1033");
inline const QString SourceLangName = QStringLiteral("English");
inline const QString DestLangId = QStringLiteral("1031");
inline const QString DestLangName = QStringLiteral("Deutsch");

} // namespace BenchData
