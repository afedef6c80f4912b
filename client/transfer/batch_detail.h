#pragma once
// The household rows of one batch without their window: the rows in the chosen order, the
// current row and the selection, browse and edit states, the amount edit with continuous
// editing, deletion, the selection amount, the bad-account search, the search, the failed
// rows, and the closing recount that writes the batch's totals and state. TfmApt2 draws it.

#include <QString>
#include <set>
#include <unordered_map>
#include <vector>

#include "client/transfer/batch_list.h"
#include "client/transfer/file_conversion.h"
#include "client/transfer/row_scan.h"
#include "client/transfer/transfer_context.h"

namespace wardbank {

// One Apt2 row as the detail window uses it.
struct TDetailRow {
    int Apt2ID = 0;
    qint64 DataNo = 0;
    QString AptName, DanJi, Dong, Ho, NabBuName, ResultID, BankCode, BankNo, Bigo, NapbuNo,
        IcheYebu, Kita;
    qint64 IcheMoney = 0;
    int State = 0;
};

// The menu text of a detail order ("정렬 안함", "계좌번호 순으로 정렬", ...).
QString DetailSortCaption(TDetailSort sort);
inline constexpr TDetailSort kDetailSorts[] = {TDetailSort::None, TDetailSort::Account,
                                               TDetailSort::DongHo, TDetailSort::Resident};
// ORDER BY of a detail order, for the detail rows and for printing.
QString DetailOrderBy(TDetailSort sort);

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
    qint64 AmountLimit() const { return amount_limit_; }

    const std::vector<TDetailRow>& Rows() const { return rows_; }
    int CurrentIndex() const { return current_; }
    const TDetailRow* Current() const;
    void SetCurrentIndex(int index);
    const std::set<int>& Selection() const { return selection_; }  // Apt2IDs
    void SetSelection(std::set<int> ids) { selection_ = std::move(ids); }
    void ClearSelection() { selection_.clear(); }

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

    // "삭 제".
    void Delete();
    // "전체선택".
    void SelectAll();
    // "선택자료 이체금액 수정".
    void ChangeSelectionAmount();
    // "오류 계좌 검색".
    void FindBadAccount();
    // "검 색": true when a row was found (it is then the current row).
    bool Search(const TRowSearch& search, bool fromStart);
    // "정 렬".
    void SetSort(TDetailSort sort);
    TDetailSort Sort() const { return sort_; }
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
    void LoadRows(std::optional<int> keepApt2Id);
    bool StoreAmount(int apt2Id, qint64 amount, QString* detail);
    bool CheckAmount(const QString& text, qint64* amount);
    int BatchState() const;

    TransferContext ctx_;
    int apt_id_;
    qint64 amount_limit_;
    QString caption_;
    std::vector<TDetailRow> rows_;
    int current_ = -1;
    std::set<int> selection_;
    bool editing_ = false;
    bool continuous_ = false;
    QString pending_amount_;
    TDetailSort sort_ = TDetailSort::None;
    mutable std::unordered_map<QString, QString> result_names_;
};

}  // namespace wardbank
