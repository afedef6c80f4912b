#include "client/transfer/grid_columns.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QHelpEvent>
#include <QStyle>
#include <QTableView>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace wardbank {

namespace {

const QString kEllipsis = QStringLiteral("…");

GridCellDelegate* CellDelegateOf(const QTableView* grid) {
    return grid ? qobject_cast<GridCellDelegate*>(grid->itemDelegate()) : nullptr;
}

// The cell's option as the view hands it to its delegate when it draws the cell.
QStyleOptionViewItem ViewOption(const QTableView* grid, const QModelIndex& index) {
    QStyleOptionViewItem option;
    option.initFrom(grid);
    option.font = grid->font();
    option.fontMetrics = QFontMetrics(option.font);
    option.locale = grid->locale();
    option.widget = grid;
    option.textElideMode = grid->textElideMode();
    option.rect = grid->visualRect(index);
    return option;
}

// A grid that does not scroll sideways never shows what lies right of its view.
bool ScrollsSideways(const QTableView* grid) {
    return grid->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
}

// The width left for the text of a cell drawn in option.rect; withinView, only what of it
// lies inside the view.
int TextRoom(const QTableView* grid, const QStyleOptionViewItem& option, bool withinView) {
    const QStyle* style = grid->style();
    QRect box = style->subElementRect(QStyle::SE_ItemViewItemText, &option, grid);
    if (withinView) box.setRight(std::min(box.right(), grid->viewport()->width() - 1));
    // The style keeps this much free on either side of the text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    return std::max(0, box.width() - 2 * margin);
}

// The text as it fits into `room`, cut on the side given.
QString Fitted(const QStyleOptionViewItem& option, int room, Qt::TextElideMode side) {
    const QFontMetricsF metrics(option.font);
    if (metrics.horizontalAdvance(option.text) <= room) return option.text;
    const QString cut = metrics.elidedText(option.text, side, room);
    // Even a cell too narrow for any character says that something is not shown.
    return cut.isEmpty() ? kEllipsis : cut;
}

// Fills a cell's option as a grid's own delegate does, for grids that have no GridCellDelegate.
struct PlainDelegate : QStyledItemDelegate {
    using QStyledItemDelegate::initStyleOption;
};

// Takes up to `wanted` pixels from the columns, always from the one with the most width above
// its floor, so that they end up cut alike; returns how much was taken.
int TakeWidth(QList<int>& widths, const QList<int>& floors, const QList<int>& columns, int wanted) {
    int taken = 0;
    while (taken < wanted) {
        int widest = -1;
        for (int c : columns)
            if (widths[c] > floors[c] &&
                (widest < 0 || widths[c] - floors[c] > widths[widest] - floors[widest]))
                widest = c;
        if (widest < 0) break;
        --widths[widest];
        ++taken;
    }
    return taken;
}

void ApplyWidths(QTableView* grid, const QList<int>& widths) {
    QHeaderView* header = grid->horizontalHeader();
    for (int c = 0; c < widths.size(); ++c)
        if (!header->isSectionHidden(c) && header->sectionSize(c) != widths[c])
            header->resizeSection(c, widths[c]);
}

}  // namespace

GridCellDelegate::GridCellDelegate(QTableView* grid, const QList<int>& numberColumns,
                                   TGridRoom room)
    : QStyledItemDelegate(grid),
      grid_(grid),
      number_columns_(numberColumns.begin(), numberColumns.end()),
      whole_columns_(number_columns_),
      room_(room) {
    for (int c = 0; c < grid->horizontalHeader()->count(); ++c)
        designed_widths_ << grid->horizontalHeader()->sectionSize(c);
}

QString GridCellDelegate::FittedText(const QStyleOptionViewItem& option, int column) const {
    return Fitted(option, TextRoom(grid_, option, !ScrollsSideways(grid_)),
                  IsNumberColumn(column) ? Qt::ElideLeft : Qt::ElideRight);
}

