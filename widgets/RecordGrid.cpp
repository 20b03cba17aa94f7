#include "widgets/RecordGrid.h"
#include "widgets/RecordModel.h"
#include "widgets/CellText.h"
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

QPalette::ColorGroup groupOf(const QStyleOption &opt)
{
    if (!(opt.state & QStyle::State_Enabled))
        return QPalette::Disabled;
    return (opt.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
}

// Paints every cell itself: the row colour by mark and parity, then the text
// on one line, so the colours do not depend on the style.
class RecordDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override
    {
        const bool selected = opt.state & QStyle::State_Selected;
        const int row = index.data(RecordModel::GridRowRole).toInt();
        const auto mark = TranslatedMark(index.data(RecordModel::MarkRole).toInt());
        const QPalette::ColorGroup cg = groupOf(opt);
        const QColor bg = RecordGrid::rowBackground(mark, row, selected)
                              .value_or(opt.palette.color(cg, QPalette::Base));
        p->fillRect(opt.rect, bg);
        const QColor fg = opt.palette.color(cg, selected ? QPalette::HighlightedText : QPalette::Text);
        drawCellText(p, opt.rect, index.data(Qt::DisplayRole).toString(), opt.font, fg);
    }
};

} // namespace

// The fixed header row: drawn like a fixed grid row (fixed-cell colour, text
// at the cell inset, grid lines), one record row high.
class RecordHeaderView : public QHeaderView
{
public:
    explicit RecordHeaderView(QWidget *parent)
        : QHeaderView(Qt::Horizontal, parent)
    {
        setSectionsClickable(false);
        setHighlightSections(false);
        setSectionResizeMode(QHeaderView::Interactive);
        setDefaultSectionSize(RecordGrid::DefaultColumnWidth);
        setStretchLastSection(false);
        setMinimumSectionSize(5);
    }

    QSize sizeHint() const override
    {
        return {QHeaderView::sizeHint().width(), RecordGrid::RowHeight};
    }

protected:
    // The header row is a row of the grid: its double click is the grid's.
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        QHeaderView::mouseDoubleClickEvent(event);
        if (event->button() == Qt::LeftButton)
            if (auto *grid = qobject_cast<RecordGrid *>(parentWidget()))
                emit grid->cellDblClick();
    }

    void paintSection(QPainter *p, const QRect &rect, int logicalIndex) const override
    {
        if (!rect.isValid())
            return;
        QStyleOption opt;
        opt.initFrom(this);
        const QPalette::ColorGroup cg = groupOf(opt);
        // Cell area excludes the grid line on the right and bottom, as in the rows.
        const QRect cell = rect.adjusted(0, 0, -1, -1);
        p->fillRect(cell, opt.palette.color(cg, QPalette::Button));
        drawCellText(p, cell, model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString()
                                      : QString(),
                     font(), opt.palette.color(cg, QPalette::ButtonText));
        const QColor line = QColor::fromRgba(QRgb(
            style()->styleHint(QStyle::SH_Table_GridLineColor, &opt, parentWidget())));
        p->save();
        p->setPen(line);
        p->drawLine(rect.topRight(), rect.bottomRight());
        p->drawLine(rect.bottomLeft(), rect.bottomRight());
        p->restore();
    }
};

RecordGrid::RecordGrid(RecordModel *model, QWidget *parent)
    : QTableView(parent)
    , m_model(model)
    , m_header(new RecordHeaderView(this))
{
    setHorizontalHeader(m_header);
    setModel(model);
    setItemDelegate(new RecordDelegate(this));
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(RowHeight);

    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &RecordGrid::rememberCurrent);
    connect(model, &QAbstractItemModel::modelReset, this, &RecordGrid::restoreCurrent);
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] {
        if (!currentIndex().isValid())
            restoreCurrent();
    });
    updateHeaderState();
    m_rememberedRow = -1;
    restoreCurrent();
}

std::optional<QColor> RecordGrid::rowBackground(TranslatedMark mark, int gridRow, bool selected)
{
    if (mark == MarkTranslated)
        return selected ? QColor(128, 128, 0) : QColor(255, 251, 240);
    if (mark == MarkAutoFilled)
        return selected ? QColor(128, 0, 128) : QColor(255, 0, 255);
    if (gridRow != 0 && gridRow % 2 == 0)
        return selected ? QColor(0, 128, 0) : QColor(192, 220, 192);
    if (selected)
        return QColor(128, 128, 128);
    return std::nullopt;
}

