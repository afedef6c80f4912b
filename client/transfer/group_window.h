#pragma once
// TfmGroupApt1, the group templates: a working window of the main frame over GroupList; the
// rows of a group open in TfmGroupApt2. And its search window.

#include <QDialog>
#include <QWidget>
#include <functional>

#include "client/transfer/group_list.h"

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

class TfmGroupApt1 : public QWidget {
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
    void SortClick(TGroupSort sort);
    void BtnSaveClick();
    void BtnCancelClick();
    void BtnCloseClick();
    void GridDblClick(int row);

    // Opens the rows of a group; tests may replace it.
    std::function<void(int groupId)> openDetail;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildCommands();
    QWidget* BuildHeaderEditors();
    void Refresh();
    void ApplyButtons();
    void ShowCurrentHeader();
    void TakeEditors();
    void FocusEditor(TGroupEditor editor);
    void RunBusy(const std::function<void()>& work);

    GroupList logic_;
    TransferContext ctx_;
    AmountLimitSource amount_limit_;
    GridLayoutStore* layouts_;
    GroupListModel* model_;
    QTableView* grid_;
    QLineEdit *edGroupName_, *edGiganID_, *edPass_, *edBigo_;
    QComboBox* cbInstitution_;
    std::vector<TInstitutionEntry> institutions_;
    QToolBar* toolbar_;
    QMenu* popup_;
    QAction *actInput_, *actEdit_, *actDelete_, *actCopy_, *actDetail_, *actSearch_, *actSort_,
        *actSave_, *actCancel_, *actClose_;
    bool syncing_ = false;
};

}  // namespace wardbank
