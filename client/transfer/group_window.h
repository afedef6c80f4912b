#pragma once
// TfmGroupApt1, the group templates: a working window of the main frame over GroupList; the
// rows of a group open in TfmGroupApt2. And its search window.

#include <QDialog>
#include <QWidget>
#include <functional>

#include "client/transfer/group_list.h"
#include "client/transfer/header_list_window.h"

class QAction;
class QActionGroup;
class QComboBox;
class QLineEdit;
class QMenu;
class QTableView;
class QToolBar;

namespace wardbank {

class GridLayoutStore;
class GroupListModel;

class TfmGroupApt1 : public HeaderListWindow<GroupList, TGroupSort> {
    Q_OBJECT
public:
    // amountLimit: the largest amount of one row in won, handed to the rows window.
    TfmGroupApt1(TransferContext context, AmountLimitSource amountLimit,
                 GridLayoutStore* layouts = nullptr, QWidget* parent = nullptr);
    ~TfmGroupApt1() override;

    GroupList& Logic() { return logic_; }
    QTableView* Grid() const { return grid_; }
    QMenu* PopupMenu() const { return popup_; }

    void BtnInputClick();
    void BtnEditClick();
    void BtnDeleteClick();
    void BtnCopyClick();
    void BtnDetailClick();
    void BtnSearchClick();
    void BtnSaveClick();
    void BtnCancelClick();

    // Opens the rows of a group; tests may replace it.
    std::function<void(int groupId)> openDetail;

protected:
    void Refresh() override;

private:
    void BuildCommands();
    QWidget* BuildHeaderEditors();
    void ApplyButtons();
    void ShowCurrentHeader();
    void TakeEditors();
    void FocusEditor(TGroupEditor editor);

    GroupListModel* model_;
    QLineEdit *edGroupName_, *edGiganID_, *edPass_, *edBigo_;
    QComboBox* cbInstitution_;
    std::vector<TInstitutionEntry> institutions_;
    QAction *actInput_, *actEdit_, *actDelete_, *actCopy_, *actDetail_, *actSearch_, *actSave_,
        *actCancel_;
};

}  // namespace wardbank
