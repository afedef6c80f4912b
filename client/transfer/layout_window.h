#pragma once
// TfmCatcApt, the import-layout window "아파트뱅킹 자료변환": the layouts, the layout grid
// against a preview of the chosen file, and the start of a conversion. Shown modally by the
// detail windows of batches and groups, which then run the conversion themselves.

#include <QDialog>
#include <optional>

#include "client/transfer/file_conversion.h"
#include "client/transfer/layout_editor.h"

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QTableWidget;
class QToolBar;

namespace wardbank {

class Choosers;

// The file dialogs of the program when a window is given none.
Choosers& DefaultChoosers();

class TfmCatcApt : public QDialog {
    Q_OBJECT
public:
    TfmCatcApt(TransferContext context, Choosers& choosers, QWidget* parent = nullptr);
    ~TfmCatcApt() override;

    LayoutEditor& Logic() { return logic_; }
    QListWidget* List() const { return list_; }
    QTableWidget* Grid() const { return grid_; }
    QPlainTextEdit* PreviewBox() const { return preview_; }
    QMenu* PopupMenu() const { return popup_; }
    // The layout and file when the window closed to convert.
    std::optional<TImportRequest> Request() const;

    // Runs the window modally; the request when it was closed to convert.
    static std::optional<TImportRequest> Run(TransferContext context, Choosers& choosers,
                                             QWidget* parent);

    void BtnInputClick();
    void BtnEditClick();
    void BtnDeleteClick();
    void BtnFileClick();
    void BtnConvertClick();
    void BtnSaveClick();
    void BtnCancelClick();
    void BtnCloseClick();
    // Ctrl and a mouse release over the preview.
    void PreviewCtrlRelease();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildCommands();
    void Refresh();
    void ApplyButtons();
    void ShowGrid();
    void ShowPiece(int field);
    void CellEdited(int row, int column);
    void MoveAfterEnter();
    bool ChooseFile();

    LayoutEditor logic_;
    Choosers& choosers_;
    QListWidget* list_;
    QLineEdit* edName_;
    QLineEdit* edLen_;
    QTableWidget* grid_;
    QPlainTextEdit* preview_;
    QToolBar* toolbar_;
    QMenu* popup_;
    QAction *actInput_, *actEdit_, *actDelete_, *actFile_, *actConvert_, *actSave_, *actCancel_,
        *actClose_;
    bool syncing_ = false;
};

}  // namespace wardbank
