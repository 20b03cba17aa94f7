#pragma once
#include "common/Result.h"
#include "records/RecordTable.h"
#include "session/FileForms.h"

#include <QList>
#include <QObject>
#include <QString>

// The translator's work in memory, and its one owner: the record table, the
// two language boxes, the counts the status bar shows and the last saving
// that Ctrl+S repeats. The window shows a session and calls its operations;
// the command line, the benchmarks and the tests drive the same operations
// without a window.
//
// Whoever shows the work follows the signals: the grid model redraws rows,
// the window's edit boxes take the language texts, and the window's commands
// are disabled again on a reset. Nothing is announced for a change made by
// writing the public fields directly (the command line and the benchmarks).
//
// A failed operation leaves the counts and the last saving as they were.
class TranslationSession : public QObject
{
    Q_OBJECT
public:
    enum class Box { LanguageId, LanguageName };
    // When a language box changed: while a file was being read (the table
    // holds what has been read so far), or when the work was reset.
    enum class BoxMoment { Reading, Reset };

    explicit TranslationSession(QObject *parent = nullptr);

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
    // The form a repeat writes in; null until the first saving.
    const FileForm *LastSavingForm = nullptr;
    // The file last written, with any extension a save command appended.
    QString LastSavingFileName;
    // Resource language of the string tables the last DLL saving wrote; 0
    // until one was written.
    qint32 StringTableLanguage = 0;

    // The form of the last saving was the language DLL.
    bool LastSavingToDLL() const;

    int RecordCount() const { return Records.RecordCount(); }

    // Empties the table and the boxes, zeroes the counts and forgets that a
    // saving may be repeated. The name of the last file written is kept.
    // Announces the reset, then each box that had a text.
    void Reset();

    // The read step of an open, in the form given: a source read fills the
    // (reset) table, a destination read replaces its destination texts. A
    // read that fails part way resets the session. Each box is announced as
    // the reader meets it; the rows once the read is over.
    FormRead Read(const QString &fileName, const FileForm &form, bool isSource);

    // Reset, read and count: a source open in one call.
    Result OpenSource(const QString &fileName, const FileForm &form);
    Result OpenSource(const QString &fileName) { return OpenSource(fileName, FileForms::forFileName(fileName)); }
    // Read and count: a destination merged onto the open source. A saving
    // made before it is not repeated onto the new destination.
    Result MergeDestination(const QString &fileName, const FileForm &form);
    Result MergeDestination(const QString &fileName)
    {
        return MergeDestination(fileName, FileForms::forFileName(fileName));
    }

    // Copies each translation to the untranslated records with the same
    // source text; returns the rows changed.
    QList<int> AutoFill();

    // The editing of one record, and the header captions.
    void SetCellText(int row, int col, const QString &text);
    void SetMark(int row, TranslatedMark mark);
    void SetHeaderCaptions();
    // A box's text as the user typed it; the window's box already shows it,
    // so nothing is announced.
    void SetLanguageBox(Box box, const QString &text);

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
    // A save command after its dialog: the box check, the form's extension
    // ensured, the write, and the saving remembered.
    Saved SaveAs(const QString &chosenName, const FileForm &form);
    // The box check, then the last file written again in its form. Nothing
    // when no saving may be repeated; the remembered saving stays as it is
    // whatever the write gives.
    Saved RepeatLastSaving();

    // The status bar's two panels.
    QString SourceStatusText() const;
    QString EmptyDestStatusText() const;

signals:
    // The table was emptied: no record, no count, nothing to repeat.
    void reset();
    // Cells or marks of the grid rows first..last changed, or records were
    // added up to last; row 0 is the header.
    void rowsChanged(int first, int last);
    void boxChanged(TranslationSession::Box box, const QString &text, TranslationSession::BoxMoment moment);

private:
    void announceBoxes(const LanguageBoxes &before, BoxMoment moment);
    void announceAllRows();
};
