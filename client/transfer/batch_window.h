#pragma once
// TfmApt1, the batch list window: a working window of the main frame. It draws BatchList and
// hands the user's actions to it; the detail rows open in TfmApt2.

#include <QWidget>
#include <memory>

#include "client/transfer/batch_list.h"
#include "client/transfer/header_list_window.h"

class QAction;
class QActionGroup;
class QDateEdit;
class QLineEdit;
class QMenu;
class QTableView;
class QToolBar;

namespace wardbank {

class BatchListModel;
class ReportOutput;
class GridLayoutStore;

class TfmApt1 : public HeaderListWindow<BatchList, TBatchSort> {
    Q_OBJECT
public:
    // amountLimit: the largest amount of one row in won, handed to the detail window.
    TfmApt1(TransferContext context, AmountLimitSource amountLimit,
            GridLayoutStore* layouts = nullptr, QWidget* parent = nullptr);
    ~TfmApt1() override;

    BatchList& Logic() { return logic_; }
    // Reads the batches again and stands on this one (the transfer history's "자료 보기").
    void ShowBatch(int aptId) {
        logic_.Reload();
        logic_.SelectCurrentBatch(aptId);
        Refresh();
    }
    QTableView* Grid() const { return grid_; }
    QMenu* PopupMenu() const { return popup_; }

    // Handlers of the commands (public so tests reach them as a user would).
    void BtnEditClick();
    void BtnDeleteClick();
    void CopyClick(bool failedOnly);
    void BtnDetailClick();
    void BtnSearchClick();
    void BtnResultClick();
    void GroupClick(int groupId);
    void BtnSaveClick();
    void BtnCancelClick();
    // "출 력" (options window, then the report or the file) and "목록 출력".
    void BtnPrintClick();
    void ListPrintClick();

    // Where reports go: preview, printer or PDF; tests may put their own in.
    void SetReportOutput(std::unique_ptr<ReportOutput> output);

    // Opens the detail window of the current batch; tests may replace it.
    std::function<void(int aptId)> openDetail;

protected:
    void Refresh() override;

private:
    void BuildCommands();
    void BuildMenus();
    QWidget* BuildHeaderEditors();
    void ApplyButtons();
    void ShowCurrentHeader();
    void OpenDetailWindow(int aptId);
    ReportOutput& Output();

    BatchListModel* model_;
    QDateEdit* edIcheDate_;
    QLineEdit* edBigo_;
    QMenu* groupMenu_;
    QMenu* copyMenu_;
    QAction *actEdit_, *actInput_, *actDelete_, *actCopyAll_, *actCopyFailed_, *actDetail_,
        *actSearch_, *actResult_, *actPrint_, *actGroup_, *actListPrint_, *actSave_, *actCancel_,
        *actCopy_;
    bool closing_ = false;
    std::unique_ptr<ReportOutput> output_;
};

}  // namespace wardbank
