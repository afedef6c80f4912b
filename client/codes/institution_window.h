#pragma once
// TfmCode1, the institution settings window: the institutions in a grid and their seven
// editors, shown modally from the main window's menus for editing or for viewing.

#include <array>

#include "client/codes/institutions.h"
#include "client/codes/record_dialog.h"

namespace wardbank {

class TfmCode1 : public TRecordDialog {
    Q_OBJECT
public:
    TfmCode1(TransferContext context, bool changeable, const QString& caption,
             GridLayoutStore* layouts = nullptr, QWidget* parent = nullptr);
    ~TfmCode1() override;

    // Shows the window modally and frees it.
    static void Run(TransferContext context, bool changeable, const QString& caption,
                    GridLayoutStore* layouts, QWidget* parent);

    InstitutionSettings& Logic() { return logic_; }
    QLineEdit* Editor(TInstField field) const { return editors_[std::size_t(field)]; }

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
    QList<QLineEdit*> Editors() const override;

private:
    QWidget* BuildEditors();
    void EditorTyped(TInstField field);
    void ShowEditors();

    InstitutionSettings logic_;
    RowsModel* model_;
    std::array<QLineEdit*, kInstFieldCount> editors_{};
    bool syncing_ = false;
};

}  // namespace wardbank
