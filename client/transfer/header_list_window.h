#pragma once
// What the two list windows (the batches, TfmApt1; the group templates, TfmGroupApt1) do alike:
// sort, hold and release by a double-click, the commands that change many rows with the window
// held, and closing. Logic is BatchList or GroupList, Sort its orders.

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QTableView>
#include <QToolBar>
#include <QWidget>
#include <functional>
#include <utility>

#include "client/transfer/grid_layout.h"
#include "client/transfer/record_window.h"
#include "client/transfer/transfer_context.h"

namespace wardbank {

class GridLayoutStore;

template <class Logic, class Sort>
class HeaderListWindow : public QWidget {
public:
    void SortClick(Sort sort) {
        if (!actSort_->isEnabled()) return;
        logic_.SetSort(sort);
        Refresh();
    }
    void GridDblClick(int row) {
        logic_.ToggleHold(row);
        Refresh();
    }
    void BtnCloseClick() {
        if (actClose_->isEnabled()) CloseWithFrame(this);
    }

protected:
    template <class... LogicArguments>
    HeaderListWindow(QWidget* parent, TransferContext context, AmountLimitSource amountLimit,
                     GridLayoutStore* layouts, QString layoutSection, LogicArguments&&... arguments)
        : QWidget(parent),
          logic_(std::forward<LogicArguments>(arguments)...),
          ctx_(std::move(context)),
          amount_limit_(std::move(amountLimit)),
          layouts_(layouts),
          layout_section_(std::move(layoutSection)) {}

    // Shows the logic's state: grid, header editors, commands.
    virtual void Refresh() = 0;

    // The window takes no input while a change of many rows runs.
    void RunBusy(const std::function<void()>& work) {
        setEnabled(false);
        work();
        setEnabled(true);
        Refresh();
    }

    void closeEvent(QCloseEvent* event) override {
        if (!logic_.Close()) {
            event->ignore();
            return;
        }
        KeepGridLayout(grid_, layouts_, layout_section_);
        event->accept();
    }

    Logic logic_;
    TransferContext ctx_;
    AmountLimitSource amount_limit_;
    GridLayoutStore* layouts_;
    QString layout_section_;
    QTableView* grid_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QMenu* popup_ = nullptr;
    QAction *actSort_ = nullptr, *actClose_ = nullptr;
    bool syncing_ = false;
};

}  // namespace wardbank
