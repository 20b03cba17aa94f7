#pragma once
// Record tables for tests that save or compare them.
#include "records/RecordTable.h"

#include <QList>
#include <QString>
#include <utility>

namespace TestIo {

// One record per (ID, destination text) in order; each source text names its ID.
inline RecordTable tableWithDestinations(const QList<std::pair<QString, QString>> &idDest)
{
    RecordTable t;
    for (const auto &[id, dest] : idDest) {
        const AddOutcome o = t.AddLanguageString(true, id, QStringLiteral("src ") + id);
        t.SetCellText(o.row, ColDest, dest);
    }
    return t;
}

// A table of `count` records with IDs 0, 1, 2, ... (7000 and 7001 are the
// language strings, never records) and destination texts that name `tag`,
// so two tables with different tags give different files of the same shape.
inline RecordTable numberedTable(int count, const QString &tag)
{
    RecordTable table;
    table.reserve(count);
    for (int id = 0; id < count; ++id) {
        const AddOutcome added = table.AddLanguageString(true, QString::number(id), QStringLiteral("source %1").arg(id));
        if (added.kind == AddOutcome::Appended)
            table.record(added.row).dest = QStringLiteral("%1 text %2 with a line\\r\\nbreak").arg(tag).arg(id);
    }
    return table;
}

} // namespace TestIo
