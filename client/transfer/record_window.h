#pragma once
// Pieces the record windows share: commands that a toolbar button and a context-menu entry
// run alike (one QAction in both, so they are enabled together), and the grid of a list.

#include <QAction>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <set>
#include <utility>
#include <vector>

class QMenu;
class QPushButton;
class QToolBar;

namespace wardbank {

// A command of the window: caption, hint (tool tip and status tip), shortcut active while the
// focus is inside the window, object name for tests.
QAction* MakeCommand(QWidget* window, const char* objectName, const QString& caption,
                     const QString& hint, const QKeySequence& shortcut,
                     std::function<void()> handler);

// Holds every command of a window while long work lets window messages run (an import and
// its wait window), so that no shortcut or menu entry starts other work in its middle; each
// command is given back as it was.
class CommandHold {
public:
    explicit CommandHold(QWidget* window);
    ~CommandHold();
    CommandHold(const CommandHold&) = delete;
    CommandHold& operator=(const CommandHold&) = delete;

private:
    std::vector<std::pair<QPointer<QAction>, bool>> held_;
};

// A button of a small window; Enter does not press it unless it has the focus.
QPushButton* MakeButton(QWidget* parent, const char* objectName, const QString& caption);

// The drop-down of a sort command: one checkable entry per order, the entry `checked` checked;
// choosing one runs choose with its index.
QMenu* MakeSortMenu(QWidget* window, QAction* sortCommand, const QStringList& captions, int checked,
                    const std::function<void(int)>& choose);

// The same for a list of orders named by caption(order); choosing one runs choose(order).
template <class Sort, std::size_t N, class Caption, class Choose>
void MakeSortMenu(QWidget* window, QAction* sortCommand, const Sort (&sorts)[N], Sort checked,
                  Caption caption, Choose choose) {
    QStringList captions;
    int at = 0;
    for (std::size_t i = 0; i < N; ++i) {
        captions << caption(sorts[i]);
        if (sorts[i] == checked) at = int(i);
    }
    MakeSortMenu(window, sortCommand, captions, at,
                 [&sorts, choose](int i) { choose(sorts[std::size_t(i)]); });
}

// A toolbar of text buttons for the commands.
QToolBar* MakeToolBar(QWidget* window, const std::vector<QAction*>& commands);
// The toolbar's commands that have a menu open it at a click.
void OpenMenusAtOnce(QToolBar* toolbar);

// The record window's layout: its toolbar, the panel of the current record, then the grid.
void StackRecordWindow(QWidget* window, QToolBar* toolbar, QWidget* panel, QTableView* grid);

// Closes a working window the way its frame's close button does: the frame that holds it in
// the main window goes with it (closing only the window would leave an empty frame), and the
// window's own close query still decides. A window without a frame closes itself.
void CloseWithFrame(QWidget* window);

// A read-only grid that selects whole rows, several at a time.
QTableView* MakeRowGrid(QWidget* parent, const char* objectName);

// Selects exactly the given rows of a grid without moving its current row.
void SelectGridRows(QTableView* grid, const std::vector<int>& rows);

// Rows of the grid's selection.
std::vector<int> SelectedGridRows(const QTableView* grid);

// Moves the grid's current row without touching the selection.
void SetGridCurrentRow(QTableView* grid, int row);

// Binds a grid to its window-less logic: the context menu, the current row (then shown()
// redraws what depends on it) and the selection, handed on as the keys of the selected rows.
// While syncing is true the window itself moves the grid and nothing is handed on.
template <class Logic, class KeyOf>
void BindRowGrid(QWidget* window, QTableView* grid, QMenu* const& popup, Logic& logic,
                 const bool& syncing, KeyOf keyOf, std::function<void()> shown) {
    QObject::connect(grid, &QWidget::customContextMenuRequested, window,
                     [grid, &popup](const QPoint& at) {
                         if (popup) popup->popup(grid->viewport()->mapToGlobal(at));
                     });
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, window,
                     [&logic, &syncing, shown](const QModelIndex& current) {
                         if (syncing) return;
                         logic.SetCurrentIndex(current.row());
                         shown();
                     });
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::selectionChanged, window,
                     [grid, &logic, &syncing, keyOf] {
                         if (syncing) return;
                         std::set<int> keys;
                         for (int row : SelectedGridRows(grid))
                             if (row < int(logic.Rows().size()))
                                 keys.insert(keyOf(logic.Rows()[std::size_t(row)]));
                         logic.SetSelection(std::move(keys));
                     });
}

}  // namespace wardbank
