/*
 * Builds the small modal windows used by the batch and group lists: three search windows and a
 * read-only totals view. Each search window keeps a runner and, on a button press, reads its
 * fields fresh into a search record through Criteria and hands it to the runner. "처음부터" passes
 * true and "계속검색" passes false, so the caller decides where scanning starts. The institution combo
 * starts with a blank entry, so its index is one above the matching position in the stored
 * institution vector. TfmResultView fills a four-by-two table from the batch totals and widens
 * itself so the grouped numbers fit.
 */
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

#include "client/transfer/grid_columns.h"
#include "client/transfer/money.h"
#include "client/transfer/record_window.h"

namespace wardbank {

namespace {

// The mask allows only digits in the yyyy-MM-dd pattern. When nothing is typed, the text holds no
// digits, and BatchList::DateIsBlank treats that as no date bound.
QLineEdit* DateEditor(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setInputMask(QStringLiteral("0000-00-00"));
    edit->setFixedWidth(100);
    return edit;
}

// The three buttons of every search window: from the first row, from the next one, close.
QHBoxLayout* SearchButtons(QDialog* dialog, const std::function<void(bool fromStart)>& run) {
    auto* first = MakeButton(dialog, "btnFirst", QStringLiteral(" 처음부터"));
    auto* next = MakeButton(dialog, "btnNext", QStringLiteral(" 계속검색"));
    auto* close = MakeButton(dialog, "btnClose", QStringLiteral(" 닫  기"));
    // Each lambda captures the runner by value because `run` is a reference to a temporary lambda
    // built in the caller. Capturing it by reference would leave the connections calling a
    // destroyed object.
    QObject::connect(first, &QPushButton::clicked, dialog, [run] { run(true); });
    QObject::connect(next, &QPushButton::clicked, dialog, [run] { run(false); });
    // Close only accepts the dialog; it never runs a search.
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(first);
    buttons->addWidget(next);
    buttons->addWidget(close);
    return buttons;
}

// The institution list of a search window: a blank first entry (no condition), then the names.
QComboBox* InstitutionList(QWidget* parent, const std::vector<TInstitutionEntry>& institutions) {
    auto* list = new QComboBox(parent);
    list->setObjectName(QStringLiteral("cbInstitution"));
    // The blank entry keeps index 0 for "no institution condition". For example, choosing the
    // second name (combo index 2) maps to institutions[1].
    list->addItem(QString());
    for (const TInstitutionEntry& e : institutions)
        list->addItem(e.name);
    return list;
}

// The code of the chosen institution; empty for the blank entry.
QString ChosenInstitution(const QComboBox* list,
                          const std::vector<TInstitutionEntry>& institutions) {
    // An index of -1 comes from the blank entry, and -2 from a combo with no current item. Both
    // fail the range check and give an empty code, which the searches read as no condition.
    const int at = list->currentIndex() - 1;
    return at >= 0 && at < int(institutions.size()) ? institutions[std::size_t(at)].apId
                                                    : QString();
}

// A search window's layout: its fields above the buttons.
void SearchLayout(QDialog* dialog, QGridLayout* fields, QHBoxLayout* buttons) {
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(fields);
    layout->addLayout(buttons);
}

}  // namespace

TfmAptSearch::TfmAptSearch(const std::vector<TInstitutionEntry>& institutions, Runner run,
                           QWidget* parent)
    : QDialog(parent), run_(std::move(run)), institutions_(institutions) {
    setObjectName(QStringLiteral("fmAptSearch"));
    setWindowTitle(QStringLiteral("검색"));
    // The combo is built from the member copy, the same vector ChosenInstitution indexes later, so
    // combo positions and vector positions always line up.
    cbInstitution_ = InstitutionList(this, institutions_);
    edFrom_ = DateEditor(this, "edFrom");
    edTo_ = DateEditor(this, "edTo");

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("기 관 명"), this), 0, 0);
    grid->addWidget(cbInstitution_, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("이체일자"), this), 1, 0);
    grid->addWidget(edFrom_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("~"), this), 1, 2);
    grid->addWidget(edTo_, 1, 3);
    // The lambda captures `this`. The buttons are children of the dialog, so their connections end
    // when the dialog is destroyed.
    SearchLayout(this, grid, SearchButtons(this, [this](bool fromStart) { Run(fromStart); }));
}

TBatchSearch TfmAptSearch::Criteria() const {
    TBatchSearch search;
    search.giganId = ChosenInstitution(cbInstitution_, institutions_);
    search.from = edFrom_->text();
    search.to = edTo_->text();
    return search;
}

