/*
 * Builds the print options dialog and keeps its controls consistent. The target radio buttons sit
 * in a button group whose ids are the TPrintTarget values, and the two combo boxes list their
 * items in the order of TReportStyle and TRowChoice, so Target and Options convert ids and indices
 * straight to those enums. Each target click and preview toggle runs Refresh, which enables
 * controls as PrintOptionEnables decides; the confirm button copies Options into the shared record
 * before accepting.
 */
#include "client/reports/print_options_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace wardbank {

namespace {

// Swaps only the last suffix: "C:/App/a.b.txt" becomes "C:/App/a.b.pdf", "C:/App/out" gains
// ".pdf", and a bare "out.txt" becomes "./out.pdf" because QFileInfo::path reports "." for it.
QString WithSuffix(const QString& name, const QString& suffix) {
    const QFileInfo info(name);
    return info.path() + u'/' + info.completeBaseName() + suffix;
}

}  // namespace

TfmPrintOptions::TfmPrintOptions(const QString& programFolder, bool hasPrinter, QWidget* parent)
    : QDialog(parent), has_printer_(hasPrinter) {
    setObjectName(QStringLiteral("fmPrintOption"));
    setWindowTitle(QStringLiteral("프린터 출력 설정"));
    auto* tabs = new QTabWidget(this);
    auto* page = new QWidget(tabs);
    tabs->addTab(page, QStringLiteral("출 력 방 식"));

    auto* target = new QGroupBox(QStringLiteral("출 력 대 상"), page);
    printer_ = new QRadioButton(QStringLiteral("프린터로 출력"), target);
    file_ = new QRadioButton(QStringLiteral("파일에 저장"), target);
    // Offices now file their records as PDF: the same report, into a file.
    pdf_ = new QRadioButton(QStringLiteral("PDF 파일로 저장"), target);
    // Ids equal the enum values so Target can cast checkedId; the group is exclusive and the
    // constructor checks one button, so one stays checked.
    targets_ = new QButtonGroup(this);
    targets_->addButton(printer_, int(TPrintTarget::Printer));
    targets_->addButton(file_, int(TPrintTarget::File));
    targets_->addButton(pdf_, int(TPrintTarget::Pdf));
    auto* targetLayout = new QHBoxLayout(target);
    targetLayout->addWidget(printer_);
    targetLayout->addWidget(file_);
    targetLayout->addWidget(pdf_);

    file_name_ = new QLineEdit(DefaultTallyFileName(programFolder), page);
    file_name_->setObjectName(QStringLiteral("edFileName"));
    browse_ = new QPushButton(QStringLiteral("..."), page);
    browse_->setObjectName(QStringLiteral("BtnBrowse"));
    // Not auto-default, so it never becomes the dialog's default button and Enter does not open
    // the file chooser.
    browse_->setAutoDefault(false);
    styles_ = new QComboBox(page);
    // Item order must match TReportStyle, as Options casts the current index.
    styles_->addItems({QStringLiteral("전체출력 - 요약 내역과 목록 출력"),
                       QStringLiteral("요약출력 - 요약 내역만 출력"),
                       QStringLiteral("목록출력 - 주요 항목만 목록으로 출력")});
    rows_ = new QComboBox(page);
    // Likewise in TRowChoice order.
    rows_->addItems({QStringLiteral("전체자료 - 모든 자료를 출력"),
                     QStringLiteral("정상자료 - 처리 결과가 정상인 자료만 출력"),
                     QStringLiteral("불능자료 - 처리 결과가 불능인 자료만 출력")});
    preview_ = new QCheckBox(QStringLiteral("인쇄 내용 미리 보기"), page);

    auto* grid = new QGridLayout(page);
    grid->addWidget(target, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("파  일  명"), page), 1, 0);
    grid->addWidget(file_name_, 1, 1);
    grid->addWidget(browse_, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("출 력 선 택"), page), 2, 0);
    grid->addWidget(styles_, 2, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("출 력 자 료"), page), 3, 0);
    grid->addWidget(rows_, 3, 1, 1, 2);
    grid->addWidget(preview_, 4, 0, 1, 3);

    auto* ok = new QPushButton(QStringLiteral(" 확 인"), this);
    ok->setObjectName(QStringLiteral("BtnOk"));
    auto* cancel = new QPushButton(QStringLiteral(" 취 소"), this);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addLayout(buttons);

    // Without a printer the file is chosen, as there is nothing to print on.
    (has_printer_ ? printer_ : file_)->setChecked(true);
    // idClicked fires only on clicks, not on the constructor's setChecked, so the default name
    // keeps its suffix until a target is clicked; choosing the printer leaves the name unchanged.
    connect(targets_, &QButtonGroup::idClicked, this, [this](int id) {
        // The name follows the kind of file chosen.
        if (id == int(TPrintTarget::Pdf) &&
            !file_name_->text().endsWith(u".pdf", Qt::CaseInsensitive))
            file_name_->setText(WithSuffix(file_name_->text(), QStringLiteral(".pdf")));
        if (id == int(TPrintTarget::File) &&
            file_name_->text().endsWith(u".pdf", Qt::CaseInsensitive))
            file_name_->setText(WithSuffix(file_name_->text(), QStringLiteral(".txt")));
        Refresh();
    });
    connect(preview_, &QCheckBox::toggled, this, &TfmPrintOptions::Refresh);
    connect(browse_, &QPushButton::clicked, this, &TfmPrintOptions::Browse);
    connect(ok, &QPushButton::clicked, this, &TfmPrintOptions::BtnOkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Sets the enables for the initial target before the dialog is shown; without a printer this
    // also disables the printer button.
    Refresh();
}

