/*
 * Declares the dialog that edits the header entries through its HeaderInfoEditor member, with
 * accept overridden so that OK saves the rows before closing. The accessors hand out the dialog's
 * child widgets, which the dialog keeps owning, so outside code can read or drive them.
 */
#pragma once
// The header-information editor ("헤더생성정보 설정"), bound to HeaderInfoEditor.

#include <QDialog>

#include "keelbox/frame/settings.h"
#include "keelbox/frame/view.h"
#include "keelbox/setup/header_info.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace keelbox {

class HeaderInfoWindow : public QDialog {
public:
    HeaderInfoWindow(Settings& settings, View& view, QWidget* parent = nullptr);

    QLineEdit* FileNameField() const { return fileName_; }
    QRadioButton* TextChoice() const { return text_; }
    QRadioButton* BinaryChoice() const { return binary_; }
    QLineEdit* DocNameField() const { return docName_; }
    QLineEdit* ReceiversField() const { return receivers_; }
    QListWidget* RowList() const { return rows_; }
    QPushButton* AddButton() const { return add_; }
    QPushButton* DeleteButton() const { return delete_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

    void accept() override;

private:
    QWidget* BuildFields();
    void ShowRows();
    void ShowFields();
    void TakeFields();
    void OnRowChosen(int row);

    Settings& settings_;
    View& view_;
    // Built from the settings in the constructor's initializer list. rows_ below is the list
    // widget, while the editor holds the data rows.
    HeaderInfoEditor editor_;
    QLineEdit* fileName_;
    QRadioButton* text_;
    QRadioButton* binary_;
    QLineEdit* docName_;
    QLineEdit* receivers_;
    QListWidget* rows_;
    QPushButton* add_;
    QPushButton* delete_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

// Runs the editor modally; true when it closed with OK (the entries are then written).
bool RunHeaderInfoWindow(Settings& settings, View& view, QWidget* parent);

}  // namespace keelbox
