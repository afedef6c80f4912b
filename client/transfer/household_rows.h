#pragma once
// The household rows of one batch or one group template without a window: the rows in the
// chosen order, the current row and the selection, and the commands both detail windows share
// (delete, select all, the amount of the selection with its checks, the bad-account scan, the
// search, the sort). What differs between the two sides (the table, the banks that count, the
// amount limit) is given as a THouseholdSide.

#include <QString>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "client/transfer/row_scan.h"
#include "client/transfer/send_guard.h"
#include "client/transfer/transfer_context.h"

namespace wardbank {

// One row of Apt2 or GroupAp2 as the detail windows use it (a group row leaves the result
// fields empty).
struct TDetailRow {
    int Apt2ID = 0;
    qint64 DataNo = 0;
    QString AptName, DanJi, Dong, Ho, NabBuName, ResultID, BankCode, BankNo, Bigo, NapbuNo,
        IcheYebu, Kita;
    qint64 IcheMoney = 0;
    int State = 0;
};

// The order of the rows; the batch's detail window sets it and printing follows it.
enum class TDetailSort { None, Account, DongHo, Resident };
// The menu text of an order ("정렬 안함", "계좌번호 순으로 정렬", ...).
QString DetailSortCaption(TDetailSort sort);
// ORDER BY of an order, for the rows and for printing.
QString DetailOrderBy(TDetailSort sort);

struct THouseholdSide {
    QString rowTable;  // "Apt2" or "GroupAp2"
    int aptId = 0;     // the batch or the group
    QString caption;   // of the window, for the log
    qint64 amountLimit = 0;
    // Whether a bank code counts for the bad-account scan.
    std::function<bool(const QString&)> knownBank;
    // Asked before rows are changed; false (the user told why) stops the change.
    std::function<bool()> mayChange = {};
    // Inside the transaction of a change: anything but Done (detail says why) stops it.
    std::function<TChangeOutcome(QString* detail)> holdForChange = {};
};

// The amount checks of a row: above zero and within the limit. Nothing, with the user told
// why, when the text is no amount or breaks a rule.
std::optional<qint64> CheckedAmount(MessageService& messages, const QString& text,
                                    qint64 amountLimit);
// The message of an amount above the limit.
QString AmountOverLimitMessage(qint64 amountLimit);

class HouseholdRows {
public:
    HouseholdRows(TransferContext context, THouseholdSide side);

    const THouseholdSide& Side() const { return side_; }
    void SetCaption(const QString& caption) { side_.caption = caption; }
    // Reads the rows again in the order, keeping the current row when it is still there.
    void Load(std::optional<int> keepApt2Id);
    void Reload();
    const std::vector<TDetailRow>& Rows() const { return rows_; }
    int CurrentIndex() const { return current_; }
    const TDetailRow* Current() const;
    void SetCurrentIndex(int index);
    const std::set<int>& Selection() const { return selection_; }  // Apt2IDs
    void SetSelection(std::set<int> ids) { selection_ = std::move(ids); }
    void ClearSelection() { selection_.clear(); }
    // The selected rows, or the current one when none is selected.
    std::vector<int> Targets() const;

    // "전체선택": every row, back to the first.
    void SelectAll();
    // "삭 제": the log line (whatever the answer), the question, then the rows.
    void Delete();
    // "선택자료 이체금액 수정": the amount asked for, checked as a typed amount is.
    void ChangeSelectionAmount();
    // "오류 계좌 검색", from the current row on.
    void FindBadAccount();
    // "검 색": true when a row was found (it is then the current row).
    bool Search(const TRowSearch& search, bool fromStart);
    // "정 렬".
    void SetSort(TDetailSort sort);
    TDetailSort Sort() const { return sort_; }
    void SetSortQuietly(TDetailSort sort) { sort_ = sort; }

    // Stores a new amount for the current row while it is as this desk read it, which then
    // shows it at once; anything but Done changed nothing (detail says why).
    TChangeOutcome StoreCurrentAmount(qint64 amount, QString* detail);
    // Reports a change of several rows that failed and was undone, or that another desk was
    // in the way of (the rows are read again then).
    void ReportUndone(const QString& what, const QString& detail);
    void ReportNotDone(TChangeOutcome outcome, const QString& what, const QString& detail);

private:
    // One amount, while the row is as read (state and amount).
    TChangeOutcome StoreAmount(const TDetailRow& row, qint64 amount, QString* detail);
    // The row as this desk read it.
    const TDetailRow* RowRead(int apt2Id) const;
    // Runs a change of the rows in one transaction, with the batch held against another
    // desk's send; the change returns anything but Done to undo it all.
    TChangeOutcome ChangeInTransaction(const std::function<TChangeOutcome(QString*)>& change,
                                       QString* detail);

    TransferContext ctx_;
    THouseholdSide side_;
    std::vector<TDetailRow> rows_;
    int current_ = -1;
    std::set<int> selection_;
    TDetailSort sort_ = TDetailSort::None;
};

}  // namespace wardbank
