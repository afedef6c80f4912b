#pragma once
// What the two household-row windows (a batch's rows, TfmApt2; a group's rows, TfmGroupApt2)
// do alike: the commands that only hand the user's action to the shared row logic and redraw,
// the import with every other command held, Esc as the cancel command, and closing. Logic is
// BatchDetail or GroupDetail; the windows add their own panel, grid columns and commands.

#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QTableView>
#include <QToolBar>
#include <functional>
#include <optional>
#include <utility>

#include "client/settings/paths.h"
#include "client/transfer/batch_dialogs.h"
#include "client/transfer/file_conversion.h"
#include "client/transfer/grid_layout.h"
#include "client/transfer/household_rows.h"
#include "client/transfer/layout_window.h"
#include "client/transfer/record_window.h"

namespace wardbank {

class GridLayoutStore;

template <class Logic>
class HouseholdRowsWindow : public QDialog {
public:
    void BtnCancelClick() {
        if (!actCancel_->isEnabled()) return;
        logic_.Cancel();
        Refresh();
        grid_->setFocus();
    }
    void BtnDeleteClick() {
        if (!actDelete_->isEnabled()) return;
        setEnabled(false);
        logic_.Delete();
        setEnabled(true);
        Refresh();
    }
    void SelectAllClick() {
        if (!actSelectAll_->isEnabled()) return;
        logic_.SelectAll();
        Refresh();
    }
    void SelectionAmountClick() {
        if (!actEdit_->isEnabled()) return;
        Frozen([this] { logic_.ChangeSelectionAmount(); });
    }
    void BadAccountClick() {
        if (logic_.Editing()) return;
        Frozen([this] { logic_.FindBadAccount(); });
    }
    void BtnSearchClick() {
        if (!actSearch_->isEnabled()) return;
        TfmApt2Search search(
            [this](const TRowSearch& criteria, bool fromStart) {
                const bool found = logic_.Search(criteria, fromStart);
                Refresh();
                return found;
            },
            this);
        search.exec();
    }
    void SortClick(TDetailSort sort) {
        if (!actSort_->isEnabled()) return;
        logic_.SetSort(sort);
        Refresh();
    }
    void BtnCloseClick() {
        if (!actClose_->isEnabled()) return;
        closed_by_button_ = true;
        CloseWithFrame(this);
    }

    // "자료변환" asks the layout window for the layout and the file; tests may replace it.
    std::function<std::optional<TImportRequest>()> chooseImport;
    // Where Temp/Error.txt goes: the program folder.
    QString programFolder;

protected:
    template <class... LogicArguments>
    HouseholdRowsWindow(QWidget* parent, GridLayoutStore* layouts, QString layoutSection,
                        LogicArguments&&... arguments)
        : QDialog(parent),
          logic_(std::forward<LogicArguments>(arguments)...),
          layouts_(layouts),
          layout_section_(std::move(layoutSection)) {}

    // Shows the logic's state: grid, editors, commands.
    virtual void Refresh() = 0;

    // The end of a window's construction, once its grid, commands and panel are there: the
    // import asks the layout window, the grid takes its remembered layout, the rows are shown.
    void FinishSetUp(const TransferContext& context) {
        chooseImport = [this, context]() {
            return TfmCatcApt::Run(context, DefaultChoosers(), this);
        };
        programFolder = ProgramFolder();
        RestoreGridLayout(grid_, layouts_, layout_section_);
        resize(900, 600);
        Refresh();
        grid_->setFocus();
    }

    // The grid is not redrawn while a command walks the rows.
    template <class Action>
    void Frozen(Action action) {
        grid_->setUpdatesEnabled(false);
        action();
        grid_->setUpdatesEnabled(true);
        Refresh();
    }

    void RunImport() {
        const std::optional<TImportRequest> request = chooseImport ? chooseImport() : std::nullopt;
        if (!request) return;
        // No command, no row and no redraw while the file is read: the wait window lets window
        // messages run, and its 취 소 is the one way in.
        {
            const CommandHold hold(this);
            importing_ = true;
            toolbar_->setEnabled(false);
            grid_->setEnabled(false);
            grid_->setUpdatesEnabled(false);
            logic_.Import(*request, programFolder);
            grid_->setUpdatesEnabled(true);
            toolbar_->setEnabled(true);
            importing_ = false;
        }
        Refresh();
        grid_->setFocus();
    }

    void keyPressEvent(QKeyEvent* event) override {
        // Esc is the cancel command, never a way out of the window.
        if (event->key() == Qt::Key_Escape) {
            event->accept();
            return;
        }
        QDialog::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent* event) override {
        if (importing_) {  // the close box in the middle of an import: it finishes first
            event->ignore();
            return;
        }
        KeepGridLayout(grid_, layouts_, layout_section_);
        // The close box during an edit discards the edit and leaves the rows' owner as it was.
        if (logic_.Editing() && !closed_by_button_)
            logic_.Discard();
        else
            logic_.Close();
        closed_by_button_ = false;
        QDialog::closeEvent(event);
    }

    Logic logic_;
    GridLayoutStore* layouts_;
    QString layout_section_;
    QTableView* grid_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QAction *actEdit_ = nullptr, *actDelete_ = nullptr, *actSearch_ = nullptr, *actSort_ = nullptr,
            *actSelectAll_ = nullptr, *actImport_ = nullptr, *actCancel_ = nullptr,
            *actClose_ = nullptr;
    bool importing_ = false;

private:
    bool closed_by_button_ = false;
};

}  // namespace wardbank
