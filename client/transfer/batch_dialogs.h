#pragma once
// The small modal windows of the batch and group lists and of their rows: the three search
// windows, which share their buttons and institution list, and the result totals.

#include <QDialog>
#include <functional>

#include "client/transfer/batch_list.h"
#include "client/transfer/group_list.h"
#include "client/transfer/row_scan.h"

class QComboBox;
class QLineEdit;

namespace wardbank {

// "검색": an institution list and a transfer-date range; each button runs one search.
class TfmAptSearch : public QDialog {
    Q_OBJECT
public:
    using Runner = std::function<TSearchOutcome(const TBatchSearch&, bool fromStart)>;
    TfmAptSearch(const std::vector<TInstitutionEntry>& institutions, Runner run,
                 QWidget* parent = nullptr);
    TBatchSearch Criteria() const;
    void Run(bool fromStart);

    QComboBox* Institution() const { return cbInstitution_; }
    QLineEdit* FromDate() const { return edFrom_; }
    QLineEdit* ToDate() const { return edTo_; }

private:
    Runner run_;
    std::vector<TInstitutionEntry> institutions_;
    QComboBox* cbInstitution_;
    QLineEdit* edFrom_;
    QLineEdit* edTo_;
};

// "검색" of a batch's or a group's rows: resident name, registration number and account, each
// matched in full.
class TfmApt2Search : public QDialog {
    Q_OBJECT
public:
    using Runner = std::function<bool(const TRowSearch&, bool fromStart)>;
    explicit TfmApt2Search(Runner run, QWidget* parent = nullptr);
    TRowSearch Criteria() const;
    void Run(bool fromStart);

private:
    Runner run_;
    QLineEdit *edName_, *edNapbuNo_, *edBankNo_;
};

// "검색" of the group list: the start of a group name and an institution.
class TfmGroupSearch : public QDialog {
    Q_OBJECT
public:
    using Runner = std::function<bool(const TGroupSearch&, bool fromStart)>;
    TfmGroupSearch(const std::vector<TInstitutionEntry>& institutions, Runner run,
                   QWidget* parent = nullptr);
    TGroupSearch Criteria() const;
    QLineEdit* NameEditor() const { return edName_; }
    QComboBox* Institution() const { return cbInstitution_; }
    void Run(bool fromStart);

private:
    Runner run_;
    std::vector<TInstitutionEntry> institutions_;
    QLineEdit* edName_;
    QComboBox* cbInstitution_;
};

// "결과보기": counts and amounts of all rows, the own bank's and the failed ones.
class TfmResultView : public QDialog {
    Q_OBJECT
public:
    explicit TfmResultView(const TBatchTotals& totals, QWidget* parent = nullptr);
};

}  // namespace wardbank
