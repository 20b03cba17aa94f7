#pragma once
#include "common/Result.h"
#include "common/StringSink.h"
#include "interchange/InterchangeUpdate.h"
#include "records/RecordTable.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

struct FormRead
{
    Result result;
    // The read failed after part of the file was applied: half a language is
    // worse than none, so the session starts afresh.
    bool failedPartWay = false;
};

// A destination read that says what it did and keeps what the file held
// beyond the table's texts (forms that hold more than texts: PO, XLIFF).
struct DestinationRead
{
    FormRead read;
    UpdateReport report;
    std::shared_ptr<const InterchangeDocument> carried;
};

// One form a language can be kept in. A new form is one more entry in the
// registry (FileForms.cpp); nothing else decides a file's form.
struct FileForm
{
    // Reads fileName into the table and the boxes. A source read appends
    // records to an empty table; a destination read replaces the destination
    // texts (and may set marks) of the records already there. Strings 7000
    // and 7001 go to the boxes.
    using Reader = std::function<FormRead(const QString &fileName, bool isSource, RecordTable &table,
                                          LanguageBoxes &boxes)>;
    // Writes the whole file or leaves the previous one as it was.
    // sourceFileName is the source the table was opened from (empty when not
    // known); a form that names its original in the file uses it.
    using Writer = std::function<Result(const QString &fileName, const RecordTable &table,
                                        const LanguageBoxes &boxes, const QString &sourceFileName)>;

    // Every string of the file in file order, reserved ones included, as the
    // form holds it; what qentra-lang dump prints.
    using Scanner = std::function<Result(const QString &fileName, const StringSink &sink)>;

    QString name;
    // Lower case, with the period; the first is the one a save appends.
    QStringList extensions;
    Reader read;
    Writer write;
    Scanner scan;
    // After a successful write every record with a destination text counts
    // as translated (the file now holds it).
    bool marksWritten = false;

    // Forms that hold more than texts. readDestination replaces read for a
    // destination; writeCarrying replaces write when the session keeps what
    // a destination file held, so comments, header fields, obsolete entries
    // and notes reach the file written. Null for the other forms.
    using DestinationReader = std::function<DestinationRead(const QString &fileName, RecordTable &table,
                                                            LanguageBoxes &boxes, const UpdateOptions &options)>;
    using CarryingWriter =
        std::function<Result(const QString &fileName, const RecordTable &table, const LanguageBoxes &boxes,
                             const QString &sourceFileName, const InterchangeDocument &carried)>;
    DestinationReader readDestination;
    CarryingWriter writeCarrying;
};

namespace FileForms {

// Every form, in registry order.
const QList<FileForm> &all();
// The form whose extension ends fileName, compared without regard to case;
// a name without a registered extension is a language text file.
const FileForm &forFileName(const QString &fileName);
// The form for ext (".dll", ".txt", ...), or null.
const FileForm *forExtension(const QString &ext);

const FileForm &languageDll();
const FileForm &languageText();
const FileForm &gettextPo();
const FileForm &xliff();

} // namespace FileForms
