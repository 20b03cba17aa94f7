/*
 * Exposes the session's record table as a three-column table model. When records exist, the model
 * rows are the records and grid row 0 is the header. An empty table shows a single model row, and
 * that row is grid row 0. Session signals drive syncStructure, which issues resets or row
 * insertions so views stay in step.
 */
#include "widgets/RecordModel.h"
#include "session/TranslationSession.h"

// Shown columns.
static constexpr int VisibleColumns = 3;

RecordModel::RecordModel(TranslationSession &session, QObject *parent)
    : QAbstractTableModel(parent)
    , m_table(session.Records)
{
    m_shownFixed = m_table.RecordCount() > 0;
    m_shownRows = m_shownFixed ? m_table.RecordCount() : 1;
    connect(&session, &TranslationSession::rowsChanged, this, &RecordModel::followRows);
    connect(&session, &TranslationSession::reset, this, [this] {
        syncStructure();
        headerChanged();
    });
}

int RecordModel::gridRow(const QModelIndex &index) const
{
    return index.isValid() ? gridRow(index.row()) : -1;
}

int RecordModel::modelRow(int gridRow) const
{
    // Empty table: only grid row 0 exists, as model row 0.
    if (!m_shownFixed)
        return gridRow == 0 ? 0 : -1;
    // With 5 records, grid rows 1..5 map to model rows 0..4; row 0 and 6 give -1.
    if (gridRow < 1 || gridRow > m_shownRows)
        return -1;
    return gridRow - 1;
}

int RecordModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_shownRows;
}

int RecordModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : VisibleColumns;
}

QVariant RecordModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= VisibleColumns)
        return {};
    const int row = gridRow(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return m_table.CellText(row, index.column());
    case MarkRole:
        return int(m_table.GetMark(row));
    case GridRowRole:
        return row;
    default:
        return {};
    }
}

QVariant RecordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Horizontal header text is grid row 0 of the table.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < VisibleColumns)
        return m_table.CellText(0, section);
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return gridRow(section);
    return {};
}

Qt::ItemFlags RecordModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void RecordModel::syncStructure()
{
    const bool fixed = m_table.RecordCount() > 0;
    const int rows = fixed ? m_table.RecordCount() : 1;
    // Captions switching between row and header need a full reset.
    if (fixed != m_shownFixed) {
        // The captions move between the first model row and the header.
        beginResetModel();
        m_shownFixed = fixed;
        m_shownRows = rows;
        endResetModel();
        return;
    }
    // Rows are added or removed only at the end, matching the shown count to the record count.
    if (rows > m_shownRows) {
        beginInsertRows({}, m_shownRows, rows - 1);
        m_shownRows = rows;
        endInsertRows();
    } else if (rows < m_shownRows) {
        beginRemoveRows({}, rows, m_shownRows - 1);
        m_shownRows = rows;
        endRemoveRows();
    }
}

void RecordModel::followRows(int firstGridRow, int lastGridRow)
{
    // Records are only ever added at the end, all of them in one go by a
    // read, so the rows shown catch up first.
    syncStructure();
    // Grid row 0 is the captions, so a change reaching it refreshes them and the rest starts at
    // row 1.
    if (firstGridRow <= 0) {
        headerChanged();
        firstGridRow = 1;
    }
    if (!m_shownFixed || lastGridRow < firstGridRow)
        return;
    // The range is clamped to the rows actually shown.
    const int first = modelRow(qMin(firstGridRow, m_shownRows));
    const int last = modelRow(qMin(lastGridRow, m_shownRows));
    if (first < 0 || last < 0)
        return;
    emit dataChanged(index(first, 0), index(last, VisibleColumns - 1));
}

void RecordModel::headerChanged()
{
    // Captions are header data when records exist, otherwise they are model row 0.
    if (m_shownFixed)
        emit headerDataChanged(Qt::Horizontal, 0, VisibleColumns - 1);
    else
        emit dataChanged(index(0, 0), index(0, VisibleColumns - 1));
}
