/*
 * Connects the program's file forms to the session: a static registry lists the language DLL,
 * language text, PO and XLIFF forms, each with its own read, write and scan functions, and lookups
 * pick one by extension or file name. Readers put strings into a RecordTable and LanguageBoxes. A
 * string that turns out to be the language ID or name also fills its box and is announced to every
 * BoxListener made on those same boxes. PO and XLIFF reads either stream units into an empty
 * source table or check the whole document before the table changes.
 */
#include "session/FileForms.h"

#include "langdll/LanguageDllReader.h"
#include "langdll/LanguageDllWriter.h"
#include "interchange/PoFile.h"
#include "interchange/XliffFile.h"
#include "textfile/LanguageTextFile.h"

#include <QFileInfo>

namespace {

// One registered callback and the boxes it listens for; boxes are compared by address only, so a
// listener hears only the object it was made with.
struct Listening
{
    const LanguageBoxes *boxes;
    FileForms::BoxListener::Heard heard;
};

// A function-local static, so the list exists before the first BoxListener registers, whatever
// order statics are built in.
QList<Listening> &listeners()
{
    static QList<Listening> all;
    return all;
}

// The readers of both native forms stream their strings into the session.
StringSink intoSession(bool isSource, RecordTable &table, LanguageBoxes &boxes)
{
    // The lambda holds table and boxes by reference, so the sink must not be used after the read
    // that owns them ends.
    return [isSource, &table, &boxes](const QString &id, const QString &text) {
        FileForms::addLoadedString(isSource, id, text, table, boxes);
    };
}

void announceBox(const LanguageBoxes &boxes, AddOutcome::Kind which, const QString &text)
{
    // Only listeners made on these very boxes hear the text; all others are passed over.
    for (const Listening &l : std::as_const(listeners()))
        if (l.boxes == &boxes)
            l.heard(which, text);
}

FormRead readDll(const QString &fileName, bool isSource, RecordTable &table, LanguageBoxes &boxes)
{
    // The DLL reader fills the table itself and reports box strings through this callback; the
    // false means no partly filled table is reported.
    return {readLanguageDllInto(fileName, isSource, table, boxes,
                                [&boxes](AddOutcome::Kind which, const QString &text) { announceBox(boxes, which, text); }),
            false};
}

FormRead readText(const QString &fileName, bool isSource, RecordTable &table, LanguageBoxes &boxes)
{
    // A destination read replaces every destination text, so the old ones are cleared before the
    // first line arrives.
    if (!isSource)
        table.ClearDestinations();
    // Strings reach the table line by line, so failedPartWay tells the caller whether a failed
    // read left part of the file in it.
    const TextReadResult read = readLanguageText(fileName, intoSession(isSource, table, boxes));
    return {read.result, read.failedPartWay};
}

// PO and XLIFF are read and checked whole before the table is touched, so a
// bad file changes nothing.
FormRead readInterchange(const InterchangeRead &read, bool isSource, RecordTable &table, LanguageBoxes &boxes)
{
    // A failed read returns before any clearing, leaving the table as it was.
    if (!read.result)
        return {read.result, false};
    if (!isSource)
        table.ClearDestinations();
    applyInterchange(read.document, isSource, table, boxes.id, boxes.name);
    return {Result::success(), false};
}

// A source takes only IDs and source texts: a usual file goes straight into
// the empty table, without the whole document in between. Any other file,
// and any error, is read the usual way, whose answer and message stand.
using ReadUnits = bool (*)(const QString &fileName, const std::function<void(InterchangeUnit &&)> &take);
using ReadDocument = InterchangeRead (*)(const QString &fileName);

FormRead readUnitsOrDocument(ReadUnits readUnits, ReadDocument readDocument, const QString &fileName, bool isSource,
                             RecordTable &table, LanguageBoxes &boxes)
{
    // Streaming is tried only for a source read into an empty table; a destination, or a table
    // that already holds records, goes straight to the document read.
    if (isSource && table.RecordCount() == 0) {
        // A numbered text goes into the table's text store, so the unit's
        // own strings are free again for the next unit.
        const bool whole = readUnits(fileName, [&table](InterchangeUnit &&unit) {
            // A non-negative number picks the overload that stores the ID as a number; any other
            // ID is stored as its text.
            if (const int number = RecordTable::plainDecimalId(unit.id); number >= 0)
                table.AddLanguageString(true, number, unit.source);
            else
                table.AddLanguageString(true, unit.id, unit.source);
        });
        // When streaming stops short, the records it added are dropped and the file is read again
        // whole, so the document reader's result and message are what the caller sees.
        if (whole)
            return {Result::success(), false};
        table.clearRecords();
    }
    return readInterchange(readDocument(fileName), isSource, table, boxes);
}

FormRead readXliff(const QString &fileName, bool isSource, RecordTable &table, LanguageBoxes &boxes)
{
    return readUnitsOrDocument(readXliffUnits, readXliffFile, fileName, isSource, table, boxes);
}

FormRead readPo(const QString &fileName, bool isSource, RecordTable &table, LanguageBoxes &boxes)
{
    return readUnitsOrDocument(readPoUnits, readPoFile, fileName, isSource, table, boxes);
}

DestinationRead updateInterchange(const QString &fileName, InterchangeRead read, RecordTable &table,
                                  LanguageBoxes &boxes, const UpdateOptions &options)
{
    DestinationRead out;
    out.read = {read.result, false};
    // On failure only out.read is set: report and carried keep their defaults and the table is not
    // touched.
    if (!read.result)
        return out;
    table.ClearDestinations();
    UpdateResult update = updateFromInterchange(read.document, table, boxes.id, boxes.name, fileName, options);
    out.report = std::move(update.report);
    // The carried units are moved into shared, read-only ownership for a later writeCarrying call.
    out.carried = std::make_shared<const InterchangeDocument>(std::move(update.carried));
    return out;
}

InterchangeWriteOptions writeOptions(const QString &fileName, const QString &sourceFileName, bool templateOnly)
{
    InterchangeWriteOptions options;
    // Only the file name, no directory: the source file when one is given, else the file being
    // written; saving /x/de.po with source /y/app.pot gives app.pot.
    options.originalName = QFileInfo(sourceFileName.isEmpty() ? fileName : sourceFileName).fileName();
    options.templateOnly = templateOnly;
    return options;
}

// A PO or XLIFF write of the table with what the destination file held, unit
// by unit as the writer goes; a template takes nothing of it.
Result saveCarried(const UnitsForm &form, const QString &fileName, const RecordTable &table,
                   const LanguageBoxes &boxes, const InterchangeWriteOptions &options,
                   const InterchangeDocument &carried)
{
    // A template takes nothing of carried and writes the table alone.
    if (options.templateOnly)
        return saveTableUnits(form, fileName, table, boxes.id, boxes.name, options);
    TableUnits walk = unitsFromTable(table, boxes.id, boxes.name, false);
    // If the document around the units cannot be built, its result is returned and nothing is
    // written.
    if (!walk.withoutUnits.result)
        return walk.withoutUnits.result;
    InterchangeDocument &withoutUnits = walk.withoutUnits.document;
    const UnitWalk units = carryingWalk(withoutUnits, std::move(walk.units), carried);
    return saveUnits(form, fileName, withoutUnits, units, options);
}

// The strings a PO or XLIFF file gives: the boxes it names, then one per
// unit, its translation (a template's: its source text), line breaks escaped.
Result scanInterchange(const InterchangeRead &read, bool templateFile, const StringSink &sink)
{
    if (!read.result)
        return read.result;
    const InterchangeDocument &doc = read.document;
    // The language ID and name come first, as strings with IDs 7000 and 7001, and only when the
    // document holds them.
    if (doc.hasLanguageId)
        sink(QStringLiteral("7000"), doc.languageId);
    if (doc.hasLanguageName)
        sink(QStringLiteral("7001"), doc.languageName);
    for (const InterchangeUnit &unit : doc.units)
        sink(unit.id, templateFile ? unit.source : unit.target);
    return Result::success();
}

// Every form the program reads and writes, with what it tells about itself.
// A new form is one entry here, its reader and writer in their own files.
const QList<FileForm> &registry()
{
    // Order matters: forExtension and forFileName return the first form that matches, and the
    // designated initializers must follow FileForm's member order.
    static const QList<FileForm> forms = {
        {
            .name = QStringLiteral("Language DLL"),
            .extensions = {QStringLiteral(".dll")},
            .read = readDll,
            .write = [](const QString &fileName, const RecordTable &table, const LanguageBoxes &boxes,
                        const QString &) { return saveLanguageDll(fileName, table, boxes.id, boxes.name); },
            .scan = readLanguageDll,
            .dialogFilter = QStringLiteral("Language DLL (*.dll)|*.dll"),
            .help = QStringLiteral("language DLL"),
            .stringTableLanguage = DllStringTableLanguage,
        },
        {
            .name = QStringLiteral("Language text file"),
            .extensions = {QStringLiteral(".txt")},
            .read = readText,
            .write = [](const QString &fileName, const RecordTable &table, const LanguageBoxes &boxes,
                        const QString &) { return saveLanguageText(fileName, table, boxes.id, boxes.name); },
            .scan = [](const QString &fileName,
                       const StringSink &sink) { return readLanguageText(fileName, sink).result; },
            .marksWritten = true,
            .dialogFilter = QStringLiteral("Text CSV files (*.txt)|*.txt"),
            .help = QStringLiteral("language text file (UTF-16, one ID, TAB, text, TAB per line)"),
            .openDialogFilter = QStringLiteral("Text files (*.txt)|*.txt"),
        },
        // PO and XLIFF keep the marks themselves (fuzzy, needs review), so a
        // write leaves them as they are.
        {
            .name = QStringLiteral("gettext PO"),
            .extensions = {QStringLiteral(".po"), QStringLiteral(".pot")},
            .read = readPo,
            .write =
                [](const QString &fileName, const RecordTable &table, const LanguageBoxes &boxes,
                   const QString &sourceFileName) {
                    // Whether gettextPo counts the name as a template decides templateOnly, and so
                    // whether the PO write leaves out translations.
                    return savePoFile(
                        fileName, table, boxes.id, boxes.name,
                        writeOptions(fileName, sourceFileName, FileForms::gettextPo().isTemplateName(fileName)));
                },
            .scan =
                [](const QString &fileName, const StringSink &sink) {
                    return scanInterchange(readPoFile(fileName), FileForms::gettextPo().isTemplateName(fileName),
                                           sink);
                },
            .dialogFilter = QStringLiteral("gettext PO (*.po *.pot)|*.po;*.pot"),
            .templateExtension = QStringLiteral(".pot"),
            .help = QStringLiteral("gettext PO; a .pot is a template: source texts, empty translations, "
                                   "no fuzzy flags and no language"),
            .readDestination =
                [](const QString &fileName, RecordTable &table, LanguageBoxes &boxes, const UpdateOptions &options) {
                    // The destination is read whole first; updateInterchange clears destinations
                    // only once that read has succeeded.
                    return updateInterchange(fileName, readPoFile(fileName), table, boxes, options);
                },
            .writeCarrying =
                [](const QString &fileName, const RecordTable &table, const LanguageBoxes &boxes,
                   const QString &sourceFileName, const InterchangeDocument &carried) {
                    return saveCarried(
                        poForm(), fileName, table, boxes,
                        writeOptions(fileName, sourceFileName, FileForms::gettextPo().isTemplateName(fileName)), carried);
                },
        },
        {
            .name = QStringLiteral("XLIFF 1.2"),
            .extensions = {QStringLiteral(".xlf"), QStringLiteral(".xliff")},
            .read = readXliff,
            .write =
                [](const QString &fileName, const RecordTable &table, const LanguageBoxes &boxes,
                   const QString &sourceFileName) {
                    return saveXliffFile(fileName, table, boxes.id, boxes.name,
                                         writeOptions(fileName, sourceFileName, false));
                },
            .scan = [](const QString &fileName,
                       const StringSink &sink) { return scanInterchange(readXliffFile(fileName), false, sink); },
            .dialogFilter = QStringLiteral("XLIFF 1.2 (*.xlf *.xliff)|*.xlf;*.xliff"),
            .help = QStringLiteral("XLIFF 1.2"),
            .readDestination =
                [](const QString &fileName, RecordTable &table, LanguageBoxes &boxes, const UpdateOptions &options) {
                    return updateInterchange(fileName, readXliffFile(fileName), table, boxes, options);
                },
            .writeCarrying =
                [](const QString &fileName, const RecordTable &table, const LanguageBoxes &boxes,
                   const QString &sourceFileName, const InterchangeDocument &carried) {
                    return saveCarried(xliffForm(), fileName, table, boxes,
                                       writeOptions(fileName, sourceFileName, false), carried);
                },
        },
    };
    return forms;
}

} // namespace

