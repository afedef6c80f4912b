#pragma once
// TfmCode2, the code window: one code table (bank codes, transfer-flag codes or result
// codes) in a grid with its code and content editors, shown modally from the main window's
// code menus.

#include "client/codes/code_table.h"
#include "client/codes/record_dialog.h"

namespace wardbank {

class TfmCode2 : public TRecordDialog {
    Q_OBJECT
public:
    // kind: the menu entry's tag (0, 16, 21); fromEditMenu: opened from the edit menu.
    TfmCode2(TransferContext context, int kind, bool fromEditMenu, const QString& caption,
             GridLayoutStore* layouts = nullptr, QWidget* parent = nullptr);
    ~TfmCode2() override;

    static void Run(TransferContext context, int kind, bool fromEditMenu, const QString& caption,
                    GridLayoutStore* layouts, QWidget* parent);

    CodeTable& Logic() { return logic_; }
    QLineEdit* CodeEditor() const { return edCode_; }
    QLineEdit* NameEditor() const { return edName_; }

protected:
    bool DoInput() override { return logic_.New(); }
    bool DoEdit() override { return logic_.Edit(); }
    bool DoDelete() override { return logic_.Delete(); }
    bool DoSave() override;
    void DoCancel() override { logic_.Cancel(); }
    void DoClose() override { logic_.Close(); }
    TRecordButtons Buttons() const override { return logic_.Buttons(); }
    void ShowRecords() override;
    void FocusAfterCommand(bool editing) override;
    bool Editing() const override { return logic_.Editing(); }
    QList<QLineEdit*> Editors() const override { return {edCode_, edName_}; }

private:
    QWidget* BuildEditors();
    void EditorTyped(QLineEdit* editor);
    void ShowEditors();

    CodeTable logic_;
    RowsModel* model_;
    QLineEdit* edCode_;
    QLineEdit* edName_;
    bool syncing_ = false;
};

}  // namespace wardbank
