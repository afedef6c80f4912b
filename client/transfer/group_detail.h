#pragma once
// The rows of one group template without their window: rows are typed in as well as
// imported, with the checks of a typed row (amount, bank code among 10 to 15, account number
// with the question to keep a doubtful one), single and continuous entry, the duplicate of a
// row, delete, selection amount, bad accounts, search, sort, import and the closing recount.
// TfmGroupApt2 draws it.

#include <QString>
#include <set>
#include <vector>

#include "client/transfer/batch_detail.h"
#include "client/transfer/household_rows.h"
#include "client/transfer/transfer_context.h"

namespace wardbank {

// A group row is a batch row without the bank's answer.
using TGroupDetailRow = TDetailRow;

// While a group's rows are open, only these bank codes count.
inline constexpr int kGroupLowestBank = 10;
inline constexpr int kGroupHighestBank = 15;

struct TGroupDetailButtons {
    bool grid = false, input = false, edit = false, del = false, copy = false, import = false,
         search = false, sort = false, save = false, cancel = false, close = false, editors = false;
};

// The editors above the grid; a failed save sends the focus to one of them.
enum class TRowEditor { None, Dong, Ho, NapbuNo, Resident, BankCode, BankNo, Amount, Holder };

// The texts of the editors.
struct TGroupRowEntry {
    QString Dong, Ho, NapbuNo, Bigo, BankCode, BankNo, IcheMoney, Kita;
};

// The group detail's orders: no order, by account, by building and unit.
inline constexpr TDetailSort kGroupDetailSorts[] = {TDetailSort::None, TDetailSort::Account,
                                                    TDetailSort::DongHo};

class GroupDetail {
public:
    GroupDetail(TransferContext context, int groupId, qint64 amountLimit);

    void Open();
    QString Caption() const { return caption_; }
    int GroupID() const { return group_id_; }

    const std::vector<TGroupDetailRow>& Rows() const { return rows_.Rows(); }
    int CurrentIndex() const { return rows_.CurrentIndex(); }
    const TGroupDetailRow* Current() const { return rows_.Current(); }
    void SetCurrentIndex(int index);
    const std::set<int>& Selection() const { return rows_.Selection(); }
    void SetSelection(std::set<int> ids) { rows_.SetSelection(std::move(ids)); }
    void ClearSelection() { rows_.ClearSelection(); }

    bool Editing() const { return editing_; }
    bool Adding() const { return adding_; }
    bool Continuous() const { return continuous_; }
    void SetContinuous(bool on) { continuous_ = on; }
    TGroupDetailButtons Buttons() const;

    // The banks the group accepts (code and name), for the drop-down and the lookups.
    const std::vector<std::pair<QString, QString>>& Banks() const { return banks_; }
    QString BankName(const QString& code) const;
    bool HasBank(const QString& code) const;

    void New();
    void Edit();
    const TGroupRowEntry& Pending() const { return pending_; }
    void SetPending(const TGroupRowEntry& entry);
    bool Save();
    TRowEditor FocusAfterFailure() const { return focus_; }
    void Cancel();

    void Duplicate();
    void Delete();
    void SelectAll();
    void ChangeSelectionAmount();
    void FindBadAccount();
    bool Search(const TRowSearch& search, bool fromStart);
    void SetSort(TDetailSort sort);
    TDetailSort Sort() const { return rows_.Sort(); }
    TImportOutcome Import(const TImportRequest& request, const QString& programFolder);
    // Recounts the group while it is not sent. False only when the recount was undone.
    bool Close();
    void Discard() { editing_ = adding_ = false; }

private:
    bool Fail(const QString& message, TRowEditor focus);
    QString GroupDate() const;

    TransferContext ctx_;
    int group_id_;
    qint64 amount_limit_;
    QString caption_;
    std::vector<std::pair<QString, QString>> banks_;
    HouseholdRows rows_;
    bool editing_ = false, adding_ = false, continuous_ = false;
    TGroupRowEntry pending_;
    TRowEditor focus_ = TRowEditor::None;
};

}  // namespace wardbank
