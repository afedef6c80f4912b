/*
 * Keeps the UserCode institutions in memory and runs the window's commands against the database.
 * Load reads the rows ordered by Rec and picks the current one. New and Edit open a pending copy,
 * which SetPending fills through each field's editor rule. Save trims the entries, checks them,
 * stores them through StoreRow and reloads on the saved Rec. Edit and Delete first ask for
 * confirmation when Apt1 rows carry the current institution code. focus_ records the editor that a
 * failed command leaves for correction, and each stored change is logged with the caption and all
 * seven fields.
 */
#include "client/codes/institutions.h"

#include <QSqlQuery>

#include "client/log/text.h"
#include "client/transfer/account_check.h"
#include "client/transfer/sql_steps.h"

namespace wardbank {

namespace {

constexpr const char* kTable = "UserCode";
// The collection account is always put in the display form of this bank's numbers.
constexpr const char* kCollectionBankCode = "12";

// One entry per TInstField in enum order; InstFieldDef and FieldOf index this table by the enum's
// value.
constexpr TInstFieldDef kFields[kInstFieldCount] = {
    {"Name", "기 관 명 칭", "Name", 40, false, false, false},
    {"APOUT", "송신화일정보", "ApOut", 5, true, true, false},
    {"APIN", "수신화일정보", "ApIn", 5, true, true, false},
    {"APID", "기 관 코 드", "ApID", 10, false, true, false},
    {"APPASS", "기관비밀번호", "ApPass", 8, false, false, true},
    {"APBCODE", "거래은행 ID", "ApBCode", 7, true, false, false},
    {"BankNoApt", "모계좌번호", "BankNoApt", 16, false, false, false},
};

}  // namespace

const TInstFieldDef& InstFieldDef(TInstField field) {
    // There is no range check here; field must be one of the seven enum members.
    return kFields[int(field)];
}

QString ApplyInstEditorRule(TInstField field, const QString& typed) {
    const TInstFieldDef& def = InstFieldDef(field);
    // Capitals are applied first, then the byte cut. For example, "abc12x" typed for ApOut
    // (capitals, 5 bytes) becomes "ABC12"; Name keeps its case and is cut at 40 CP949 bytes.
    return LeadingBytes(def.upper ? typed.toUpper() : typed, def.maxBytes);
}

QString StoredCollectionAccount(const QString& typed) {
    // The hyphens are removed before the number is handed to AccountDisplayForm.
    const QString display =
        AccountDisplayForm(QString::fromLatin1(kCollectionBankCode), StripChar(typed, u'-'));
    // The component writes nothing for a number it does not know; storing that empty answer
    // would wipe the account the office typed.
    return display.isEmpty() ? typed.trimmed() : display;
}

InstitutionSettings::InstitutionSettings(TransferContext context, bool changeable, QString caption)
    : ctx_(std::move(context)), changeable_(changeable), caption_(std::move(caption)) {}

void InstitutionSettings::Open() {
    editing_ = adding_ = false;
    // Load(0) stays on the first row unless some row has Rec 0.
    Load(0);
}

void InstitutionSettings::Load(int keepRec) {
    rows_.clear();
    QSqlQuery q(ctx_.data.Database());
    // The column order after Rec must match the TInstField order, because query value f+1 fills
    // field f.
    if (q.exec(QStringLiteral("SELECT Rec, Name, APOUT, APIN, APID, APPASS, APBCODE, BankNoApt "
                              "FROM UserCode ORDER BY Rec"))) {
        while (q.next()) {
            TInstitution row;
            row.Rec = q.value(0).toInt();
            for (int f = 0; f < kInstFieldCount; ++f)
                row.values[std::size_t(f)] = q.value(f + 1).toString();
            rows_.push_back(row);
        }
    }
    // After a failed query or on an empty table, current_ is -1 and Current() returns null.
    // Otherwise the row whose Rec equals keepRec wins over the first row.
    current_ = rows_.empty() ? -1 : 0;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].Rec == keepRec) current_ = int(i);
}

const TInstitution* InstitutionSettings::Current() const {
    return current_ >= 0 && current_ < int(rows_.size()) ? &rows_[std::size_t(current_)] : nullptr;
}

void InstitutionSettings::SetCurrentIndex(int index) {
    // Ignored while editing, so the grid cannot move the pending entry onto another row; indexes
    // out of range are ignored as well.
    if (!editing_ && index >= 0 && index < int(rows_.size())) current_ = index;
}

