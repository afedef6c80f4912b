#pragma once
// The batch list without its window: the rows of Apt1 as the list shows them, the current
// row and the selection, the browse and edit states with their enable rules, and every
// command of the list (edit, save, hold and release, delete, the two copies, a new batch from
// a group, result totals, search, sort). TfmApt1 draws it and hands the user's actions here.
//
// Every change that touches several rows runs in one transaction: it happens whole or not at
// all, and a failure is reported and undone.

#include <QDate>
#include <QSqlRecord>
#include <QString>
#include <optional>
#include <set>
#include <vector>

#include "client/data/codes.h"
#include "client/transfer/household_rows.h"
#include "client/transfer/transfer_context.h"

namespace wardbank {

// One Apt1 row as the list uses it.
struct TBatchRow {
    int AptID = 0;
    QString GiganID;
    QString IcheDate, IcheEDate, SendDate, Rdate;  // YYYY-MM-DD or empty
    QString Bigo;
    int State = 0;
    qint64 TotNo = 0, TotMoney = 0;
    TBatchTotals Results;  // E1TotNo ... E1SucMon

    QString Stat() const { return StateText(State); }
    QString SDate() const { return BatchSendDate(State, SendDate); }
};

enum class TBatchSort { None, Institution, TransferDate, SendDate, State };
// The menu text of an order ("정렬 안함", "기관코드 순으로 정렬", ...).
QString BatchSortCaption(TBatchSort sort);
inline constexpr TBatchSort kBatchSorts[] = {TBatchSort::None, TBatchSort::Institution,
                                             TBatchSort::TransferDate, TBatchSort::SendDate,
                                             TBatchSort::State};

// The limit of one row when Firm.ini says nothing: 5 million won.
inline constexpr qint64 kDefaultAmountLimit = 5000000;

struct TGroupMenuEntry {
    QString caption;  // GroupName, five blanks, a backspace, TotNo and "건"; or "없 음"
    std::optional<int> groupId;  // none for "없 음"
};

// Which commands are enabled; the context menu follows the toolbar.
struct TBatchListButtons {
    bool grid = false, edit = false, del = false, detail = false, search = false, sort = false,
         results = false, print = false, group = false, save = false, cancel = false, close = false,
         listPrint = false, headerEditors = false;
};

struct TBatchSearch {
    QString giganId;   // empty: any institution
    QString from, to;  // date editor texts; empty or "--" once blanks are removed: no bound
};
enum class TSearchOutcome { Found, NotFound, BadFromDate, BadToDate };

// One institution of the search window's list.
struct TInstitutionEntry {
    QString apId, name;
};

// Why a batch is not made from a group whose rows break the amount rules, naming them.
QString GroupAmountRefusal(const QStringList& rows, qint64 amountLimit);

class BatchList {
public:
    // amountLimit: the largest amount of one row, which a batch made from a group must keep.
    explicit BatchList(TransferContext context,
                       AmountLimitSource amountLimit = FixedAmountLimit(kDefaultAmountLimit));

    static QString Caption() { return QStringLiteral("아파트뱅킹-관리사무소정보"); }

    // Reads the group menu and the batches; browse state on the first batch.
    void Open();
    // Reads the batches again, keeping the current batch when it is still there.
    void Reload();

    const std::vector<TBatchRow>& Rows() const { return rows_; }
    int CurrentIndex() const { return current_; }
    const TBatchRow* Current() const;
    void SetCurrentIndex(int index);
    bool SelectCurrentBatch(int aptId);
    const std::set<int>& Selection() const { return selection_; }  // AptIDs
    void SetSelection(std::set<int> aptIds) { selection_ = std::move(aptIds); }
    void ClearSelection() { selection_.clear(); }

    bool Editing() const { return editing_; }
    TBatchListButtons Buttons() const;
    void SetSearchWindowOpen(bool open) { search_open_ = open; }
    bool SearchWindowOpen() const { return search_open_; }

    // "수 정": starts editing the current header.
    void Edit();
    // The two header editors while editing.
    QDate PendingIcheDate() const { return pending_date_; }
    QString PendingBigo() const { return pending_bigo_; }
    void SetPendingHeader(const QDate& icheDate, const QString& bigo);
    // "저 장": true when stored; on false the edit stays open and DateNeedsFocus() tells
    // whether the date editor is the one to correct.
    bool Save();
    bool DateNeedsFocus() const { return date_needs_focus_; }
    bool LastSaveFailed() const { return last_save_failed_; }
    // "취 소".
    void Cancel();

    // Double-click: hold a ready batch or release a held one, rows first.
    void ToggleHold(int index);
    // "삭 제": the selected batches, or the current one.
    void Delete();
    // "복 사": a new batch with every row, or with the failed rows only.
    void Copy(bool failedOnly);
    // The group entries, read when the window opens.
    const std::vector<TGroupMenuEntry>& GroupMenu() const { return group_menu_; }
    // A new batch from a group template; its number, or nothing when it could not be made.
    std::optional<int> CopyGroup(int groupId);
    // A new empty batch of the first institution, to be filled by an import ("이체자료없음",
    // transfer date tomorrow); its number, or nothing when it could not be made.
    std::optional<int> NewBatch();
    // "결과보기": the result totals of the current batch.
    TBatchTotals ResultTotals() const;
    // "검 색".
    std::vector<TInstitutionEntry> Institutions() const;
    TSearchOutcome Search(const TBatchSearch& search, bool fromStart);
    // "정 렬".
    void SetSort(TBatchSort sort);
    TBatchSort Sort() const { return sort_; }
    TDetailSort DetailSort() const { return detail_sort_; }
    void SetDetailSort(TDetailSort sort) { detail_sort_ = sort; }
    // "이체자료": saves a pending edit first; true when the detail window may open.
    bool PrepareDetail();
    // "닫 기": false when the command is disabled. Every row is written as it changes, so
    // nothing is left to flush.
    bool Close();
    // The window goes away: a pending edit is discarded.
    void Discard();

private:
    void LoadGroupMenu();
    void LoadRows(std::optional<int> keepAptId);
    void EnterBrowse();
    bool HasInstitution() const;
    QString CollectionAccount() const;
    // Reports a failed multi-row change (already undone) and logs the store's words.
    void ReportUndone(const QString& what, const QString& detail);
    std::optional<int> CopyBatchRows(const QSqlRecord& source, bool failedOnly, QString* detail);
    std::optional<int> CopyGroupRows(int groupId, QString* detail);
    // The group rows whose amount is not above zero or above the limit, as the user reads them.
    QStringList RowsOutsideAmountRules(const std::vector<QSqlRecord>& rows) const;

    TransferContext ctx_;
    AmountLimitSource amount_limit_;
    std::vector<TBatchRow> rows_;
    std::vector<TGroupMenuEntry> group_menu_;
    int current_ = -1;
    std::set<int> selection_;
    bool editing_ = false;
    bool search_open_ = false;
    bool date_needs_focus_ = false;
    bool last_save_failed_ = false;
    bool refused_ = false;  // the last group copy was refused, not undone
    QDate pending_date_;
    QString pending_bigo_;
    TBatchSort sort_ = TBatchSort::None;
    TDetailSort detail_sort_ = TDetailSort::None;
};

}  // namespace wardbank
