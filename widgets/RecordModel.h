#pragma once
#include "records/RecordTable.h"
#include <QAbstractTableModel>
#include <QList>

// Shows a RecordTable in the grid. While the table has no records the model
// has one row, grid row 0 with the captions, shown as an ordinary row; once
// records exist, model row i is grid row i + 1 and the captions move to the
// horizontal header, which the grid then shows as its fixed header row.
//
// Every change of the table that the grid must show goes through the
// mutators here, or is announced afterwards with rowsChanged()/allChanged().
class RecordModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Roles { MarkRole = Qt::UserRole + 1, GridRowRole };

    explicit RecordModel(RecordTable &table, QObject *parent = nullptr);

    RecordTable &table() { return m_table; }
    const RecordTable &table() const { return m_table; }

    // True while the captions are shown as the fixed header (records exist).
    bool hasFixedHeader() const { return m_shownFixed; }
    int gridRow(const QModelIndex &index) const;
    int gridRow(int modelRow) const { return m_shownFixed ? modelRow + 1 : 0; }
    // The model row of a grid row, or -1 when the grid row is not shown as a
    // model row (the header once it is fixed, a row past the end).
    int modelRow(int gridRow) const;

    AddOutcome addLanguageString(bool isSource, const QString &id, const QString &text);
    // Shows what the table's owner did with one string it added itself.
    void announce(const AddOutcome &outcome);
    void setCellText(int row, int col, const QString &text);
    void setMark(int row, TranslatedMark mark);
    void clearDestinations();
    void clearRecords();
    void setHeaderCaptions();
    void rowsChanged(const QList<int> &rows);
    void allChanged();

    // Between these the table may be changed freely and views are not told;
    // the end brings them in step at once. Calls may nest.
    void beginBulk();
    void endBulk();
    bool inBulk() const { return m_bulk > 0; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void syncStructure();
    void gridRowsChanged(int firstGridRow, int lastGridRow);
    void headerChanged();

    RecordTable &m_table;
    int m_shownRows = 1;
    bool m_shownFixed = false;
    int m_bulk = 0;
};
