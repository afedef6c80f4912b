/*
 * Helpers that build the common parts of record windows: commands as QActions, sort drop-downs,
 * toolbars, the row grid and its layout. They also move a grid's selection and current row
 * separately. MakeCommand's actions serve both as toolbar buttons and as menu entries. CommandHold
 * disables a window's actions and restores them when it goes out of scope. CloseWithFrame closes
 * the MDI frame around a window rather than leaving it empty.
 */
#include "client/transfer/record_window.h"

#include <QActionGroup>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace wardbank {

QAction* MakeCommand(QWidget* window, const char* objectName, const QString& caption,
                     const QString& hint, const QKeySequence& shortcut,
                     std::function<void()> handler) {
    auto* action = new QAction(caption, window);
    action->setObjectName(QString::fromLatin1(objectName));
    if (!hint.isEmpty()) {
        action->setToolTip(hint);
        action->setStatusTip(hint);
    }
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        // The shortcut fires only while the focus is inside this window, so two open windows with
        // the same key do not compete. The action must also be added to the window for the
        // shortcut to work there.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        window->addAction(action);
    }
    // A command built with an empty handler can still be triggered; the check makes it do nothing.
    QObject::connect(action, &QAction::triggered, window, [handler = std::move(handler)] {
        if (handler) handler();
    });
    return action;
}

// Each action's current enabled state is saved before it is disabled, so the destructor can
// restore that exact state.
CommandHold::CommandHold(QWidget* window) {
    for (QAction* action : window->findChildren<QAction*>()) {
        held_.emplace_back(action, action->isEnabled());
        action->setEnabled(false);
    }
}

CommandHold::~CommandHold() {
    // The QPointer is null if the action was deleted while held, so the action is skipped instead
    // of dereferenced.
    for (const auto& [action, enabled] : held_)
        if (action) action->setEnabled(enabled);
}

QPushButton* MakeButton(QWidget* parent, const char* objectName, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setAutoDefault(false);
    return button;
}

QMenu* MakeSortMenu(QWidget* window, QAction* sortCommand, const QStringList& captions, int checked,
                    const std::function<void(int)>& choose) {
    auto* menu = new QMenu(window);
    menu->setObjectName(QStringLiteral("SortMenu"));
    // A QActionGroup is exclusive by default, so checking one order unchecks the previous one.
    auto* group = new QActionGroup(menu);
    for (int i = 0; i < captions.size(); ++i) {
        QAction* a = menu->addAction(captions[i]);
        a->setCheckable(true);
        a->setChecked(i == checked);
        group->addAction(a);
        QObject::connect(a, &QAction::triggered, window, [choose, i] { choose(i); });
    }
    sortCommand->setMenu(menu);
    return menu;
}

QToolBar* MakeToolBar(QWidget* window, const std::vector<QAction*>& commands) {
    auto* toolbar = new QToolBar(window);
    toolbar->setObjectName(QStringLiteral("ToolBar1"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QAction* a : commands)
        toolbar->addAction(a);
    return toolbar;
}

void OpenMenusAtOnce(QToolBar* toolbar) {
    for (QAction* a : toolbar->actions())
        if (a->menu())
            if (auto* b = qobject_cast<QToolButton*>(toolbar->widgetForAction(a)))
                b->setPopupMode(QToolButton::InstantPopup);
}

void CloseWithFrame(QWidget* window) {
    // The nearest QMdiSubWindow ancestor is closed, so the window's own close query still runs as
    // part of closing the frame.
    for (QWidget* up = window->parentWidget(); up; up = up->parentWidget()) {
        if (auto* frame = qobject_cast<QMdiSubWindow*>(up)) {
            frame->close();
            return;
        }
    }
    window->close();
}

void StackRecordWindow(QWidget* window, QToolBar* toolbar, QWidget* panel, QTableView* grid) {
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolbar);
    layout->addWidget(panel);
    // The grid takes all extra height; the toolbar and panel keep their natural sizes.
    layout->addWidget(grid, 1);
}

QTableView* MakeRowGrid(QWidget* parent, const char* objectName) {
    auto* grid = new QTableView(parent);
    grid->setObjectName(QString::fromLatin1(objectName));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setAlternatingRowColors(true);
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->verticalHeader()->setVisible(false);
    grid->horizontalHeader()->setSectionsMovable(true);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

void SelectGridRows(QTableView* grid, const std::vector<int>& rows) {
    QItemSelectionModel* model = grid->selectionModel();
    if (!model || !grid->model()) return;
    QItemSelection selection;
    const int lastColumn = grid->model()->columnCount() - 1;
    // Each row is selected from column 0 through the last column, so selectedRows() reports it as
    // a whole row.
    for (int row : rows)
        selection.select(grid->model()->index(row, 0), grid->model()->index(row, lastColumn));
    // ClearAndSelect drops any earlier selection. The current index is not moved.
    model->select(selection, QItemSelectionModel::ClearAndSelect);
}

std::vector<int> SelectedGridRows(const QTableView* grid) {
    std::vector<int> rows;
    if (!grid->selectionModel()) return rows;
    // selectedRows() lists only rows whose every column is selected, which MakeRowGrid's whole-row
    // selection ensures.
    for (const QModelIndex& index : grid->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void SetGridCurrentRow(QTableView* grid, int row) {
    if (!grid->model() || !grid->selectionModel()) return;
    if (row < 0 || row >= grid->model()->rowCount()) return;
    // The current column is kept; with no current index (column -1) it falls back to column 0.
    const QModelIndex index = grid->model()->index(row, std::max(grid->currentIndex().column(), 0));
    // NoUpdate moves the current index without changing the selection.
    grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    grid->scrollTo(index);
}

}  // namespace wardbank