void TfmAptSearch::Run(bool fromStart) {
    if (!run_) return;
    // Only a bad date changes anything here: focus moves to the editor whose text failed to parse
    // so the clerk can correct it. On Found or NotFound the runner has already moved the list or
    // shown its message.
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

TfmApt2Search::TfmApt2Search(Runner run, QWidget* parent) : QDialog(parent), run_(std::move(run)) {
    setObjectName(QStringLiteral("fmApt2Search"));
    setWindowTitle(QStringLiteral("검색"));
    edName_ = new QLineEdit(this);
    edName_->setObjectName(QStringLiteral("edName"));
    edNapbuNo_ = new QLineEdit(this);
    edNapbuNo_->setObjectName(QStringLiteral("edNapbuNo"));
    edBankNo_ = new QLineEdit(this);
    edBankNo_->setObjectName(QStringLiteral("edBankNo"));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("입주자명"), this), 0, 0);
    grid->addWidget(edName_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("주민번호"), this), 1, 0);
    grid->addWidget(edNapbuNo_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("계좌번호"), this), 2, 0);
    grid->addWidget(edBankNo_, 2, 1);
    SearchLayout(this, grid, SearchButtons(this, [this](bool fromStart) { Run(fromStart); }));
    // The name field takes focus because it is the first search field.
    edName_->setFocus();
}

TRowSearch TfmApt2Search::Criteria() const {
    // The braces fill TRowSearch in member order: name, registration number, account. Reordering
    // that struct's members would silently swap the criteria.
    return {edName_->text(), edNapbuNo_->text(), edBankNo_->text()};
}

void TfmApt2Search::Run(bool fromStart) {
    // Unlike the batch search, the row and group searches ignore the runner's result; there is no
    // field to refocus.
    if (run_) run_(Criteria(), fromStart);
}

TfmGroupSearch::TfmGroupSearch(const std::vector<TInstitutionEntry>& institutions, Runner run,
                               QWidget* parent)
    : QDialog(parent), run_(std::move(run)), institutions_(institutions) {
    setObjectName(QStringLiteral("fmGroupSearch"));
    setWindowTitle(QStringLiteral("검색"));
    edName_ = new QLineEdit(this);
    edName_->setObjectName(QStringLiteral("edGroupName"));
    cbInstitution_ = InstitutionList(this, institutions_);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("그 룹 명"), this), 0, 0);
    grid->addWidget(edName_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("기 관 명"), this), 1, 0);
    grid->addWidget(cbInstitution_, 1, 1);
    SearchLayout(this, grid, SearchButtons(this, [this](bool fromStart) { Run(fromStart); }));
}

TGroupSearch TfmGroupSearch::Criteria() const {
    TGroupSearch search;
    search.name = edName_->text();
    // The group search reads its institution the same way as the batch search, so the blank entry
    // means any institution.
    search.giganId = ChosenInstitution(cbInstitution_, institutions_);
    return search;
}

void TfmGroupSearch::Run(bool fromStart) {
    if (run_) run_(Criteria(), fromStart);
}

TfmResultView::TfmResultView(const TBatchTotals& totals, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fmResultView"));
    setWindowTitle(QStringLiteral("결과보기"));
    // 타 행 (rows other banks transferred) stands between 당 행 and 이체불능, so a clerk sees
    // where every row of 전 체 went.
    constexpr int kRows = 4;
    // The table has two columns, count then amount, and one row per category.
    auto* table = new QTableWidget(kRows, 2, this);
    table->setObjectName(QStringLiteral("ResultGrid"));
    table->setHorizontalHeaderLabels({QStringLiteral("건   수"), QStringLiteral("금    액")});
    table->setVerticalHeaderLabels({QStringLiteral("전  체"), QStringLiteral("당  행"),
                                    QStringLiteral("타  행"), QStringLiteral("이체불능")});
    // The table is display-only; no cell can be edited.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The row order must match the vertical header labels. 당 행 takes the Jun fields, 타 행 the Suc
    // fields, and 이체불능 is derived by E1ErrNo and E1ErrMon from the same totals.
    const qint64 values[kRows][2] = {{totals.TotNo, totals.TotMon},
                                     {totals.JunNo, totals.JunMon},
                                     {totals.SucNo, totals.SucMon},
                                     {E1ErrNo(totals), E1ErrMon(totals)}};
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < 2; ++c) {
            // Each value is shown with grouped digits and right-aligned so the columns line up by
            // magnitude.
            auto* item = new QTableWidgetItem(GroupedNumber(values[r][c]));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(r, c, item);
        }
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    KeepNumbersWhole(table, {0, 1});
    // The stretched columns share the table's width: it never gets too narrow for them.
    table->setMinimumWidth(table->verticalHeader()->sizeHint().width() +
                           NeededColumnWidth(table, 0) + NeededColumnWidth(table, 1) +
                           2 * table->frameWidth());
    auto* ok = MakeButton(this, "btnOk", QStringLiteral(" 확 인"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    // This initial size is only a starting point; the minimum width set above still applies if the
    // numbers need more room.
    resize(320, 205);
}

}  // namespace wardbank
