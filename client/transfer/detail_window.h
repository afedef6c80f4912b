#pragma once
// TfmApt2, the household rows of one batch, shown modally from the batch list; and its two
// small windows, the row search and the failed rows.

#include <QDialog>

#include "client/transfer/batch_detail.h"
#include "client/transfer/household_rows_window.h"

class QAction;
class QActionGroup;
class QLabel;
class QLineEdit;
class QMenu;
class QTableView;
class QToolBar;

namespace wardbank {

class Choosers;
class DetailRowsModel;
class GridLayoutStore;

class TfmApt2 : public HouseholdRowsWindow<BatchDetail> {
    Q_OBJECT
public:
    TfmApt2(TransferContext context, int aptId, qint64 amountLimit, TDetailSort sort,
            GridLayoutStore* layouts = nullptr, QWidget* parent = nullptr);
    ~TfmApt2() override;

    BatchDetail& Logic() { return logic_; }
    QTableView* Grid() const { return grid_; }
    QLineEdit* AmountEditor() const { return edAmount_; }
    QMenu* PopupMenu() const { return popup_; }

    // Its own commands; the others are the shared ones of HouseholdRowsWindow.
    void BtnContinuousClick(bool down);
    void BtnEditClick();
    void BtnFailedClick();
    void BtnSaveClick();
    void ImportClick();

protected:
    void Refresh() override;

private:
    void BuildCommands();
    QWidget* BuildPanel();
    void ApplyButtons();
    void ShowCurrentRow();
    void EnterEditor();

    DetailRowsModel* model_;
    QMenu* popup_;
    QLineEdit* edAmount_;
    QLineEdit *edResult_, *edAptName_, *edDanJi_, *edDong_, *edHo_;
    QAction *actContinuous_, *actInput_, *actCopy_, *actFailed_, *actBadAccount_,
        *actSelectionAmount_, *actSave_;
    bool syncing_ = false;
};

// "이체 불능 자료 내역": the rows of the batch that were not transferred.
class TfmFailedRows : public QDialog {
    Q_OBJECT
public:
    TfmFailedRows(const BatchDetail& detail, QWidget* parent = nullptr);

private:
    std::vector<TDetailRow> rows_;
};

}  // namespace wardbank
