#pragma once
// TfmGroupApt2, the rows of one group template, shown modally from the group window: typed
// in or imported, checked as a typed row, duplicated, searched and sorted.

#include <QDialog>
#include <functional>
#include <optional>

#include "client/transfer/group_detail.h"

class QAction;
class QActionGroup;
class QComboBox;
class QLineEdit;
class QMenu;
class QTableView;
class QToolBar;

namespace wardbank {

class GridLayoutStore;
class GroupRowsModel;

class TfmGroupApt2 : public QDialog {
    Q_OBJECT
public:
    TfmGroupApt2(TransferContext context, int groupId, qint64 amountLimit,
                 GridLayoutStore* layouts = nullptr, QWidget* parent = nullptr);
    ~TfmGroupApt2() override;

    GroupDetail& Logic() { return logic_; }
    QTableView* Grid() const { return grid_; }
    QMenu* PopupMenu() const { return popup_; }
    QLineEdit* Editor(TRowEditor editor) const;
    QComboBox* BankList() const { return cbBank_; }

    void BtnContinuousClick(bool down);
    void BtnInputClick();
    void BtnEditClick();
    void BtnDeleteClick();
    void BtnCopyClick();
    void BtnImportClick();
    void BtnSearchClick();
    void SortClick(TDetailSort sort);
    void SelectAllClick();
    void BadAccountClick();
    void SelectionAmountClick();
    void BtnSaveClick();
    void BtnCancelClick();
    void BtnCloseClick();

    // "자료변환" asks the layout window for the layout and the file; tests may replace it.
    std::function<std::optional<TImportRequest>()> chooseImport;
    QString programFolder;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildCommands();
    QWidget* BuildEditors();
    void Refresh();
    void ApplyButtons();
    void ShowCurrentRow();
    void TakeEditors();
    void FocusEditor(TRowEditor editor);
    void EnterEditing();

    GroupDetail logic_;
    GridLayoutStore* layouts_;
    GroupRowsModel* model_;
    QTableView* grid_;
    QToolBar* toolbar_;
    QMenu* popup_;
    QMenu* sortMenu_;
    QActionGroup* sortGroup_;
    QLineEdit *edDong_, *edHo_, *edNapbuNo_, *edBigo_, *edBankCode_, *edBankNo_, *edIcheMoney_,
        *edKita_;
    QComboBox* cbBank_;
    QAction *actContinuous_, *actInput_, *actEdit_, *actDelete_, *actCopy_, *actImport_,
        *actSearch_, *actSort_, *actSelectAll_, *actBadAccount_, *actSelectionAmount_, *actSave_,
        *actCancel_, *actClose_;
    bool syncing_ = false;
    bool closed_by_button_ = false;
    bool importing_ = false;
};

}  // namespace wardbank