TPrintTarget TfmPrintOptions::Target() const {
    return TPrintTarget(targets_->checkedId());
}

void TfmPrintOptions::Refresh() {
    const TPrintOptionEnables e = PrintOptionEnables(Target(), preview_->isChecked(), has_printer_);
    printer_->setEnabled(e.printer);
    file_name_->setEnabled(e.fileName);
    browse_->setEnabled(e.fileName);
    styles_->setEnabled(e.style);
    preview_->setEnabled(e.preview);
}

void TfmPrintOptions::Browse() {
    const bool pdf = Target() == TPrintTarget::Pdf;
    QString chosen;
    // The chooseFile hook replaces the dialog entirely when set; the dialog's filters and default
    // suffix are PDF for the PDF target and text for any other.
    if (chooseFile) {
        chosen = chooseFile(file_name_->text());
    } else {
        QFileDialog dialog(this, QStringLiteral("출력 내용을 저장할 파일 선택"),
                           file_name_->text());
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters(
            pdf ? QStringList{QStringLiteral("PDF 파일 (*.pdf)"), QStringLiteral("모든 파일 (*.*)")}
                : QStringList{QStringLiteral("텍스트 파일 (*.txt)"),
                              QStringLiteral("모든 파일 (*.*)")});
        dialog.setDefaultSuffix(pdf ? QStringLiteral("pdf") : QStringLiteral("txt"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().constFirst();
    }
    // A cancelled or empty choice keeps the current name.
    if (!chosen.isEmpty()) file_name_->setText(chosen);
}

TPrintOptions TfmPrintOptions::Options() const {
    TPrintOptions o;
    o.target = Target();
    // A preview checked earlier counts only while the box is enabled, so with a printer and the
    // File or PDF target it is dropped.
    o.preview = preview_->isEnabled() && preview_->isChecked();
    // Without a printer, the preview alone shows the report on screen.
    if (o.preview && !has_printer_) o.target = TPrintTarget::Printer;
    // Copied for every target; PrintBatch uses it only for the file and PDF targets.
    o.fileName = file_name_->text();
    o.style = TReportStyle(styles_->currentIndex());
    o.rows = TRowChoice(rows_->currentIndex());
    return o;
}

void TfmPrintOptions::BtnOkClick() {
    // Stored before accept, so a caller reading SharedPrintOptions after exec returns sees the new
    // options; cancelling leaves the record as it was.
    SharedPrintOptions() = Options();
    accept();
}

}  // namespace wardbank
