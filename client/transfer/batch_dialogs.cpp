#include "client/transfer/batch_dialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "client/transfer/money.h"

namespace wardbank {

namespace {

QLineEdit* DateEditor(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setInputMask(QStringLiteral("0000-00-00"));
    edit->setFixedWidth(100);
    return edit;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

TfmAptSearch::TfmAptSearch(const std::vector<TInstitutionEntry>& institutions, Runner run,
                           QWidget* parent)
    : QDialog(parent), run_(std::move(run)), institutions_(institutions) {
    setObjectName(QStringLiteral("fmAptSearch"));
    setWindowTitle(QStringLiteral("검색"));
    cbInstitution_ = new QComboBox(this);
    cbInstitution_->setObjectName(QStringLiteral("cbInstitution"));
    cbInstitution_->addItem(QString());
    for (const TInstitutionEntry& e : institutions_)
        cbInstitution_->addItem(e.name);
    edFrom_ = DateEditor(this, "edFrom");
    edTo_ = DateEditor(this, "edTo");

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("기 관 명"), this), 0, 0);
    grid->addWidget(cbInstitution_, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("이체일자"), this), 1, 0);
    grid->addWidget(edFrom_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("~"), this), 1, 2);
    grid->addWidget(edTo_, 1, 3);

    auto* first = Button(this, "btnFirst", QStringLiteral(" 처음부터"));
    auto* next = Button(this, "btnNext", QStringLiteral(" 계속검색"));
    auto* close = Button(this, "btnClose", QStringLiteral(" 닫  기"));
    connect(first, &QPushButton::clicked, this, [this] { Run(true); });
    connect(next, &QPushButton::clicked, this, [this] { Run(false); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(first);
    buttons->addWidget(next);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

TBatchSearch TfmAptSearch::Criteria() const {
    TBatchSearch search;
    const int at = cbInstitution_->currentIndex() - 1;  // the first entry is blank
    if (at >= 0 && at < int(institutions_.size())) search.giganId = institutions_[std::size_t(at)].apId;
    search.from = edFrom_->text();
    search.to = edTo_->text();
    return search;
}

void TfmAptSearch::Run(bool fromStart) {
    if (!run_) return;
    switch (run_(Criteria(), fromStart)) {
        case TSearchOutcome::BadFromDate:
            edFrom_->setFocus();
            break;
        case TSearchOutcome::BadToDate:
            edTo_->setFocus();
            break;
        case TSearchOutcome::Found:
        case TSearchOutcome::NotFound:
            break;
    }
}

TfmResultView::TfmResultView(const TBatchTotals& totals, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fmResultView"));
    setWindowTitle(QStringLiteral("결과보기"));
    auto* table = new QTableWidget(3, 2, this);
    table->setObjectName(QStringLiteral("ResultGrid"));
    table->setHorizontalHeaderLabels({QStringLiteral("건   수"), QStringLiteral("금    액")});
    table->setVerticalHeaderLabels(
        {QStringLiteral("전  체"), QStringLiteral("당  행"), QStringLiteral("이체불능")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const qint64 values[3][2] = {{totals.TotNo, totals.TotMon},
                                 {totals.JunNo, totals.JunMon},
                                 {E1ErrNo(totals), E1ErrMon(totals)}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) {
            auto* item = new QTableWidgetItem(GroupedNumber(values[r][c]));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(r, c, item);
        }
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    auto* ok = Button(this, "btnOk", QStringLiteral(" 확 인"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    resize(320, 180);
}

}  // namespace wardbank
