/*
 * Carries out the session's operations on its record table and language boxes, and turns each
 * change into reset, rowsChanged and boxChanged signals. Opening goes through Read, which uses the
 * form's destination reader or its plain reader, hears box changes during the read through a
 * BoxListener, and resets the session after a part-way failure. Saving goes through Write, which
 * SaveAs and RepeatLastSaving wrap with the box check. Only SaveAs records the form for a repeat;
 * MergeDestination and Reset clear the flag that allows one.
 */
#include "session/TranslationSession.h"

#include "records/Navigation.h"
#include "session/SaveRules.h"
#include "textfile/LanguageTextFile.h"

#include <algorithm>

TranslationSession::TranslationSession(QObject *parent) : QObject(parent) {}

bool TranslationSession::LastSavingToDLL() const
{
    // Compares addresses, so LastSavingForm must point at the registry's own entry; SaveAs stores
    // whatever address it is given.
    return LastSavingForm == &FileForms::languageDll();
}

void TranslationSession::Reset()
{
    // A copy taken before clearing, so announceBoxes reports each box that held text; a box that
    // was already empty stays silent.
    const LanguageBoxes before = Language;
    SourceCount = 0;
    EmptyDestCount = 0;
    LastSavingAvailable = false;
    LastSavingForm = nullptr;
    Records.clear();
    Language = {};
    SourceFileName.clear();
    Carried.reset();
    LastMergeReport = {};
    emit reset();
    // Emptied after the records, so a search the boxes start finds nothing.
    announceBoxes(before, BoxMoment::Reset);
    SetHeaderCaptions();
}

FormRead TranslationSession::Read(const QString &fileName, const FileForm &form, bool isSource)
{
    // What the observers were last told of the boxes.
    LanguageBoxes heard = Language;
    FormRead read;
    {
        // The two native forms meet the reserved strings part way through
        // the file: the boxes change there, over the records read so far.
        FileForms::BoxListener listener(Language, [this, &heard](AddOutcome::Kind which, const QString &text) {
            // Each box is announced as the reader meets it, and heard follows along, so the
            // announceBoxes after the read does not repeat it.
            const bool id = which == AddOutcome::LanguageId;
            (id ? heard.id : heard.name) = text;
            emit boxChanged(id ? Box::LanguageId : Box::LanguageName, text, BoxMoment::Reading);
        });
        // The destination reader is used only for a destination on a form that has one; a source
        // always goes through read.
        if (!isSource && form.readDestination) {
            DestinationRead dest = form.readDestination(fileName, Records, Language, Update);
            read = dest.read;
            // The report and the carried document are replaced only on success, so a failed merge
            // keeps those of the previous merge.
            if (read.result) {
                LastMergeReport = std::move(dest.report);
                Carried = std::move(dest.carried);
            }
        } else {
            read = form.read(fileName, isSource, Records, Language);
            if (read.result) {
                // A plain read drops what a PO or XLIFF merge left, so a later carrying write
                // cannot reuse an older document.
                LastMergeReport = {};
                Carried.reset();
            }
        }
    }
    // A form read whole sets the boxes after its records.
    announceBoxes(heard, BoxMoment::Reading);
    // Reset makes its own before-copy and announces again, so after a part-way failure the
    // observers end up with empty boxes.
    if (!read.result && read.failedPartWay) {
        Reset();
        return read;
    }
    if (read.result && isSource)
        SourceFileName = fileName;
    // Rows 1 to RecordCount; an empty table gives rowsChanged(1, 0).
    announceAllRows();
    return read;
}

Result TranslationSession::OpenSource(const QString &fileName, const FileForm &form)
{
    // The table is emptied first, because a source read appends records to an empty table.
    Reset();
    const FormRead read = Read(fileName, form, true);
    if (read.result) {
        // Nothing translated yet.
        SourceCount = RecordCount();
        EmptyDestCount = RecordCount();
    }
    return read.result;
}

Result TranslationSession::MergeDestination(const QString &fileName, const FileForm &form)
{
    const FormRead read = Read(fileName, form, false);
    if (read.result) {
        // Counted from the table after the merge, not taken from the file.
        EmptyDestCount = Records.CountEmptyDestinations();
        // LastSavingForm is kept; only the flag is cleared, so RepeatLastSaving returns without
        // writing until the next SaveAs.
        LastSavingAvailable = false;
    }
    return read.result;
}

QList<int> TranslationSession::AutoFill()
{
    const QList<int> rows = AutoFillSameRecords(Records);
    if (!rows.isEmpty()) {
        // One signal spans the lowest to the highest changed row: rows 3, 9 and 5 give
        // rowsChanged(3, 9), which also covers the unchanged rows in between.
        const auto [lo, hi] = std::minmax_element(rows.begin(), rows.end());
        emit rowsChanged(*lo, *hi);
    }
    return rows;
}

void TranslationSession::SetCellText(int row, int col, const QString &text)
{
    Records.SetCellText(row, col, text);
    emit rowsChanged(row, row);
}

void TranslationSession::SetMark(int row, TranslatedMark mark)
{
    Records.SetMark(row, mark);
    // Row 0 is the header; a mark on it is stored but not announced.
    if (row >= 1)
        emit rowsChanged(row, row);
}

void TranslationSession::SetHeaderCaptions()
{
    Records.SetHeaderCaptions();
    emit rowsChanged(0, 0);
}

void TranslationSession::SetLanguageBox(Box box, const QString &text)
{
    (box == Box::LanguageId ? Language.id : Language.name) = text;
}

Result TranslationSession::CheckLanguageBoxes() const
{
    return checkLanguageBoxes(Language.name, Language.id);
}

TranslationSession::Saved TranslationSession::Write(const QString &fileName, const FileForm &form)
{
    // A form without string tables leaves the language of the last DLL written in place.
    if (form.stringTableLanguage != 0)
        StringTableLanguage = form.stringTableLanguage;
    // The carrying writer runs only when the form has one and a destination document is held;
    // otherwise the plain writer runs and the carried content is not written.
    Saved saved{form.writeCarrying && Carried
                    ? form.writeCarrying(fileName, Records, Language, SourceFileName, *Carried)
                    : form.write(fileName, Records, Language, SourceFileName),
                {}};
    if (!saved.result)
        return saved;
    if (form.marksWritten) {
        saved.markedRows = markWrittenRecords(Records);
        if (!saved.markedRows.isEmpty()) {
            const auto [lo, hi] = std::minmax_element(saved.markedRows.begin(), saved.markedRows.end());
            emit rowsChanged(*lo, *hi);
        }
    }
    // Updated on a repeat as well; the form and the flag are set only by SaveAs.
    LastSavingFileName = fileName;
    return saved;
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
    if (saved.result) {
        LastSavingForm = &form;
        LastSavingAvailable = true;
    }
    return saved;
}

TranslationSession::Saved TranslationSession::RepeatLastSaving()
{
    const Result boxes = CheckLanguageBoxes();
    if (!boxes)
        return {boxes, {}};
    // Returns a default Saved and writes nothing.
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

void TranslationSession::announceBoxes(const LanguageBoxes &before, BoxMoment moment)
{
    // The ID box is announced before the name box.
    if (Language.id != before.id)
        emit boxChanged(Box::LanguageId, Language.id, moment);
    if (Language.name != before.name)
        emit boxChanged(Box::LanguageName, Language.name, moment);
}

void TranslationSession::announceAllRows()
{
    emit rowsChanged(1, RecordCount());
}
