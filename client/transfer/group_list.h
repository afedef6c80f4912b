#pragma once
// The group templates without their window: the rows of GroupAp1, browse and edit states,
// a new group, the header save with the institution's password check, delete, hold and
// release, the duplicate of a group, search and sort. TfmGroupApt1 draws it.

#include <QString>
#include <optional>
#include <set>
#include <vector>

#include "client/transfer/batch_list.h"
#include "client/transfer/transfer_context.h"

namespace wardbank {

struct TGroupRow {
    int AptID = 0;
    QString GroupName, GiganID, GiganName, Pass, Bigo, IcheDate;
    std::optional<int> State;
    qint64 TotNo = 0, TotMoney = 0;
};

enum class TGroupSort { None, Name, Institution };
QString GroupSortCaption(TGroupSort sort);
inline constexpr TGroupSort kGroupSorts[] = {TGroupSort::None, TGroupSort::Name,
                                             TGroupSort::Institution};

struct TGroupListButtons {
    bool grid = false, input = false, edit = false, del = false, copy = false, detail = false,
         search = false, sort = false, save = false, cancel = false, close = false, editors = false;
};

// The header editor a failed save sends the focus to.
enum class TGroupEditor { None, Name, Institution, Password, Remark };

struct TGroupSearch {
    QString name;     // a group matches when its name begins with it; empty matches all
    QString giganId;  // empty: any institution
};

class GroupList {
public:
    explicit GroupList(TransferContext context);

    static QString Caption() { return QStringLiteral("아파트뱅킹그룹관리-관리사무소정보"); }

    void Open();
    void Reload();

    const std::vector<TGroupRow>& Rows() const { return rows_; }
    int CurrentIndex() const { return current_; }
    const TGroupRow* Current() const;
    void SetCurrentIndex(int index);
    const std::set<int>& Selection() const { return selection_; }
    void SetSelection(std::set<int> ids) { selection_ = std::move(ids); }
    void ClearSelection() { selection_.clear(); }

    bool Editing() const { return editing_; }
    bool Adding() const { return adding_; }
    TGroupListButtons Buttons() const;
    void SetSearchWindowOpen(bool open) { search_open_ = open; }

    // The institutions with a code, for the drop-down and the search window.
    std::vector<TInstitutionEntry> Institutions() const;

    // "입 력", "수 정".
    void New();
    void Edit();
    // The header being edited: what the four editors show.
    const TGroupRow& Pending() const { return pending_; }
    void SetPending(const QString& name, const QString& giganId, const QString& password,
                    const QString& bigo);
    // "저 장": true when stored; else FocusAfterFailure() says where to correct.
    bool Save();
    TGroupEditor FocusAfterFailure() const { return focus_; }
    void Cancel();

    void ToggleHold(int index);
    void Delete();
    // "복 사".
    void Duplicate();
    // "이체자료": saves first while editing; true when the rows may open. A group without an
    // institution sends the focus to the institution editor.
    bool PrepareDetail();
    bool Search(const TGroupSearch& search, bool fromStart);
    void SetSort(TGroupSort sort);
    TGroupSort Sort() const { return sort_; }
    bool Close();

private:
    void LoadRows(std::optional<int> keepId);
    bool Fail(const QString& message, TGroupEditor focus);
    void ReportUndone(const QString& what, const QString& detail);
    std::optional<int> CopyGroup(int sourceId, QString* detail);

    TransferContext ctx_;
    std::vector<TGroupRow> rows_;
    int current_ = -1;
    std::set<int> selection_;
    bool editing_ = false;
    bool adding_ = false;
    bool search_open_ = false;
    TGroupRow pending_;
    TGroupEditor focus_ = TGroupEditor::None;
    TGroupSort sort_ = TGroupSort::None;
};

}  // namespace wardbank
