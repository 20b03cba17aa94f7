#include "session/FileForms.h"

#include "langdll/LanguageDllReader.h"
#include "langdll/LanguageDllWriter.h"
#include "interchange/PoFile.h"
#include "interchange/XliffFile.h"
#include "textfile/LanguageTextFile.h"

#include <QFileInfo>

namespace {

// The readers of both native forms stream their strings; the reserved ones
// fill the boxes, every other one goes into the table.
StringSink intoSession(bool isSource, RecordTable &table, LanguageBoxes &boxes)
{
    return [isSource, &table, &boxes](const QString &id, const QString &text) {
        switch (table.AddLanguageString(isSource, id, text).kind) {
        case AddOutcome::LanguageId: boxes.id = text; break;
        case AddOutcome::LanguageName: boxes.name = text; break;
        default: break;
        }
    };
}

FormRead readDll(const QString &fileName, bool isSource, RecordTable &table, LanguageBoxes &boxes)
{
    // Emptied before the module is read, so a failed read leaves no stale texts.
    if (!isSource)
        table.ClearDestinations();
    return {readLanguageDll(fileName, intoSession(isSource, table, boxes)), false};
}

FormRead readText(const QString &fileName, bool isSource, RecordTable &table, LanguageBoxes &boxes)
{
    if (!isSource)
        table.ClearDestinations();
    const TextReadResult read = readLanguageText(fileName, intoSession(isSource, table, boxes));
    return {read.result, read.failedPartWay};
}

// PO and XLIFF are read and checked whole before the table is touched, so a
// bad file changes nothing.
FormRead readInterchange(const InterchangeRead &read, bool isSource, RecordTable &table, LanguageBoxes &boxes)
{
    if (!read.result)
        return {read.result, false};
    if (!isSource)
        table.ClearDestinations();
    applyInterchange(read.document, isSource, table, boxes.id, boxes.name);
    return {Result::success(), false};
}

DestinationRead updateInterchange(const QString &fileName, InterchangeRead read, RecordTable &table,
                                  LanguageBoxes &boxes, const UpdateOptions &options)
{
    DestinationRead out;
    out.read = {read.result, false};
    if (!read.result)
        return out;
    table.ClearDestinations();
    UpdateResult update = updateFromInterchange(read.document, table, boxes.id, boxes.name, fileName, options);
    out.report = std::move(update.report);
    out.carried = std::make_shared<const InterchangeDocument>(std::move(update.carried));
    return out;
}

bool isTemplateName(const QString &fileName)
{
    return fileName.endsWith(QStringLiteral(".pot"), Qt::CaseInsensitive);
}

InterchangeWriteOptions writeOptions(const QString &fileName, const QString &sourceFileName)
{
    InterchangeWriteOptions options;
    options.originalName = QFileInfo(sourceFileName.isEmpty() ? fileName : sourceFileName).fileName();
    options.templateOnly = isTemplateName(fileName);
    return options;
}

// The document a PO or XLIFF write makes of the table, with what the
// destination file held; a template takes nothing of it.
InterchangeRead carriedDocument(const RecordTable &table, const LanguageBoxes &boxes,
                                const InterchangeWriteOptions &options, const InterchangeDocument &carried)
{
    InterchangeRead doc = documentFromTable(table, boxes.id, boxes.name, options.templateOnly);
    if (doc.result && !options.templateOnly)
        carryInto(doc.document, carried);
    return doc;
}

// The strings a PO or XLIFF file gives: the boxes it names, then one per
// unit, its translation (a template's: its source text), line breaks escaped.
Result scanInterchange(const InterchangeRead &read, bool templateFile, const StringSink &sink)
{
    if (!read.result)
        return read.result;
    const InterchangeDocument &doc = read.document;
    if (doc.hasLanguageId)
        sink(QStringLiteral("7000"), doc.languageId);
    if (doc.hasLanguageName)
        sink(QStringLiteral("7001"), doc.languageName);
    for (const InterchangeUnit &unit : doc.units)
        sink(unit.id, templateFile ? unit.source : unit.target);
    return Result::success();
}

QList<FileForm> makeRegistry()
{
    QList<FileForm> forms = {
        {QStringLiteral("Language DLL"), {QStringLiteral(".dll")}, readDll,
         [](const QString &fileName, const RecordTable &table, const LanguageBoxes &boxes, const QString &) {
             return saveLanguageDll(fileName, table, boxes.id, boxes.name);
         },
         readLanguageDll, false, {}, {}},
        {QStringLiteral("Language text file"), {QStringLiteral(".txt")}, readText,
         [](const QString &fileName, const RecordTable &table, const LanguageBoxes &boxes, const QString &) {
             return saveLanguageText(fileName, table, boxes.id, boxes.name);
         },
         [](const QString &fileName, const StringSink &sink) { return readLanguageText(fileName, sink).result; },
         true, {}, {}},
        // A .pot name is a template: source texts only, no translations,
        // no fuzzy flags, no boxes. PO and XLIFF keep the marks themselves
        // (fuzzy, needs review), so a write leaves them as they are.
        {QStringLiteral("gettext PO"), {QStringLiteral(".po"), QStringLiteral(".pot")},
         [](const QString &fileName, bool isSource, RecordTable &table, LanguageBoxes &boxes) {
             return readInterchange(readPoFile(fileName), isSource, table, boxes);
         },
         [](const QString &fileName, const RecordTable &table, const LanguageBoxes &boxes,
            const QString &sourceFileName) {
             return savePoFile(fileName, table, boxes.id, boxes.name, writeOptions(fileName, sourceFileName));
         },
         [](const QString &fileName, const StringSink &sink) {
             return scanInterchange(readPoFile(fileName), isTemplateName(fileName), sink);
         },
         false, {}, {}},
        {QStringLiteral("XLIFF 1.2"), {QStringLiteral(".xlf"), QStringLiteral(".xliff")},
         [](const QString &fileName, bool isSource, RecordTable &table, LanguageBoxes &boxes) {
             return readInterchange(readXliffFile(fileName), isSource, table, boxes);
         },
         [](const QString &fileName, const RecordTable &table, const LanguageBoxes &boxes,
            const QString &sourceFileName) {
             return saveXliffFile(fileName, table, boxes.id, boxes.name, writeOptions(fileName, sourceFileName));
         },
         [](const QString &fileName, const StringSink &sink) {
             return scanInterchange(readXliffFile(fileName), false, sink);
         },
         false, {}, {}},
    };
    FileForm &po = forms[2];
    po.readDestination = [](const QString &fileName, RecordTable &table, LanguageBoxes &boxes,
                            const UpdateOptions &options) {
        return updateInterchange(fileName, readPoFile(fileName), table, boxes, options);
    };
    po.writeCarrying = [](const QString &fileName, const RecordTable &table, const LanguageBoxes &boxes,
                          const QString &sourceFileName, const InterchangeDocument &carried) {
        const InterchangeWriteOptions options = writeOptions(fileName, sourceFileName);
        const InterchangeRead doc = carriedDocument(table, boxes, options, carried);
        return doc.result ? savePoFile(fileName, doc.document, options) : doc.result;
    };
    FileForm &xlf = forms[3];
    xlf.readDestination = [](const QString &fileName, RecordTable &table, LanguageBoxes &boxes,
                             const UpdateOptions &options) {
        return updateInterchange(fileName, readXliffFile(fileName), table, boxes, options);
    };
    xlf.writeCarrying = [](const QString &fileName, const RecordTable &table, const LanguageBoxes &boxes,
                           const QString &sourceFileName, const InterchangeDocument &carried) {
        const InterchangeWriteOptions options = writeOptions(fileName, sourceFileName);
        const InterchangeRead doc = carriedDocument(table, boxes, options, carried);
        return doc.result ? saveXliffFile(fileName, doc.document, options) : doc.result;
    };
    return forms;
}

const QList<FileForm> &registry()
{
    static const QList<FileForm> forms = makeRegistry();
    return forms;
}

} // namespace

namespace FileForms {

const QList<FileForm> &all()
{
    return registry();
}

const FileForm *forExtension(const QString &ext)
{
    for (const FileForm &form : registry())
        if (form.extensions.contains(ext, Qt::CaseInsensitive))
            return &form;
    return nullptr;
}

const FileForm &forFileName(const QString &fileName)
{
    for (const FileForm &form : registry())
        for (const QString &ext : form.extensions)
            if (fileName.endsWith(ext, Qt::CaseInsensitive))
                return form;
    return languageText();
}

const FileForm &languageDll()
{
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
