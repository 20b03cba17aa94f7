#pragma once
#include "records/RecordTable.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

// A table of `count` records with IDs 0, 1, 2, ... (7000 and 7001 are the
// language strings, never records) and destination texts that name `tag`,
// so two tables with different tags give different files of the same shape.
inline RecordTable makeTable(int count, const QString &tag)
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

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<cannot read>");
    return f.readAll();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QStringList folderEntries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}
