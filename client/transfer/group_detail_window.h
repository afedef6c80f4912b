#pragma once
// TfmGroupApt2, the rows of one group template, shown modally from the group window: typed
// in or imported, checked as a typed row, duplicated, searched and sorted.

#include <QDialog>
#include <functional>
#include <optional>

#include "client/transfer/group_detail.h"
#include "client/transfer/household_rows_window.h"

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

class TfmGroupApt2 : public HouseholdRowsWindow<GroupDetail> {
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

    // Its own commands; the others are the shared ones of HouseholdRowsWindow.
    void BtnContinuousClick(bool down);
    void BtnInputClick();
    void BtnEditClick();
    void BtnCopyClick();
    void BtnImportClick();
    void BtnSaveClick();

protected:
    void Refresh() override;

private:
    void BuildCommands();
    QWidget* BuildEditors();
    void ApplyButtons();
    void ShowCurrentRow();
    void TakeEditors();
    void FocusEditor(TRowEditor editor);
    void EnterEditing();

    GroupRowsModel* model_;
    QMenu* popup_;
    QLineEdit *edDong_, *edHo_, *edNapbuNo_, *edBigo_, *edBankCode_, *edBankNo_, *edIcheMoney_,
        *edKita_;
    QComboBox* cbBank_;
    QAction *actContinuous_, *actInput_, *actCopy_, *actBadAccount_, *actSelectionAmount_,
        *actSave_;
    bool syncing_ = false;
};

}  // namespace wardbank
