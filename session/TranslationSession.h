#pragma once
#include "common/Result.h"
#include "records/RecordTable.h"
#include "session/FileForms.h"

#include <QList>
#include <QString>

// The translator's work in memory: the record table, the two language boxes,
// the counts the status bar shows and the last saving that Ctrl+S repeats.
// The window is a view of one session; the command line, the benchmarks and
// the tests drive the same operations without it.
//
// A failed operation leaves the counts and the last saving as they were.
class TranslationSession
{
public:
    RecordTable Records;
    LanguageBoxes Language;

    // The file the source was read from; empty when none is open.
    QString SourceFileName;

    // How a PO or XLIFF destination is merged, and what its last merge did.
    UpdateOptions Update;
    UpdateReport LastMergeReport;
    // What the last PO or XLIFF destination held beyond the texts (comments,
    // header fields, obsolete entries, notes), for a PO or XLIFF write; null
    // after any other open.
    std::shared_ptr<const InterchangeDocument> Carried;

    qint32 SourceCount = 0;
    qint32 EmptyDestCount = 0;

    bool LastSavingAvailable = false;
    bool LastSavingToDLL = false;
    // The form a repeat writes in; null until the first saving.
    const FileForm *LastSavingForm = nullptr;
    // The file last written, with any extension a save command appended.
    QString LastSavingFileName;

    int RecordCount() const { return Records.RecordCount(); }

    // Empties the table and the boxes, zeroes the counts and forgets that a
    // saving may be repeated. The name of the last file written is kept.
    void Reset();

    // One loaded string; the reserved IDs fill the boxes.
    AddOutcome AddLanguageString(bool isSource, const QString &id, const QString &text);

    // The read step of an open, in the form given: a source read fills the
    // (reset) table, a destination read replaces its destination texts. A
    // read that fails part way resets the session.
    FormRead Read(const QString &fileName, const FileForm &form, bool isSource);
    // The counts after a successful source open: nothing translated yet.
    void SourceOpened();
    // After a successful destination open: the empty records recounted, and a
    // saving made before it is not repeated onto the new destination.
    void DestinationOpened();

    // Reset, read and count: a source open in one call.
    Result OpenSource(const QString &fileName, const FileForm &form);
    Result OpenSource(const QString &fileName) { return OpenSource(fileName, FileForms::forFileName(fileName)); }
    // Read and count: a destination merged onto the open source.
    Result MergeDestination(const QString &fileName, const FileForm &form);
    Result MergeDestination(const QString &fileName)
    {
        return MergeDestination(fileName, FileForms::forFileName(fileName));
    }

    // Copies each translation to the untranslated records with the same
    // source text; returns the rows changed.
    QList<int> AutoFill();

    // Both boxes must hold a text before any saving, the name checked first.
    Result CheckLanguageBoxes() const;

    struct Saved
    {
        Result result;
        // Rows whose mark the save changed (a form that marks what it wrote).
        QList<int> markedRows;
    };
    // Writes fileName as given, in the form given; on success the name is
    // remembered as the last file written. The box check is the caller's.
    Saved Write(const QString &fileName, const FileForm &form);
    // After a successful save command: Ctrl+S repeats this form and file.
    void RememberSaving(const FileForm &form);
    // A save command without its dialog: the box check, the form's extension
    // ensured, the write, and the saving remembered.
    Saved SaveAs(const QString &chosenName, const FileForm &form);
    // Writes the last file again in its form. Nothing when no saving may be
    // repeated; the remembered saving stays as it is whatever the write gives.
    Saved RepeatLastSaving();

    // The status bar's two panels.
    QString SourceStatusText() const;
    QString EmptyDestStatusText() const;
};