int RecordGrid::CurrentRow() const
{
    if (!m_model->hasFixedHeader())
        return 0;
    const QModelIndex cur = currentIndex();
    return cur.isValid() ? m_model->gridRow(cur) : 0;
}

void RecordGrid::makeCurrent(int modelRow)
{
    const QModelIndex idx = m_model->index(modelRow, qMax(0, currentIndex().column()));
    selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect
                                               | QItemSelectionModel::Rows);
}

void RecordGrid::SelectRow(int row)
{
    if (row == CurrentRow() || !m_model->hasFixedHeader())
        return;
    const int modelRow = m_model->modelRow(row);
    if (modelRow < 0)
        return;
    ++m_silent;
    makeCurrent(modelRow);
    --m_silent;
    scrollTo(m_model->index(modelRow, 0));
    emit cellClick();
}

void RecordGrid::setCurrentRowSilently(int row)
{
    const int modelRow = m_model->modelRow(row);
    if (modelRow < 0)
        return;
    ++m_silent;
    makeCurrent(modelRow);
    --m_silent;
    scrollTo(m_model->index(modelRow, 0), QAbstractItemView::PositionAtTop);
}

void RecordGrid::updateHeaderState()
{
    m_header->setVisible(m_model->hasFixedHeader());
}

void RecordGrid::rememberCurrent()
{
    m_rememberedRow = m_model->hasFixedHeader() ? CurrentRow() : -1;
    m_rememberedScroll = verticalScrollBar()->value();
}

void RecordGrid::restoreCurrent()
{
    updateHeaderState();
    // A reload keeps the current record and the scroll position when the
    // record still exists; the first records appear with record 1 current
    // and on top; an empty table has its caption row current.
    if (!m_model->hasFixedHeader()) {
        ++m_silent;
        makeCurrent(0);
        --m_silent;
    } else if (m_rememberedRow >= 1 && m_model->modelRow(m_rememberedRow) >= 0) {
        ++m_silent;
        makeCurrent(m_model->modelRow(m_rememberedRow));
        --m_silent;
        verticalScrollBar()->setValue(m_rememberedScroll);
    } else {
        setCurrentRowSilently(1);
    }
    m_rememberedRow = -1;
}

void RecordGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (m_silent > 0 || !m_model->hasFixedHeader() || !current.isValid())
        return;
    if (previous.isValid() && previous.row() == current.row())
        return;
    m_clickEmitted = true;
    emit cellClick();
}

QItemSelectionModel::SelectionFlags RecordGrid::selectionCommand(const QModelIndex &index,
                                                                  const QEvent *) const
{
    // The selection is always exactly the current row: no Ctrl+click
    // deselecting, no empty selection.
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}

bool RecordGrid::event(QEvent *event)
{
    // Tab leaves the grid before keyPressEvent would see it, yet it is a key
    // pressed in the grid like any other; announce every key here first.
    if (event->type() != QEvent::KeyPress)
        return QTableView::event(event);
    const auto *key = static_cast<QKeyEvent *>(event);
    emit keyDown(key->key(), key->modifiers());
    m_keyAnnounced = event;
    const bool handled = QTableView::event(event);
    m_keyAnnounced = nullptr;
    return handled;
}

void RecordGrid::keyPressEvent(QKeyEvent *event)
{
    if (event != m_keyAnnounced)
        emit keyDown(event->key(), event->modifiers());
    QTableView::keyPressEvent(event);
}

void RecordGrid::keyboardSearch(const QString &)
{
    // Not a search box: a typed letter only counts as a key press.
}

void RecordGrid::mousePressEvent(QMouseEvent *event)
{
    // Only the left button clicks a row; the others neither select nor
    // reload what the translator was typing.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    m_clickEmitted = false;
    QTableView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || m_clickEmitted || !m_model->hasFixedHeader())
        return;
    const QModelIndex hit = indexAt(event->position().toPoint());
    if (hit.isValid() && hit.row() == currentIndex().row())
        emit cellClick();
}

void RecordGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit cellDblClick();
}
