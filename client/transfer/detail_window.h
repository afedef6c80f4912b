#pragma once
// TfmApt2, the household rows of one batch, shown modally from the batch list; and its two
// small windows, the row search and the failed rows.

#include <QDialog>

#include "client/transfer/batch_detail.h"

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

class TfmApt2 : public QDialog {
    Q_OBJECT
public:
    TfmApt2(TransferContext context, int aptId, qint64 amountLimit, TDetailSort sort,
            GridLayoutStore* layouts = nullptr, QWidget* parent = nullptr);
    ~TfmApt2() override;

    BatchDetail& Logic() { return logic_; }
    QTableView* Grid() const { return grid_; }
    QLineEdit* AmountEditor() const { return edAmount_; }
    QMenu* PopupMenu() const { return popup_; }

    void BtnContinuousClick(bool down);
    void BtnEditClick();
    void BtnDeleteClick();
    void BtnSearchClick();
    void BtnFailedClick();
    void SortClick(TDetailSort sort);
    void SelectAllClick();
    void BadAccountClick();
    void SelectionAmountClick();
    void BtnSaveClick();
    void BtnCancelClick();
    void BtnCloseClick();
    void ImportClick();

    // "자료변환" asks the layout window for the layout and the file; tests may replace it.
    std::function<std::optional<TImportRequest>()> chooseImport;
    // Where Temp/Error.txt goes: the program folder.
    QString programFolder;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildCommands();
    QWidget* BuildPanel();
    void Refresh();
    void ApplyButtons();
    void ShowCurrentRow();
    void GridCurrentChanged(int row);
    void GridSelectionChanged();
    void EnterEditor();

    BatchDetail logic_;
    GridLayoutStore* layouts_;
    DetailRowsModel* model_;
    QTableView* grid_;
    QToolBar* toolbar_;
    QMenu* popup_;
    QMenu* sortMenu_;
    QActionGroup* sortGroup_;
    QLineEdit* edAmount_;
    QLineEdit *edResult_, *edAptName_, *edDanJi_, *edDong_, *edHo_;
    QAction *actContinuous_, *actEdit_, *actInput_, *actCopy_, *actDelete_, *actSearch_,
        *actFailed_, *actSort_, *actSelectAll_, *actBadAccount_, *actSelectionAmount_,
        *actImport_, *actSave_, *actCancel_, *actClose_;
    bool syncing_ = false;
    bool closed_by_button_ = false;
    bool importing_ = false;
};

// "검색": resident name, registration number and account, each matched in full.
class TfmApt2Search : public QDialog {
    Q_OBJECT
public:
    using Runner = std::function<bool(const TRowSearch&, bool fromStart)>;
    explicit TfmApt2Search(Runner run, QWidget* parent = nullptr);
    TRowSearch Criteria() const;
    void Run(bool fromStart);

private:
    Runner run_;
    QLineEdit *edName_, *edNapbuNo_, *edBankNo_;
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
