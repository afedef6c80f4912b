#pragma once
// The small modal windows of the batch list: the search window and the result totals.

#include <QDialog>
#include <functional>

#include "client/transfer/batch_list.h"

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

// "결과보기": counts and amounts of all rows, the own bank's and the failed ones.
class TfmResultView : public QDialog {
    Q_OBJECT
public:
    explicit TfmResultView(const TBatchTotals& totals, QWidget* parent = nullptr);
};

}  // namespace wardbank