QStyleOptionViewItem GridCellDelegate::CellOption(const QStyleOptionViewItem& option,
                                                  const QModelIndex& index) const {
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    // One line, cut as FittedText says: a wrapped amount would lose its last digits below
    // the row.
    cell.features &= ~QStyleOptionViewItem::WrapText;
    cell.textElideMode = IsNumberColumn(index.column()) ? Qt::ElideLeft : Qt::ElideRight;
    return cell;
}

QString GridCellDelegate::ShownText(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    return FittedText(CellOption(option, index), index.column());
}

QString GridCellDelegate::ToolTip(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const QStyleOptionViewItem cell = CellOption(option, index);
    if (FittedText(cell, index.column()) != cell.text) return cell.text;
    return index.data(Qt::ToolTipRole).toString();
}

int GridCellDelegate::NeededWidth(int column) const {
    const QAbstractItemModel* model = grid_->model();
    int widest = grid_->horizontalHeader()->sectionSizeHint(column);
    if (!model || model->rowCount() == 0) return widest;
    // What a cell takes besides its text (the style's margins, the grid line), measured on a
    // cell too narrow for its text: a text that fits gets a box of its own width instead.
    const QModelIndex first = model->index(0, column);
    QStyleOptionViewItem sample = CellOption(ViewOption(grid_, first), first);
    sample.text = QString(64, u'0');
    sample.rect.setWidth(QFontMetrics(sample.font).horizontalAdvance(sample.text) / 2);
    const int chrome = sample.rect.width() - TextRoom(grid_, sample, false);
    const QFontMetricsF plain(grid_->font());
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, column);
        const QString text = displayText(index.data(Qt::DisplayRole), grid_->locale());
        const QVariant own = index.data(Qt::FontRole);
        const double advance = own.isValid()
                                   ? QFontMetricsF(qvariant_cast<QFont>(own).resolve(grid_->font()))
                                         .horizontalAdvance(text)
                                   : plain.horizontalAdvance(text);
        // One pixel spare: the style lays the text out in fractions of a pixel.
        widest = std::max(widest, int(std::ceil(advance)) + 1 + chrome);
    }
    return widest;
}

void GridCellDelegate::FitColumns() {
    if (!grid_->model()) return;
    if (room_ == TGridRoom::FitsView)
        FitColumnsIntoView();
    else
        WidenWholeColumns();
}

void GridCellDelegate::AddWholeColumn(int column) {
    whole_columns_.insert(column);
    FitColumns();
}

// The columns kept whole take what they need; the others keep what they have.
void GridCellDelegate::WidenWholeColumns() {
    const QHeaderView* header = grid_->horizontalHeader();
    QList<int> widths(header->count());
    for (int c = 0; c < widths.size(); ++c) {
        widths[c] = header->sectionSize(c);
        if (whole_columns_.contains(c)) widths[c] = std::max(widths[c], NeededWidth(c));
    }
    ApplyWidths(grid_, widths);
}

// From the widths the window designed: the columns kept whole widen to what they need, and
// when all no longer fit the view, they first give back what they have beyond their texts,
// then the other columns shrink, never below the header's least width.
void GridCellDelegate::FitColumnsIntoView() {
    const QHeaderView* header = grid_->horizontalHeader();
    const int count = header->count();
    QList<int> widths(count), floors(count);
    QList<int> whole, others;
    int total = 0;
    for (int c = 0; c < count; ++c) {
        if (header->isSectionHidden(c)) continue;
        widths[c] = c < designed_widths_.size() ? designed_widths_[c] : header->sectionSize(c);
        if (whole_columns_.contains(c)) {
            floors[c] = NeededWidth(c);
            widths[c] = std::max(widths[c], floors[c]);
            whole << c;
        } else {
            floors[c] = std::min(widths[c], header->minimumSectionSize());
            others << c;
        }
        total += widths[c];
    }
    // A grid not on the screen yet has no view to fit: it is fitted when shown.
    int excess = grid_->isVisible() ? total - grid_->viewport()->width() : 0;
    if (excess > 0) excess -= TakeWidth(widths, floors, whole, excess);
    if (excess > 0) TakeWidth(widths, floors, others, excess);
    ApplyWidths(grid_, widths);
}

void GridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyleOptionViewItem cell = CellOption(option, index);
    cell.text = FittedText(cell, index.column());
    grid_->style()->drawControl(QStyle::CE_ItemViewItem, &cell, painter, grid_);
}

bool GridCellDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                 const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event && view && event->type() == QEvent::ToolTip && index.isValid()) {
        const QString tip = ToolTip(option, index);
        if (!tip.isEmpty()) {
            QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

bool GridCellDelegate::eventFilter(QObject* watched, QEvent* event) {
    // Only the grid and its view are watched here; editors go to the base class.
    if (watched != grid_ && watched != grid_->viewport())
        return QStyledItemDelegate::eventFilter(watched, event);
    const bool fitsView = room_ == TGridRoom::FitsView;
    switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::StyleChange:
            if (watched == grid_) FitColumns();
            break;
        case QEvent::Show:
            if (watched == grid_ && fitsView) FitColumns();
            break;
        case QEvent::Resize:
            if (watched != grid_ && fitsView) FitColumns();
            break;
        default:
            break;
    }
    return false;
}

void KeepNumbersWhole(QTableView* grid, const QList<int>& numberColumns, TGridRoom room) {
    auto* delegate = new GridCellDelegate(grid, numberColumns, room);
    grid->setItemDelegate(delegate);
    grid->installEventFilter(delegate);
    grid->viewport()->installEventFilter(delegate);
    // Asked through the delegate's parent: while the grid is being destroyed its model may
    // still report, and then the grid is no table any more.
    const auto fit = [delegate] {
        if (qobject_cast<QTableView*>(delegate->parent())) delegate->FitColumns();
    };
    if (QAbstractItemModel* model = grid->model()) {
        QObject::connect(model, &QAbstractItemModel::modelReset, delegate, fit);
        QObject::connect(model, &QAbstractItemModel::layoutChanged, delegate, fit);
        QObject::connect(model, &QAbstractItemModel::rowsInserted, delegate, fit);
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, delegate, fit);
        QObject::connect(model, &QAbstractItemModel::dataChanged, delegate, fit);
    }
    delegate->FitColumns();
}

void KeepTextWhole(QTableView* grid, int column) {
    if (GridCellDelegate* delegate = CellDelegateOf(grid)) delegate->AddWholeColumn(column);
}

void FitNumberColumns(QTableView* grid) {
    if (GridCellDelegate* delegate = CellDelegateOf(grid)) delegate->FitColumns();
}

int NeededColumnWidth(const QTableView* grid, int column) {
    if (const GridCellDelegate* delegate = CellDelegateOf(grid))
        return delegate->NeededWidth(column);
    const QAbstractItemView* view = grid;  // the table view hides its size hint
    return std::max(grid->horizontalHeader()->sectionSizeHint(column),
                    view->sizeHintForColumn(column));
}

QString ShownCellText(const QTableView* grid, int row, int column) {
    const QModelIndex index = grid->model()->index(row, column);
    QStyleOptionViewItem option = ViewOption(grid, index);
    if (const GridCellDelegate* delegate = CellDelegateOf(grid))
        return delegate->ShownText(option, index);
    PlainDelegate().initStyleOption(&option, index);
    return Fitted(option, TextRoom(grid, option, !ScrollsSideways(grid)), grid->textElideMode());
}

QString CellToolTip(const QTableView* grid, int row, int column) {
    const QModelIndex index = grid->model()->index(row, column);
    if (const GridCellDelegate* delegate = CellDelegateOf(grid))
        return delegate->ToolTip(ViewOption(grid, index), index);
    return index.data(Qt::ToolTipRole).toString();
}

}  // namespace wardbank
