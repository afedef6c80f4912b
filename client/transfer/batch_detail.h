#pragma once
// The household rows of one batch without their window: the rows in the chosen order, the
// current row and the selection (shared with the group's rows, HouseholdRows), browse and edit
// states, the amount edit with continuous editing, the failed rows, the import, and the
// closing recount that writes the batch's totals and state. TfmApt2 draws it. Nothing changes
// a batch whose last send is open in the send journal.

#include <QString>
#include <set>
#include <unordered_map>
#include <vector>

#include "client/transfer/batch_list.h"
#include "client/transfer/file_conversion.h"
#include "client/transfer/household_rows.h"
#include "client/transfer/row_scan.h"
#include "client/transfer/transfer_context.h"

namespace wardbank {

inline constexpr TDetailSort kDetailSorts[] = {TDetailSort::None, TDetailSort::Account,
                                               TDetailSort::DongHo, TDetailSort::Resident};

struct TDetailButtons {
    bool grid = false, edit = false, del = false, search = false, sort = false, failed = false,
         save = false, cancel = false, close = false, amountEditor = false;
};

// The failed-rows window's content.
struct TFailedRows {
    std::vector<TDetailRow> rows;  // the rows not transferred
    int requested = 0;             // every row of the batch
};

// Firm.ini gives the amount limit of one row in millions of won.
inline constexpr qint64 kAmountLimitUnit = 1000000;

class BatchDetail {
public:
    // The batch and the largest amount one row may carry, in won.
    BatchDetail(TransferContext context, int aptId, qint64 amountLimit);

    // Reads the caption and the rows; browse state on the first row.
    void Open(TDetailSort sort = TDetailSort::None);
    QString Caption() const { return caption_; }
    int AptID() const { return apt_id_; }
    qint64 AmountLimit() const { return rows_.Side().amountLimit; }

    const std::vector<TDetailRow>& Rows() const { return rows_.Rows(); }
    int CurrentIndex() const { return rows_.CurrentIndex(); }
    const TDetailRow* Current() const { return rows_.Current(); }
    void SetCurrentIndex(int index);
    const std::set<int>& Selection() const { return rows_.Selection(); }  // Apt2IDs
    void SetSelection(std::set<int> ids) { rows_.SetSelection(std::move(ids)); }
    void ClearSelection() { rows_.ClearSelection(); }

    bool Editing() const { return editing_; }
    bool Continuous() const { return continuous_; }
    TDetailButtons Buttons() const;

    // Names shown for a row: the result text, and the bank's name (only the client bank's
    // own code finds one here, as in the window's bank lookup).
    QString ResultName(const TDetailRow& row) const;
    QString BankName(const TDetailRow& row) const;

    // "수 정".
    void Edit();
    QString PendingAmount() const { return pending_amount_; }
    void SetPendingAmount(const QString& text) { pending_amount_ = text; }
    // "저 장": true when stored. With continuous editing the next row is then being edited.
    bool Save();
    void Cancel();
    // "연속수정": switching off discards a pending edit.
    void SetContinuous(bool on);

    // "삭 제": the selected rows, or the current one.
    void Delete();
    // "전체선택".
    void SelectAll();
    // "선택자료 이체금액 수정": above zero and within the limit, as a typed amount.
    void ChangeSelectionAmount();
    // "오류 계좌 검색".
    void FindBadAccount();
    // "검 색": true when a row was found (it is then the current row).
    bool Search(const TRowSearch& search, bool fromStart);
    // "정 렬".
    void SetSort(TDetailSort sort);
    TDetailSort Sort() const { return rows_.Sort(); }
    // "불능자료".
    TFailedRows FailedRows() const;

    // "자료변환": converts the chosen file into rows of the batch, then reads the rows again.
    // Does nothing while a row is being edited.
    TImportOutcome Import(const TImportRequest& request, const QString& programFolder);

    // Closing: recounts the batch while it is not yet sent. Returns false only when the
    // recount had to be undone.
    bool Close();
    // The window goes away during an edit: discard it, skip the recount.
    void Discard() { editing_ = false; }

private:
    int BatchState() const;
    // False, with the user told why, while the batch's last send is open in the journal.
    bool MayChange();

    TransferContext ctx_;
    int apt_id_;
    QString caption_;
    HouseholdRows rows_;
    bool editing_ = false;
    bool continuous_ = false;
    QString pending_amount_;
    mutable std::unordered_map<QString, QString> result_names_;
};

}  // namespace wardbank
