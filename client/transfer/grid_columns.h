#pragma once
// Grids never show an amount cut: the columns of numbers (amounts and counts) are kept at least
// as wide as their widest text and their header whenever rows are loaded, the grid's font
// changes or a remembered layout comes back (RestoreGridLayout refits them). Where a column is
// still too narrow (the user dragged it so), a number loses its LEFT end behind "…", so what
// shows still ends with the last digits and is plainly not the whole value, and a text loses
// its right end. A cut cell shows its whole text as tool tip.
//
// Every grid that shows money (the batch and group windows, the transfer window, the send
// results) goes through here, so the rule is the same everywhere.

#include <QList>
#include <QSet>
#include <QString>
#include <QStyledItemDelegate>

class QTableView;

namespace wardbank {

// How much room the grid's columns may take.
enum class TGridRoom {
    Scrolls,   // as much as they need: the grid scrolls sideways
    FitsView,  // the visible width only (the grid does not scroll): texts give up width first
};

// Draws the cells of a grid: texts that do not fit are cut with "…", numbers on the left.
// KeepNumbersWhole makes one for a grid; the grid owns it.
class GridCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    GridCellDelegate(QTableView* grid, const QList<int>& numberColumns, TGridRoom room);

    // The text the cell draws in option.rect: its whole text, or the cut one.
    QString ShownText(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // Its tool tip: the whole text when the cell shows it cut, else what the model gives.
    QString ToolTip(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // The width the column needs to show its header and every text of it whole.
    int NeededWidth(int column) const;
    // Widens the columns kept whole to what they need; a grid that fits its view gives the
    // other columns what is left of it.
    void FitColumns();
    // Keeps a text column as wide as its texts too.
    void AddWholeColumn(int column);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

protected:
    // The columns are fitted again when the grid's font changes (a window takes the main
    // window's font when it enters it) and, for a grid that fits its view, when it is shown
    // and when the view changes size.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsNumberColumn(int column) const { return number_columns_.contains(column); }
    // The option the cell is drawn with: the model's text, font and alignment, on one line.
    QStyleOptionViewItem CellOption(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const;
    QString FittedText(const QStyleOptionViewItem& option, int column) const;
    void WidenWholeColumns();
    void FitColumnsIntoView();

    QTableView* grid_;
    QSet<int> number_columns_;
    QSet<int> whole_columns_;
    TGridRoom room_;
    // The widths the window gave its columns, which a grid that fits its view starts from.
    QList<int> designed_widths_;
};

// Gives the grid (its model set) the cell delegate and keeps its number columns (model
// columns) wide enough for their texts: now and after every change of the model's rows. With
// FitsView the other columns shrink so that every column stays in view.
void KeepNumbersWhole(QTableView* grid, const QList<int>& numberColumns,
                      TGridRoom room = TGridRoom::Scrolls);

// Keeps a text column of a grid that KeepNumbersWhole set up as wide as its texts too (a name
// the clerk must read whole); dragged narrower, it is cut on the right.
void KeepTextWhole(QTableView* grid, int column);

// Widens the number columns of a grid that KeepNumbersWhole set up to their texts and header
// (a remembered layout may have brought back narrower ones); other grids are left alone.
void FitNumberColumns(QTableView* grid);

// The width a column needs to show every text of it and its header whole.
int NeededColumnWidth(const QTableView* grid, int column);

// What a cell of the grid shows and its tool tip at the column's present width: as the cell
// delegate draws them, or, in a grid without it, as the style cuts the text on its own.
QString ShownCellText(const QTableView* grid, int row, int column);
QString CellToolTip(const QTableView* grid, int row, int column);

}  // namespace wardbank
