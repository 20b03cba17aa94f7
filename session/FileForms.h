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

    // What the form tells about itself; the help of qentra-lang, its
    // completion and manual page, the dialogs and the tests take it from here.
    // The save dialog's filter: "Description (*.ext)|*.ext".
    QString dialogFilter{};
    // An extension among the above that makes a write a template (source
    // texts only, no translations, no language); empty when the form has none.
    QString templateExtension{};
    // One line for qentra-lang --help, after the extensions.
    QString help{};
    // Resource language of the string tables the form writes; 0 for a form
    // without resources.
    quint16 stringTableLanguage = 0;
    // The open dialog's filter, when it words the form otherwise.
    QString openDialogFilter{};

    QString openFilter() const { return openDialogFilter.isEmpty() ? dialogFilter : openDialogFilter; }

    bool isTemplateName(const QString &fileName) const
    {
        return !templateExtension.isEmpty() && fileName.endsWith(templateExtension, Qt::CaseInsensitive);
    }

    // Forms that hold more than texts. readDestination replaces read for a
    // destination; writeCarrying replaces write when the session keeps what
    // a destination file held, so comments, header fields, obsolete entries
    // and notes reach the file written. Null for the other forms.
    using DestinationReader = std::function<DestinationRead(const QString &fileName, RecordTable &table,
                                                            LanguageBoxes &boxes, const UpdateOptions &options)>;
    using CarryingWriter =
        std::function<Result(const QString &fileName, const RecordTable &table, const LanguageBoxes &boxes,
                             const QString &sourceFileName, const InterchangeDocument &carried)>;
    DestinationReader readDestination{};
    CarryingWriter writeCarrying{};
};

namespace FileForms {

// The one place where a loaded string goes: the reserved IDs 7000 and 7001
// fill the language boxes (a destination's only; a source's are dropped),
// every other ID goes into the table. Whoever listens to these boxes hears
// of the change at once, while the rest of the file is still unread.
AddOutcome addLoadedString(bool isSource, const QString &id, const QString &text, RecordTable &table,
                           LanguageBoxes &boxes);

// Who hears of a box change that addLoadedString makes in boxes, for as long
// as this lives. One listener per boxes; the program has one thread.
class BoxListener
{
public:
    using Heard = std::function<void(AddOutcome::Kind which, const QString &text)>;
    BoxListener(const LanguageBoxes &boxes, Heard heard);
    ~BoxListener();
    BoxListener(const BoxListener &) = delete;
    BoxListener &operator=(const BoxListener &) = delete;

private:
    const LanguageBoxes *m_boxes;
};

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
