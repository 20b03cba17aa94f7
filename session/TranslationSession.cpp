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
    SourceFileName.clear();
    Carried.reset();
    LastMergeReport = {};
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
    FormRead read;
    if (!isSource && form.readDestination) {
        DestinationRead dest = form.readDestination(fileName, Records, Language, Update);
        read = dest.read;
        if (read.result) {
            LastMergeReport = std::move(dest.report);
            Carried = std::move(dest.carried);
        }
    } else {
        read = form.read(fileName, isSource, Records, Language);
        if (read.result) {
            LastMergeReport = {};
            Carried.reset();
        }
    }
    if (!read.result && read.failedPartWay)
        Reset();
    else if (read.result && isSource)
        SourceFileName = fileName;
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
    Saved saved{form.writeCarrying && Carried
                    ? form.writeCarrying(fileName, Records, Language, SourceFileName, *Carried)
                    : form.write(fileName, Records, Language, SourceFileName),
                {}};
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
    // A name that already ends in one of the form's extensions (de.xliff,
    // app.pot) keeps it; any other gets the first.
    QString fileName = ensureExtension(chosenName, form.extensions.value(0));
    for (const QString &ext : form.extensions)
        if (ensureExtension(chosenName, ext) == chosenName)
            fileName = chosenName;
    Saved saved = Write(fileName, form);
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