TRecordButtons InstitutionSettings::Buttons() const {
    return RecordButtons(editing_, changeable_, !rows_.empty());
}

TInstitution InstitutionSettings::Shown() const {
    if (editing_) return pending_;
    // With no current row, an empty TInstitution is returned, so the editors show blanks.
    return Current() ? *Current() : TInstitution{};
}

void InstitutionSettings::SetPending(TInstField field, const QString& text) {
    // The rule applies on each change, so pending_ never holds more than a field's byte limit.
    if (editing_) pending_[field] = ApplyInstEditorRule(field, text);
}

bool InstitutionSettings::InUseConfirmed() {
    const TInstitution* row = Current();
    // With no row, or with an empty institution code, the command goes ahead without a question.
    if (!row || (*row)[TInstField::ApId].trimmed().isEmpty()) return true;
    // The code is bound: an institution code holding a quote must not end up in the statement.
    QSqlQuery q(ctx_.data.Database());
    QString error;
    // A failed query, or a count of zero, also lets the command go ahead without asking.
    if (!RunStatement(q, QStringLiteral("SELECT Count(*) Cnt FROM Apt1 WHERE GiganID = ?"),
                      {(*row)[TInstField::ApId]}, &error) ||
        !q.next() || q.value(0).toInt() == 0)
        return true;
    // No makes Edit and Delete return false without changing any state.
    return ctx_.messages.AskYesNo(
        QStringLiteral("%1 기관코드로 작성된 자료가 있습니다.\r이 설정을 변경시 해당자료가 "
                       "정상적으로 처리되지 않습니다.\r\r계속 진행하시겠습니까 ?")
            .arg(QStringLiteral("아파트뱅킹")),
        false);
}

bool InstitutionSettings::New() {
    if (!Buttons().input) return false;
    editing_ = adding_ = true;
    pending_ = {};
    focus_ = TInstField::Name;
    return true;
}

bool InstitutionSettings::Edit() {
    if (!Buttons().edit || !Current() || !InUseConfirmed()) return false;
    editing_ = true;
    adding_ = false;
    // Rec is copied with the row, so Save updates that same record.
    pending_ = *Current();
    focus_ = TInstField::Name;
    return true;
}

bool InstitutionSettings::Fail(const QString& message, TInstField focus) {
    ctx_.messages.InfoBox(message);
    focus_ = focus;
    return false;
}

// rec is the row being edited, or 0 when adding. For example, editing Rec 7 with code "X" finds
// only other rows whose APID is "X".
bool InstitutionSettings::ApIdTakenElsewhere(const QString& apId, int rec) const {
    QSqlQuery q(ctx_.data.Database());
    QString error;
    return RunStatement(q, QStringLiteral("SELECT 1 FROM UserCode WHERE APID = ? AND Rec <> ?"),
                        {apId, rec}, &error) &&
           q.next();
}

std::optional<TInstField> InstitutionSettings::FieldOf(const QString& column) const {
    for (int f = 0; f < kInstFieldCount; ++f)
        if (column.compare(QLatin1String(kFields[f].field), Qt::CaseInsensitive) == 0)
            return TInstField(f);
    return std::nullopt;
}

QString InstitutionSettings::LogLine(const QString& action, const TInstitution& row) const {
    QString line = caption_ + u' ' + action;
    for (int f = 0; f < kInstFieldCount; ++f)
        line += QStringLiteral(", %1 %2").arg(QLatin1String(kFields[f].logName),
                                              row.values[std::size_t(f)]);
    return line;
}

