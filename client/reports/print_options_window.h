#pragma once
// "프린터 출력 설정": the output target, file name, style and rows of a batch print, and the
// preview check box. Confirming stores the options in the shared record.

#include <QDialog>
#include <functional>

#include "client/reports/batch_print.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace wardbank {

class TfmPrintOptions : public QDialog {
    Q_OBJECT
public:
    // programFolder: where the text file goes by default. hasPrinter: whether a printer is
    // installed.
    TfmPrintOptions(const QString& programFolder, bool hasPrinter, QWidget* parent = nullptr);

    // The options as the controls show them.
    TPrintOptions Options() const;
    // " 확 인": stores them in the shared record and closes.
    void BtnOkClick();

    QRadioButton* PrinterChoice() const { return printer_; }
    QRadioButton* FileChoice() const { return file_; }
    QRadioButton* PdfChoice() const { return pdf_; }
    QLineEdit* FileName() const { return file_name_; }
    QPushButton* BrowseButton() const { return browse_; }
    QComboBox* Styles() const { return styles_; }
    QComboBox* Rows() const { return rows_; }
    QCheckBox* PreviewBox() const { return preview_; }

    // Tests replace the save dialog: it gets the current name and returns the chosen one
    // (empty when cancelled).
    std::function<QString(const QString&)> chooseFile;

private:
    TPrintTarget Target() const;
    void Refresh();
    void Browse();

    bool has_printer_;
    QRadioButton *printer_, *file_, *pdf_;
    QButtonGroup* targets_;
    QLineEdit* file_name_;
    QPushButton* browse_;
    QComboBox *styles_, *rows_;
    QCheckBox* preview_;
};

}  // namespace wardbank
