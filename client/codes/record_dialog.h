#pragma once
// The frame the institution and code windows share: a modal dialog with the six commands
// 입 력, 수 정, 삭 제, 저 장, 취 소 and 닫 기 on a toolbar and in a context menu (one action in
// both), a grid, Enter in an editor to save and Esc to cancel.

#include <QAbstractTableModel>
#include <QDialog>
#include <QStringList>
#include <functional>

#include "client/codes/record_rules.h"

class QAction;
class QLineEdit;
class QMenu;
class QTableView;
class QToolBar;

namespace wardbank {

class GridLayoutStore;

// A read-only grid model over a window's rows: the headers, the row count and each cell's
// text come from the window's logic; Reset() after the logic changed its rows.
class RowsModel : public QAbstractTableModel {
public:
    RowsModel(QStringList headers, std::function<int()> count,
              std::function<QString(int row, int column)> cell, QObject* parent);
    void Reset();
    // Columns whose header and cells are centred.
    void CentreColumn(int column) { centred_ << column; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QStringList headers_;
    std::function<int()> count_;
    std::function<QString(int, int)> cell_;
    QList<int> centred_;
};

class TRecordDialog : public QDialog {
    Q_OBJECT
public:
    QTableView* Grid() const { return grid_; }
    QMenu* PopupMenu() const { return popup_; }

    // Handlers of the commands (public so tests reach them as a user would); a disabled
    // command does nothing.
    void BtnInputClick();
    void BtnEditClick();
    void BtnDeleteClick();
    void BtnSaveClick();
    void BtnCancelClick();
    void BtnCloseClick();

protected:
    // layoutSection: where the grid's column layout is kept ("Code1", "Code2").
    TRecordDialog(GridLayoutStore* layouts, QString layoutSection, QWidget* parent);

    // The commands' work in the window's logic; true when the state changed.
    virtual bool DoInput() = 0;
    virtual bool DoEdit() = 0;
    virtual bool DoDelete() = 0;
    // Hands the editors to the logic and saves.
    virtual bool DoSave() = 0;
    virtual void DoCancel() = 0;
    virtual void DoClose() = 0;
    virtual TRecordButtons Buttons() const = 0;
    // Shows the logic's rows, current row and editors again.
    virtual void ShowRecords() = 0;
    // Focus after a command: the editor the logic names, or the grid in browse state.
    virtual void FocusAfterCommand(bool editing) = 0;
    virtual bool Editing() const = 0;
    virtual QList<QLineEdit*> Editors() const = 0;

    // Builds the toolbar and the layout around the given editor panel; call once the grid has
    // its model. Enter in any of Editors() saves.
    void Assemble(QWidget* editorPanel);
    void Refresh();

    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

    QTableView* grid_;

private:
    void BuildCommands();

    GridLayoutStore* layouts_;
    QString layout_section_;
    QToolBar* toolbar_;
    QMenu* popup_;
    QAction *actInput_, *actEdit_, *actDelete_, *actSave_, *actCancel_, *actClose_;
    bool closing_ = false;
};

}  // namespace wardbank
