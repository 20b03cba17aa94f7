#pragma once
#include "records/RecordTable.h"
#include <QAbstractTableModel>

class TranslationSession;

// Shows the record table of a session in the grid. While the table has no
// records the model has one row, grid row 0 with the captions, shown as an
// ordinary row; once records exist, model row i is grid row i + 1 and the
// captions move to the horizontal header, which the grid then shows as its
// fixed header row.
//
// The model follows the session: every change the session announces is
// shown, and the model itself changes nothing.
class RecordModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Roles { MarkRole = Qt::UserRole + 1, GridRowRole };

    explicit RecordModel(TranslationSession &session, QObject *parent = nullptr);

    // True while the captions are shown as the fixed header (records exist).
    bool hasFixedHeader() const { return m_shownFixed; }
    int gridRow(const QModelIndex &index) const;
    int gridRow(int modelRow) const { return m_shownFixed ? modelRow + 1 : 0; }
    // The model row of a grid row, or -1 when the grid row is not shown as a
    // model row (the header once it is fixed, a row past the end).
    int modelRow(int gridRow) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void followRows(int firstGridRow, int lastGridRow);
    void syncStructure();
    void headerChanged();

    const RecordTable &m_table;
    int m_shownRows = 1;
    bool m_shownFixed = false;
};
