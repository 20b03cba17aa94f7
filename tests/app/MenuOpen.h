#pragma once
// Window tests build their tables the way a user does: a language file on
// disk, opened by triggering the File menu item, whose dialog the seam
// answers with the file's name. So every test runs the path a real open
// takes, the session's signals and the window's handlers included.
#include "app/unMain.h"
#include "langdll/LanguageDllWriter.h"
#include "tests/support/TestIo.h"
#include "widgets/DialogSeam.h"

#include <QAction>
#include <QDir>
#include <QList>
#include <QString>

#include <utility>

namespace MenuOpen {

using Strings = QList<std::pair<QString, QString>>;

// A language text file holding the strings in their order.
inline QString writeText(const QString &path, const Strings &strings)
{
    QString text;
    for (const auto &[id, s] : strings)
        text += TestIo::textLine(id, s);
    return TestIo::writeFixtureFile(path, TestIo::languageText(text));
}

// A language DLL, built by the program's own writer: the strings (reserved
// IDs excepted) in ID order, and 7000/7001 when given.
inline QString writeDll(const QString &path, const Strings &strings)
{
    RecordTable table;
    QString langId, langName;
    for (const auto &[id, s] : strings) {
        if (id == RecordTable::ReservedLangId)
            langId = s;
        else if (id == RecordTable::ReservedLangName)
            langName = s;
        else
            table.SetCellText(table.AddLanguageString(true, id, s).row, ColDest, s);
    }
    const Result written = saveLanguageDll(path, table, langId, langName);
    return written ? path : QString();
}

// Triggers item as the menu does, the open dialog answering with fileName.
inline void open(QAction *item, const QString &fileName)
{
    DialogSeam::setNextFileName(fileName);
    item->trigger();
}

inline void openSourceText(TfrmMain &w, const QString &path, const Strings &strings)
{
    open(w.pmi_OpenSourceFromText, writeText(path, strings));
}

inline void openDestText(TfrmMain &w, const QString &path, const Strings &strings)
{
    open(w.pmi_OpenDestFromText, writeText(path, strings));
}

inline void openSourceDll(TfrmMain &w, const QString &path, const Strings &strings)
{
    open(w.pmi_OpenSourceFromDLL, writeDll(path, strings));
}

inline void openDestDll(TfrmMain &w, const QString &path, const Strings &strings)
{
    open(w.pmi_OpenDestFromDLL, writeDll(path, strings));
}

} // namespace MenuOpen
