/*
 * Builds the header dialog around a HeaderInfoEditor, which holds the rows, the selection and the
 * field values while the widgets only mirror them. TakeFields copies the widgets into the editor
 * before Add, and ShowFields copies them back after a row is chosen or deleted. ShowRows rebuilds
 * the list from the editor's rows and selection. Only accept calls Save, so nothing reaches the
 * settings before OK.
 */
#include "keelbox/setup/header_info_window.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "keelbox/frame/qt_text.h"
#include "keelbox/setup/window_frame.h"

namespace keelbox {

HeaderInfoWindow::HeaderInfoWindow(Settings& settings, View& view, QWidget* parent)
    : QDialog(parent), settings_(settings), view_(view), editor_(settings) {
    setObjectName("HeaderInfoWindow");
    PrepareSettingsWindow(*this, settings, kHeaderInfoCaption);
    rows_ = new QListWidget(this);
    rows_->setObjectName("rows");
    // The rows are columns of fixed widths.
    rows_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    rows_->setMinimumWidth(420);
    add_ = new QPushButton(QStringLiteral(">>"), this);
    add_->setObjectName("add");
    delete_ = new QPushButton(QStringLiteral("<<"), this);
    delete_->setObjectName("remove");
    auto* moves = new QVBoxLayout;
    moves->addStretch();
    moves->addWidget(add_);
    moves->addWidget(delete_);
    moves->addStretch();
    auto* body = new QHBoxLayout;
    body->addWidget(BuildFields());
    body->addLayout(moves);
    body->addWidget(rows_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    const OkCancelButtons okCancel = AddOkCancel(*this, buttons);
    ok_ = okCancel.ok;
    cancel_ = okCancel.cancel;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(buttons);

    // The widgets are filled before the signals are connected, so the initial selection of row 0
    // reaches no handler.
    ShowRows();
    ShowFields();
    connect(rows_, &QListWidget::currentRowChanged, this, &HeaderInfoWindow::OnRowChosen);
    // The editor checks its own fields, so the typed values go in first. On a refusal they stay
    // for correcting; on success the list is rebuilt with the new row selected.
    connect(add_, &QPushButton::clicked, this, [this] {
        TakeFields();
        if (editor_.Add(view_)) ShowRows();
    });
    connect(delete_, &QPushButton::clicked, this, [this] {
        if (!editor_.Delete(view_)) return;
        ShowRows();
        ShowFields();
    });
}

QWidget* HeaderInfoWindow::BuildFields() {
    auto* box = new QWidget(this);
    fileName_ = new QLineEdit(box);
    fileName_->setObjectName("fileName");
    // The limit counts characters while the row width counts CP949 bytes, so a name of ten Korean
    // characters keeps only its first six when padded to twelve bytes.
    fileName_->setMaxLength(kHeaderFileNameLimit);
    text_ = new QRadioButton(QStringLiteral("Text"), box);
    text_->setObjectName("text");
    binary_ = new QRadioButton(QStringLiteral("Binary"), box);
    binary_->setObjectName("binary");
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(text_);
    kinds->addWidget(binary_);
    docName_ = new QLineEdit(box);
    docName_->setObjectName("docName");
    docName_->setMaxLength(kHeaderDocNameLimit);
    receivers_ = new QLineEdit(box);
    receivers_->setObjectName("receivers");
    auto* form = new QFormLayout(box);
    form->addRow(QStringLiteral("파일명 :"), fileName_);
    form->addRow(QStringLiteral("File종류:"), kinds);
    form->addRow(QStringLiteral("문서명 :"), docName_);
    form->addRow(QStringLiteral("수신인 :"), receivers_);
    form->addRow(new QLabel(Q(kReceiverHint), box));
    return box;
}

void HeaderInfoWindow::ShowRows() {
    // Both clear and setCurrentRow emit currentRowChanged. The -1 from clear would reach
    // OnRowChosen and drop the editor's selection before it is read below, and each change would
    // overwrite the fields.
    const QSignalBlocker quiet(rows_);
    rows_->clear();
    for (const HeaderRow& row : editor_.Rows())
        rows_->addItem(Q(HeaderRowText(row)));
    if (auto selected = editor_.Selected()) {
        rows_->setCurrentRow(static_cast<int>(*selected));
        rows_->scrollToItem(rows_->currentItem());
    }
}

void HeaderInfoWindow::ShowFields() {
    ShowLimited(fileName_, Q(editor_.fields.fileName), kHeaderFileNameLimit);
    (editor_.fields.binary ? binary_ : text_)->setChecked(true);
    ShowLimited(docName_, Q(editor_.fields.docName), kHeaderDocNameLimit);
    receivers_->setText(Q(editor_.fields.receivers));
}

void HeaderInfoWindow::TakeFields() {
    editor_.fields.fileName = Utf8Of(fileName_->text());
    editor_.fields.binary = binary_->isChecked();
    editor_.fields.docName = Utf8Of(docName_->text());
    editor_.fields.receivers = Utf8Of(receivers_->text());
}

void HeaderInfoWindow::OnRowChosen(int row) {
    // -1 comes when the list has no current row. The selection is dropped so that "<<" refuses,
    // and the fields keep what was typed.
    if (row < 0) {
        editor_.ClearSelection();
        return;
    }
    editor_.Select(static_cast<std::size_t>(row));
    ShowFields();
}

void HeaderInfoWindow::accept() {
    editor_.Save(settings_);
    QDialog::accept();
}

bool RunHeaderInfoWindow(Settings& settings, View& view, QWidget* parent) {
    HeaderInfoWindow window(settings, view, parent);
    return window.exec() == QDialog::Accepted;
}

}  // namespace keelbox