// Checks 1 to 7 of a save, in their order; the first failure is told and its editor named.
bool InstitutionSettings::EntriesPass(const TInstitution& row) {
    using F = TInstField;
    // The order decides which single message appears: a row with an empty name and a
    // three-character ApOut reports only the name.
    if (row[F::Name].isEmpty())
        return Fail(QStringLiteral("기관명칭 항목이 누락되었습니다."), F::Name);
    // The lengths count QString characters after trimming, so ApOut, ApIn and ApBCode need exactly
    // 5, 5 and 7 characters.
    if (row[F::ApOut].size() != 5)
        return Fail(QStringLiteral("송신화일정보를 정확히 입력하세요."), F::ApOut);
    if (row[F::ApIn].size() != 5)
        return Fail(QStringLiteral("수신화일정보를 정확히 입력하세요."), F::ApIn);
    if (row[F::ApBCode].size() != 7)
        return Fail(QStringLiteral("거래은행 ID를 정확히 입력하세요."), F::ApBCode);
    if (row[F::ApId].isEmpty())
        return Fail(QStringLiteral("아파트뱅킹 기관코드 항목이 누락되었습니다."), F::ApId);
    if (row[F::ApPass].isEmpty())
        return Fail(QStringLiteral("아파트뱅킹 비밀번호 항목이 누락되었습니다."), F::ApPass);
    // A duplicate code is only a question. Yes saves anyway, and No leaves the focus on the code
    // editor. The check runs after all the entry checks.
    if (ApIdTakenElsewhere(row[F::ApId], adding_ ? 0 : row.Rec) &&
        !ctx_.messages.AskYesNo(
            QStringLiteral("아파트뱅킹 기관코드가 중복됩니다.\r\r계속 진행하시겠습니까?"), false)) {
        focus_ = F::ApId;
        return false;
    }
    return true;
}

bool InstitutionSettings::Save() {
    if (!editing_) return false;
    using F = TInstField;
    TInstitution row = pending_;
    // ApPass and BankNoApt are not trimmed here.
    for (F f : {F::Name, F::ApOut, F::ApIn, F::ApId, F::ApBCode})
        row[f] = row[f].trimmed();
    if (!EntriesPass(row)) return false;
    // Only the copy is converted and pending_ is never touched, so a failed save leaves the
    // editors exactly as typed.
    row[F::BankNoApt] = StoredCollectionAccount(row[F::BankNoApt]);

    QSqlRecord record;
    for (int f = 0; f < kInstFieldCount; ++f)
        PutField(record, kFields[f].field, row.values[std::size_t(f)]);
    const TRowStoreResult stored =
        StoreRow(ctx_.data.Database(), QString::fromLatin1(kTable), record, QStringLiteral("Rec"),
                 adding_ ? QVariant() : QVariant(row.Rec));
    switch (stored.outcome) {
        case TRowStore::Stored:
            break;
        case TRowStore::TooLong:
            // A value too long for its column focuses that column's editor, or Name when the
            // column matches none of the seven fields.
            return Fail(stored.detail, FieldOf(stored.field).value_or(F::Name));
        case TRowStore::Duplicate:
            return Fail(QStringLiteral("기관명칭이 중복됩니다."), F::Name);
        case TRowStore::Failed:
            // Only an unclassified failure is logged with the database's text; the user sees a
            // general message.
            ctx_.Log(caption_ + QStringLiteral(" 저장 실패: ") + stored.detail, true);
            return Fail(QStringLiteral("입력한 내용이 불충분합니다."), F::Name);
    }
    ctx_.Log(LogLine(adding_ ? QStringLiteral("입력") : QStringLiteral("수정"), row));
    // When adding, the new Rec comes from the insert, so Load can select the row just added.
    const int rec = adding_ ? stored.insertedId.toInt() : row.Rec;
    editing_ = adding_ = false;
    focus_.reset();
    Load(rec);
    return true;
}

void InstitutionSettings::Cancel() {
    editing_ = adding_ = false;
    focus_.reset();
}

bool InstitutionSettings::Delete() {
    const TInstitution* row = Current();
    if (!Buttons().del || !row || !InUseConfirmed()) return false;
    if (!ctx_.messages.AskYesNo(DeleteQuestion(1), false)) return false;
    // Copied before Load clears rows_, because row points into rows_.
    const TInstitution doomed = *row;
    QString error;
    if (!RunStatement(ctx_.data.Database(), QStringLiteral("DELETE FROM UserCode WHERE Rec = ?"),
                      {doomed.Rec}, &error)) {
        ctx_.Log(caption_ + QStringLiteral(" 삭제 실패: ") + error, true);
        ctx_.messages.ErrorBox(error);
        return false;
    }
    ctx_.Log(LogLine(QStringLiteral("삭제"), doomed));
    const int keep = current_;
    Load(0);
    // Keeps the same position, or moves to the last row when the deleted row was last. For
    // example, deleting index 3 of 4 rows leaves index 2.
    if (!rows_.empty()) current_ = std::min(keep, int(rows_.size()) - 1);
    return true;
}

void InstitutionSettings::Close() {
    Cancel();
}

}  // namespace wardbank