namespace FileForms {

AddOutcome addLoadedString(bool isSource, const QString &id, const QString &text, RecordTable &table,
                           LanguageBoxes &boxes)
{
    const AddOutcome outcome = table.AddLanguageString(isSource, id, text);
    // Only the language ID and name outcomes have a box; any other outcome goes back unchanged.
    QString *box = outcome.kind == AddOutcome::LanguageId     ? &boxes.id
                   : outcome.kind == AddOutcome::LanguageName ? &boxes.name
                                                              : nullptr;
    if (!box)
        return outcome;
    *box = text;
    announceBox(boxes, outcome.kind, text);
    return outcome;
}

BoxListener::BoxListener(const LanguageBoxes &boxes, Heard heard) : m_boxes(&boxes)
{
    // The listener stays in the list until its destructor runs.
    listeners().append({&boxes, std::move(heard)});
}

BoxListener::~BoxListener()
{
    // Entries are matched by the boxes' address alone, so every entry made for the same boxes is
    // removed with this one.
    listeners().removeIf([this](const Listening &l) { return l.boxes == m_boxes; });
}

const QList<FileForm> &all()
{
    return registry();
}

const FileForm *forExtension(const QString &ext)
{
    // The whole extension must match, dot included, ignoring case: ".PO" finds the PO form, "po"
    // finds none.
    for (const FileForm &form : registry())
        if (form.extensions.contains(ext, Qt::CaseInsensitive))
            return &form;
    return nullptr;
}

const FileForm &forFileName(const QString &fileName)
{
    // Extensions are tried in registry order as file name endings; a name with no known ending,
    // such as strings.csv, falls back to the language text form.
    for (const FileForm &form : registry())
        for (const QString &ext : form.extensions)
            if (fileName.endsWith(ext, Qt::CaseInsensitive))
                return form;
    return languageText();
}

const FileForm &languageDll()
{
    // Looked up once and cached; the dereference relies on the registry listing .dll.
    static const FileForm &form = *forExtension(QStringLiteral(".dll"));
    return form;
}

const FileForm &languageText()
{
    static const FileForm &form = *forExtension(QStringLiteral(".txt"));
    return form;
}

const FileForm &gettextPo()
{
    static const FileForm &form = *forExtension(QStringLiteral(".po"));
    return form;
}

const FileForm &xliff()
{
    static const FileForm &form = *forExtension(QStringLiteral(".xlf"));
    return form;
}

} // namespace FileForms
