#pragma once
// The institution settings without their window: the rows of UserCode, the browse and edit
// states, the editor rules of each field, and the commands (new, edit, save with its checks
// in a fixed order, cancel, delete). TfmCode1 draws it.

#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "client/codes/record_rules.h"
#include "client/transfer/transfer_context.h"

namespace wardbank {

// The editors in the order the save checks and the log line visit them.
enum class TInstField { Name, ApOut, ApIn, ApId, ApPass, ApBCode, BankNoApt };
inline constexpr int kInstFieldCount = 7;

struct TInstFieldDef {
    const char* field;    // column of UserCode
    const char* caption;  // label of the editor
    const char* logName;  // name in the log line
    int maxBytes;         // longest entry, in CP949 bytes
    bool upper;           // typed letters become capitals
    bool latin;           // the editor starts in Latin input
    bool masked;          // shown as "*"
};
const TInstFieldDef& InstFieldDef(TInstField field);

// What an editor keeps of a typed text: capitals where the field asks for them, cut to the
// field's length without splitting a Korean character.
QString ApplyInstEditorRule(TInstField field, const QString& typed);

// The collection account as stored: the component's display form of the typed number without
// its hyphens, for bank code 12. A number the component does not know is kept as typed.
QString StoredCollectionAccount(const QString& typed);

struct TInstitution {
    int Rec = 0;  // 0 for a row not stored yet
    std::array<QString, kInstFieldCount> values;
    const QString& operator[](TInstField f) const { return values[std::size_t(f)]; }
    QString& operator[](TInstField f) { return values[std::size_t(f)]; }
};

class InstitutionSettings {
public:
    // changeable: opened for editing, not for viewing. caption: the window's caption, which
    // also starts every log line.
    InstitutionSettings(TransferContext context, bool changeable, QString caption);

    const QString& Caption() const { return caption_; }
    bool Changeable() const { return changeable_; }

    // Reads the rows; browse state on the first.
    void Open();

    const std::vector<TInstitution>& Rows() const { return rows_; }
    int CurrentIndex() const { return current_; }
    const TInstitution* Current() const;
    void SetCurrentIndex(int index);

    bool Editing() const { return editing_; }
    TRecordButtons Buttons() const;

    // What the editors show: the pending entry while editing, else the current row.
    TInstitution Shown() const;
    // An editor changed while editing; the field's editor rule applies.
    void SetPending(TInstField field, const QString& text);

    // "입 력" and "수 정"; false when nothing changed (disabled, or the in-use question was
    // answered No).
    bool New();
    bool Edit();
    // "저 장": true when stored. On false the edit stays open and FocusField() names the
    // editor to correct.
    bool Save();
    std::optional<TInstField> FocusField() const { return focus_; }
    // "취 소".
    void Cancel();
    // "삭 제": true when the row was deleted.
    bool Delete();
    // "닫 기": a pending edit is discarded. Every row is written when it is saved, so nothing
    // is left to write.
    void Close();

private:
    void Load(int keepRec);
    bool InUseConfirmed();
    bool EntriesPass(const TInstitution& row);
    bool Fail(const QString& message, TInstField focus);
    std::optional<TInstField> FieldOf(const QString& column) const;
    QString LogLine(const QString& action, const TInstitution& row) const;
    bool ApIdTakenElsewhere(const QString& apId, int rec) const;

    TransferContext ctx_;
    bool changeable_;
    QString caption_;
    std::vector<TInstitution> rows_;
    int current_ = -1;
    bool editing_ = false;
    bool adding_ = false;
    TInstitution pending_;
    std::optional<TInstField> focus_;
};

}  // namespace wardbank
