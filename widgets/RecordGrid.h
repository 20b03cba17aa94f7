#pragma once
#include "records/RecordTable.h"
#include <QColor>
#include <QTableView>
#include <optional>

class RecordModel;
class RecordHeaderView;

// The record grid: one row per record below a header row. While the table is
// empty the header row is an ordinary row and the current one; once records
// exist it is a fixed header above them.
class RecordGrid : public QTableView
{
    Q_OBJECT
public:
    static constexpr int RowHeight = 20;
    static constexpr int DefaultColumnWidth = 200;

    explicit RecordGrid(RecordModel *model, QWidget *parent = nullptr);


    // The grid row of the current record; 0 while the table is empty.
    int CurrentRow() const;
    // Selects a record row other than the current one, scrolls it into view
    // and emits cellClick(). The current row, or a row that is no record,
    // changes nothing. Never moves the keyboard focus.
    void SelectRow(int row);
    // Makes a record row current and the top row shown, without cellClick().
    void setCurrentRowSilently(int row);

    // The background a cell of the given grid row gets, by mark and parity;
    // nothing means the background the grid chose for the cell itself.
    static std::optional<QColor> rowBackground(TranslatedMark mark, int gridRow, bool selected);

    // Typing never moves the selection: the grid is no search box.
    void keyboardSearch(const QString &search) override;

signals:
    void cellClick();
    void cellDblClick();
    void keyDown(int qtKey, Qt::KeyboardModifiers mods);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;

private:
    void rememberCurrent();
    void restoreCurrent();
    void updateHeaderState();
    void makeCurrent(int modelRow);

    RecordModel *m_model;
    RecordHeaderView *m_header;
    int m_silent = 0;
    bool m_clickEmitted = false;
    const QEvent *m_keyAnnounced = nullptr;
    int m_rememberedRow = -1;
    int m_rememberedScroll = 0;
};
