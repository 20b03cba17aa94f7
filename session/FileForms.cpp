#include "session/FileForms.h"

#include "langdll/LanguageDllReader.h"
#include "langdll/LanguageDllWriter.h"
#include "textfile/LanguageTextFile.h"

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

const QList<FileForm> &registry()
{
    static const QList<FileForm> forms = {
        {QStringLiteral("Language DLL"), {QStringLiteral(".dll")}, readDll,
         [](const QString &fileName, const RecordTable &table, const LanguageBoxes &boxes) {
             return saveLanguageDll(fileName, table, boxes.id, boxes.name);
         },
         readLanguageDll, false},
        {QStringLiteral("Language text file"), {QStringLiteral(".txt")}, readText,
         [](const QString &fileName, const RecordTable &table, const LanguageBoxes &boxes) {
             return saveLanguageText(fileName, table, boxes.id, boxes.name);
         },
         [](const QString &fileName, const StringSink &sink) { return readLanguageText(fileName, sink).result; },
         true},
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

} // namespace FileForms
