#pragma once
// A code table without its window: bank codes, transfer-flag codes or result codes, chosen by
// the code kind of the menu entry. Only the bank codes can be changed, and only when opened
// from the edit menu. TfmCode2 draws it.

#include <QString>
#include <optional>
#include <set>
#include <vector>

#include "client/codes/record_rules.h"
#include "client/data/codes.h"
#include "client/transfer/transfer_context.h"

namespace wardbank {

struct TCodeTableDef {
    int kind;  // TCodeKind
    const char* table;
    const char* file;  // the table's file on the first platform
    int idLength;
    int nameBytes;
    bool changeable;  // may be changed at all (from the edit menu)
};
// The table of a code kind; the bank codes for a kind that is none of the three.
const TCodeTableDef& CodeTableDef(int kind);

inline constexpr int kMaxCodes = 99;

// A code as stored: trimmed, then filled on the left with "0" to the code length, or cut to
// it when longer ("7" becomes "07").
QString StoredCode(const QString& typed, int length);

struct TCodeRow {
    QString ID;
    QString Name;
};

enum class TCodeEditor { Code, Name };

class CodeTable {
public:
    // fromEditMenu: opened from the edit menu; caption: the window's, which also starts every
    // log line.
    CodeTable(TransferContext context, int kind, bool fromEditMenu, QString caption);

    const TCodeTableDef& Def() const { return def_; }
    const QString& Caption() const { return caption_; }
    bool Changeable() const { return changeable_; }
    bool IsBankCodes() const;

    // Reads the codes in code order; browse state on the first.
    void Open();

    const std::vector<TCodeRow>& Rows() const { return rows_; }
    int CurrentIndex() const { return current_; }
    const TCodeRow* Current() const;
    void SetCurrentIndex(int index);
    // Rows of the grid's selection (indexes into Rows()).
    const std::set<int>& Selection() const { return selection_; }
    void SetSelection(std::set<int> rows);

    bool Editing() const { return editing_; }
    TRecordButtons Buttons() const;

    // What the two editors show: the pending entry while editing, else the current row.
    TCodeRow Shown() const;
    // Editors changed while editing: the code editor keeps capitals up to the code length.
    void SetPending(const QString& id, const QString& name);

    // "입 력", "수 정": false when nothing changed.
    bool New();
    bool Edit();
    // "저 장": true when stored; on false the edit stays open and FocusEditor() names the
    // editor to correct.
    bool Save();
    TCodeEditor FocusEditor() const { return focus_; }
    void Cancel();
    // "삭 제": true when rows were deleted.
    bool Delete();
    // "닫 기": a pending edit is discarded; after the bank codes were open for changing, the
    // data module reads its tables again.
    void Close();

private:
    void Load(const QString& keepId);
    int StoredCount() const;
    bool Fail(const QString& message, TCodeEditor focus);
    QString LogLine(const QString& action, const TCodeRow& row) const;

    TransferContext ctx_;
    const TCodeTableDef& def_;
    bool changeable_;
    QString caption_;
    std::vector<TCodeRow> rows_;
    int current_ = -1;
    std::set<int> selection_;
    bool editing_ = false;
    bool adding_ = false;
    TCodeRow pending_;
    QString editingId_;  // the code of the row being changed, as stored
    TCodeEditor focus_ = TCodeEditor::Code;
};

}  // namespace wardbank
