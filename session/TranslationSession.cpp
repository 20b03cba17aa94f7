#include "session/TranslationSession.h"

#include "records/Navigation.h"
#include "session/SaveRules.h"
#include "textfile/LanguageTextFile.h"

void TranslationSession::Reset()
{
    SourceCount = 0;
    EmptyDestCount = 0;
    LastSavingAvailable = false;
    LastSavingToDLL = false;
    LastSavingForm = nullptr;
    Records.clear();
    Language = {};
}

AddOutcome TranslationSession::AddLanguageString(bool isSource, const QString &id, const QString &text)
{
    const AddOutcome outcome = Records.AddLanguageString(isSource, id, text);
    if (outcome.kind == AddOutcome::LanguageId)
        Language.id = text;
    else if (outcome.kind == AddOutcome::LanguageName)
        Language.name = text;
    return outcome;
}

FormRead TranslationSession::Read(const QString &fileName, const FileForm &form, bool isSource)
{
    FormRead read = form.read(fileName, isSource, Records, Language);
    if (!read.result && read.failedPartWay)
        Reset();
    return read;
}

void TranslationSession::SourceOpened()
{
    SourceCount = RecordCount();
    EmptyDestCount = RecordCount();
}

void TranslationSession::DestinationOpened()
{
    EmptyDestCount = Records.CountEmptyDestinations();
    LastSavingAvailable = false;
}

Result TranslationSession::OpenSource(const QString &fileName, const FileForm &form)
{
    Reset();
    const FormRead read = Read(fileName, form, true);
    if (read.result)
        SourceOpened();
    return read.result;
}

Result TranslationSession::MergeDestination(const QString &fileName, const FileForm &form)
{
    const FormRead read = Read(fileName, form, false);
    if (read.result)
        DestinationOpened();
    return read.result;
}

QList<int> TranslationSession::AutoFill()
{
    return AutoFillSameRecords(Records);
}

Result TranslationSession::CheckLanguageBoxes() const
{
    return checkLanguageBoxes(Language.name, Language.id);
}

TranslationSession::Saved TranslationSession::Write(const QString &fileName, const FileForm &form)
{
    Saved saved{form.write(fileName, Records, Language), {}};
    if (!saved.result)
        return saved;
    if (form.marksWritten)
        saved.markedRows = markWrittenRecords(Records);
    LastSavingFileName = fileName;
    return saved;
}

void TranslationSession::RememberSaving(const FileForm &form)
{
    LastSavingToDLL = &form == &FileForms::languageDll();
    LastSavingForm = &form;
    LastSavingAvailable = true;
}

TranslationSession::Saved TranslationSession::SaveAs(const QString &chosenName, const FileForm &form)
{
    const Result boxes = CheckLanguageBoxes();
    if (!boxes)
        return {boxes, {}};
    Saved saved = Write(ensureExtension(chosenName, form.extensions.value(0)), form);
    if (saved.result)
        RememberSaving(form);
    return saved;
}

TranslationSession::Saved TranslationSession::RepeatLastSaving()
{
    const Result boxes = CheckLanguageBoxes();
    if (!boxes)
        return {boxes, {}};
    if (!LastSavingAvailable || !LastSavingForm)
        return {};
    return Write(LastSavingFileName, *LastSavingForm);
}

QString TranslationSession::SourceStatusText() const
{
    return QStringLiteral("Source strings num: ") + QString::number(SourceCount);
}

QString TranslationSession::EmptyDestStatusText() const
{
    return QStringLiteral("Dest empty strings: ") + QString::number(EmptyDestCount);
}
