/*
 * Shows a result list in a Qt dialog whose data comes from CResultListDlg. The constructor builds
 * the column headers from the logic's Columns, loads the list and fills it through ShowRows. Each
 * fetch button calls the logic and then ShowRows again, so the list, totals and date lines are
 * redrawn. ShowResultListWindow builds the logic from the CallContext's settings with a fetch
 * runner, and ShowDeliveryResults builds a delivery list without one.
 */
#include "keelbox/results/result_list_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "keelbox/frame/file_io.h"
#include "keelbox/frame/qt_application.h"
#include "keelbox/frame/qt_text.h"

namespace keelbox {
namespace {

// The three icons of the list: normal, not used, failure.
QIcon StatusIcon(int index) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter paint(&pixmap);
    paint.setRenderHint(QPainter::Antialiasing);
    const QColor colours[] = {QColor(40, 150, 70), QColor(150, 150, 150), QColor(200, 40, 40)};
    // index must be 0, 1 or 2, the size of colours.
    paint.setBrush(colours[index]);
    paint.setPen(Qt::NoPen);
    paint.drawEllipse(2, 2, 12, 12);
    // Only the failure icon gets the white cross over its disc.
    if (index == 2) {
        paint.setPen(QPen(Qt::white, 2));
        paint.drawLine(5, 5, 11, 11);
        paint.drawLine(11, 5, 5, 11);
    }
    return QIcon(pixmap);
}

}  // namespace

ResultListDialog::ResultListDialog(CResultListDlg& logic, QWidget* parent)
    : QDialog(parent), logic_(logic) {
    setWindowTitle(Q(CResultListDlg::kTitle));
    // Widgets made with this as parent are deleted by Qt with the dialog, so the raw pointers need
    // no release.
    list_ = new QTreeWidget(this);
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setIconSize(QSize(16, 16));
    std::vector<ResultColumn> columns = logic_.Columns();
    QStringList titles;
    for (const ResultColumn& column : columns)
        titles << Q(column.title);
    list_->setHeaderLabels(titles);
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        list_->setColumnWidth(i, columns[i].width);
        list_->headerItem()->setTextAlignment(i, Qt::AlignCenter);
    }
    totals_ = new QLabel(this);
    date_ = new QLabel(this);
    ok_ = new QPushButton(Q("확인"), this);
    select_ = new QPushButton(Q("선택수신"), this);
    all_ = new QPushButton(Q("전체수신"), this);
    select_->setVisible(logic_.HasFetchButtons());
    all_->setVisible(logic_.HasFetchButtons());

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(date_, 1);
    buttons->addWidget(select_);
    buttons->addWidget(all_);
    buttons->addWidget(ok_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(totals_);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    resize(720, 380);

    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(select_, &QPushButton::clicked, this, [this] {
        logic_.FetchSelected();
        ShowRows();
    });
    connect(all_, &QPushButton::clicked, this, [this] {
        logic_.FetchAll();
        ShowRows();
    });
    // Load runs before the first ShowRows, so the list opens already filled.
    logic_.Load();
    ShowRows();
}

void ResultListDialog::ShowRows() {
    // Built on first use, once a GUI application exists, and shared by every dialog after it.
    static const QIcon kNormal = StatusIcon(0);
    static const QIcon kFailure = StatusIcon(2);
    // clear deletes the old items, so each call rebuilds every row from the logic.
    list_->clear();
    std::vector<ResultColumn> columns = logic_.Columns();
    for (const ResultRow& row : logic_.Rows()) {
        auto* item = new QTreeWidgetItem(list_);
        const std::string* texts[] = {&row.statusText, &row.documentName, &row.form,
                                      &row.partnerId,  &row.sendTime,     &row.receiveTime,
                                      &row.receptions, &row.fileSize,     &row.errorText};
        // The nine texts follow the column order, so Columns must give at least nine entries.
        for (int i = 0; i < 9; ++i) {
            item->setText(i, Q(*texts[i]));
            item->setTextAlignment(i, columns[i].align == ColumnAlign::Right
                                          ? Qt::AlignRight | Qt::AlignVCenter
                                          : Qt::AlignCenter);
        }
        item->setIcon(0, row.status == RecordStatus::Failed ? kFailure : kNormal);
    }
    // Scrolls back to the first row after a refill.
    if (!logic_.Rows().empty()) list_->scrollToItem(list_->topLevelItem(0));
    totals_->setText(Q(logic_.TotalsLine()));
    date_->setText(Q(logic_.DateLine()));
}

std::optional<int> ShowResultListWindow(CallContext& context, ResultListKind kind,
                                        FetchRunner runner) {
    // Without a GUI application no dialog can be shown, so nothing is returned instead of 0.
    if (!EnsureGuiApplication()) return std::nullopt;
    std::filesystem::path resultDir = PathFromCp949(context.settings.Text(kUserInfo, "RESULTDIR"));
    CResultListDlg logic(context.view, resultDir, kind, true, std::move(runner));
    ResultListDialog dialog(logic);
    // WNDTOPCHECK keeps the window above others; the flag is set before exec, while the dialog is
    // still hidden.
    if (context.settings.Flag(kUserInfo, "WNDTOPCHECK"))
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    dialog.exec();
    // 0 once the dialog has been closed, whichever button closed it.
    return 0;
}

void ShowDeliveryResults(View& view, const std::filesystem::path& resultDir, bool topMost,
                         QWidget* parent) {
    CResultListDlg logic(view, resultDir, ResultListKind::Delivery, false);
    ResultListDialog dialog(logic, parent);
    if (topMost) dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    dialog.exec();
}

}  // namespace keelbox
