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
    return {readLanguageDllInto(fileName, isSource, table, boxes), false};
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

const QList<FileForm> &registry()
{
    static const QList<FileForm> forms = {
        {QStringLiteral("Language DLL"), {QStringLiteral(".dll")}, readDll,
         [](const QString &fileName, const RecordTable &table, const LanguageBoxes &boxes, const QString &) {
             return saveLanguageDll(fileName, table, boxes.id, boxes.name);
         },
         readLanguageDll, false},
        {QStringLiteral("Language text file"), {QStringLiteral(".txt")}, readText,
         [](const QString &fileName, const RecordTable &table, const LanguageBoxes &boxes, const QString &) {
             return saveLanguageText(fileName, table, boxes.id, boxes.name);
         },
         [](const QString &fileName, const StringSink &sink) { return readLanguageText(fileName, sink).result; },
         true},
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
         false},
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
         false},
    };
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
