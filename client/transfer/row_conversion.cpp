/*
 * Turns fixed-width CP949 records of a household file into household rows and stores them in a row
 * table. ConvertHouseholdRecord reads each field at its layout position and checks bank code,
 * account and amount against the rules. It returns either a row or the message of the first field
 * that fails. HouseholdRowWriter numbers the rows per apartment, continuing from the highest
 * existing DataNo. It sends queued rows as one server copy and falls back to single inserts when
 * the copy is refused. Refused rows are collected and returned by Flush.
 */
#include "client/transfer/row_conversion.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <limits>
#include <utility>

#include "client/data/codes.h"
#include "client/data/row_statement.h"
#include "client/data/schema.h"
#include "client/data/server_copy.h"
#include "client/log/text.h"
#include "client/transfer/account_check.h"
#include "platform/text/cp949.h"

namespace wardbank {

namespace {

// Bank code "11" keeps its accounts in 11 digits; a 14-digit number with a "000" prefix is
// the same account written long.
constexpr int kLongAccountDigits = 14;
// Example: bank 11 with 00012345678901 becomes 12345678901.
const QString kLongAccountPrefix = QStringLiteral("000");
const QString kShortAccountBank = QStringLiteral("11");

std::optional<QString> Piece(const QByteArray& record, const TLayoutField& field) {
    // A layout field without a start or a size makes the caller fail with that field's message. A
    // record too short for the field gives an empty text instead.
    if (!field.start || !field.size) return std::nullopt;
    return RecordPiece(record, *field.start, *field.size);
}

bool AllDigits(const QString& text) {
    return IsAllDigits(text);
}

// Reads the bank code field: one character gets a leading zero, then two digits of at least 1.
enum class BankVerdict { Ok, Malformed, OutOfRange };
BankVerdict CheckBankCode(QString& code, const TConversionRules& rules) {
    // A single character gets a leading zero, so 7 becomes 07. 00 is rejected below as malformed,
    // not as out of range.
    if (code.size() == 1) code.prepend(u'0');
    if (code.size() != 2 || !AllDigits(code)) return BankVerdict::Malformed;
    const int number = code.toInt();
    if (number < 1) return BankVerdict::Malformed;
    if (number < rules.lowestBank || number > rules.highestBank) return BankVerdict::OutOfRange;
    return BankVerdict::Ok;
}

}  // namespace

QString RecordPiece(const QByteArray& record, int start, int size) {
    if (size <= 0) return {};
    // Start counts from 1, and a start of 0 or less is read as 1. Example: start 5, size 3 takes
    // bytes 4 to 6 counting from 0.
    const qsizetype from = std::max(start, 1) - 1;
    if (from >= record.size()) return {};
    const QByteArray bytes = record.mid(from, size);
    // Positions and sizes count CP949 bytes, so the cut is made before the bytes are decoded.
    return QString::fromStdString(platform::text::FromCp949(bytes.toStdString()));
}

double WholeNumberOrZero(const QString& text) {
    const QString t = text.trimmed();
    const QString digits = t.startsWith(u'-') || t.startsWith(u'+') ? t.mid(1) : t;
    // Anything else gives 0, not a failure. Example: 101 gives 101.0, -3 gives -3.0, 12A gives 0.
    if (!AllDigits(digits) || digits.size() > 15) return 0;
    qint64 whole = 0;  // 15 digits fit, and the double holds them exactly
    for (const QChar c : digits)
        whole = whole * 10 + (c.unicode() - u'0');
    const double value = double(whole);
    return t.startsWith(u'-') ? -value : value;
}

std::optional<qint64> ParseMoney(const QString& text) {
    QString t = text.trimmed();
    const bool negative = t.startsWith(u'-');
    if (negative || t.startsWith(u'+')) t.remove(0, 1);
    const qsizetype point = t.indexOf(u'.');
    QString whole = point < 0 ? t : t.left(point);
    const QString fraction = point < 0 ? QString() : t.mid(point + 1);
    // Amounts are whole won: a fraction is accepted only when it is all zeros.
    if (point >= 0 && !fraction.isEmpty() &&
        !(AllDigits(fraction) && fraction.count(u'0') == fraction.size()))
        return std::nullopt;
    // A value with nothing before the point, such as .00, is read as 0.
    if (whole.isEmpty() && point >= 0 && !fraction.isEmpty()) whole = QStringLiteral("0");
    if (!AllDigits(whole)) return std::nullopt;
    bool ok = false;
    const qint64 value = whole.toLongLong(&ok);
    // Values above half of the qint64 range are refused, which leaves room to add amounts later.
    if (!ok || value > std::numeric_limits<qint64>::max() / 2) return std::nullopt;
    return negative ? -value : value;
}

TConversionResult ConvertHouseholdRecord(const QByteArray& record, const TImportLayout& layout,
                                         const TConversionRules& rules) {
    auto fail = [](const char* message) {
        return TConversionResult{std::nullopt, QString::fromUtf8(message)};
    };
    const auto& f = layout.fields;
    THouseholdRow row;

    // Fields are checked in a fixed order: dong, ho, resident, bank, account, amount, resident
    // number, holder. The first failure ends the conversion with its message.
    const auto dong = Piece(record, f[kLayoutDong]);
    if (!dong) return fail("동 오류");
    row.Dong = dong->trimmed();
    row.DongInt = WholeNumberOrZero(row.Dong);

    const auto ho = Piece(record, f[kLayoutHo]);
    if (!ho) return fail("호 오류");
    row.Ho = ho->trimmed();
    row.HoInt = WholeNumberOrZero(row.Ho);

    const auto resident = Piece(record, f[kLayoutResident]);
    if (!resident) return fail("입주자 오류");
    row.Bigo = resident->trimmed();

    const auto bank = Piece(record, f[kLayoutBankCode]);
    if (!bank) return fail("은행코드 오류");
    QString code = bank->trimmed();
    switch (CheckBankCode(code, rules)) {
        case BankVerdict::Malformed:
            return fail("은행코드 오류");
        case BankVerdict::OutOfRange:
            return fail("타행계좌 처리불가");
        case BankVerdict::Ok:
            row.BankCode = code;
    }

    const auto account = Piece(record, f[kLayoutBankNo]);
    if (!account) return fail("계좌번호 오류");
    // Dashes and spaces are removed before the digits are checked, so 123-45 6 becomes 123456.
    QString digits = StripChar(StripChar(*account, u'-'), u' ');
    if (!AllDigits(digits)) return fail("계좌번호 오류");
    if (code == kShortAccountBank && digits.size() == kLongAccountDigits &&
        digits.startsWith(kLongAccountPrefix))
        digits = digits.right(kLongAccountDigits - kLongAccountPrefix.size());
    if (!AccountNumberIsValid(code, digits)) return fail("계좌번호 오류");
    // Only the digits are validated; the stored account number is the bank's display form.
    row.BankNo = AccountDisplayForm(code, digits);

    const auto amount = Piece(record, f[kLayoutAmount]);
    if (!amount) return fail("이체금액 오류");
    // Commas are removed first, so 1,500,000 is parsed as 1500000.
    const auto money = ParseMoney(StripChar(amount->trimmed(), u','));
    // A negative amount is no transfer; it would only stop every later send of the batch.
    if (!money || *money < 0) return fail("이체금액 오류");
    // An amount equal to the limit is accepted; only a larger one fails.
    if (*money > rules.amountLimit) return fail("이체금액 한도 초과");
    row.IcheMoney = *money;

    const auto napbu = Piece(record, f[kLayoutNapbuNo]);
    if (!napbu) return fail("주민등록번호 오류");
    row.NapbuNo = StripChar(napbu->trimmed(), u'-');

    const auto holder = Piece(record, f[kLayoutHolder]);
    if (!holder) return fail("예금주명 오류");
    row.Kita = holder->trimmed();

    return {row, {}};
}

// Stores a single row with a writer of its own. The row may only be queued for the copy, so Flush
// is needed for it to be written. A refusal from that send is reported through the first late
// error.
bool StoreHouseholdRow(QSqlDatabase db, const QString& table, int aptId, const QString& icheDate,
                       const THouseholdRow& row, QString* error) {
    HouseholdRowWriter writer(db, table, aptId, icheDate);
    if (!writer.Store(row, error)) return false;
    const std::vector<TLateRefusal> late = writer.Flush();
    if (late.empty()) return true;
    if (error) *error = late.front().error;
    return false;
}

namespace {

// The column order matches the 15 insert placeholders and the order of the fields sent to the copy
// in StoreWaiting.
constexpr const char* kHouseholdColumns =
    "(AptID, IcheYebu, State, Dong, DongInt, Ho, HoInt, Bigo, BankCode, BankNo, IcheMoney, "
    "NapbuNo, Kita, IcheDate, DataNo)";

// The CP949 width of a text, at most two bytes a character; exact for the Korean and ASCII
// texts of a household, never below the real width.
qsizetype WidthBound(const QString& text) {
    qsizetype width = 0;
    for (const QChar c : text)
        width += c.unicode() < 0x80 ? 1 : 2;
    return width;
}

}  // namespace

// A file of a hundred thousand households is stored row by row; a row the store refuses is
// listed and the others stay.
struct HouseholdRowWriter::Statement {
    // Holds three statements on one connection: the insert for one row at a time, the bulk copy
    // for queued rows, and the query for the next DataNo.
    Statement(const QSqlDatabase& database, const QString& table)
        : insert(database, QStringLiteral("INSERT INTO %1 %2 VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                          "?, ?, ?, ?, ?, ?)")
                               .arg(table, QLatin1String(kHouseholdColumns))
                               .toStdString()),
          copy(database, (table + u' ' + QLatin1String(kHouseholdColumns)).toStdString()),
          next(database) {}
    RowStatement insert;
    ServerRowCopy copy;
    QSqlQuery next;
    bool prepared = false;
};

HouseholdRowWriter::HouseholdRowWriter(QSqlDatabase db, const QString& table, int aptId,
                                       QString icheDate)
    : apt_id_(aptId), iche_date_(std::move(icheDate)) {
    // Only the two row tables take household rows.
    const TTableDef* def = FindTable(table);
    // The table name is matched without regard to case, and the stored name comes from the schema
    // definition. Any other table leaves table_ empty.
    if (def && (table.compare(u"Apt2", Qt::CaseInsensitive) == 0 ||
                table.compare(u"GroupAp2", Qt::CaseInsensitive) == 0))
        table_ = QString::fromLatin1(def->name);
    // With an unknown table, the sizes and statements are built for Apt2. The early return below
    // then leaves prepared false, so every Store fails.
    const QString name = table_.isEmpty() ? QStringLiteral("Apt2") : table_;
    for (std::size_t i = 0; i < kTextFields.size(); ++i)
        text_sizes_[i] = TextFieldSize(name, QString::fromLatin1(kTextFields[i])).value_or(0);
    statement_ = std::make_unique<Statement>(db, name);
    if (table_.isEmpty()) return;
    if (!statement_->insert.Prepared()) {
        detail_ = statement_->insert.Error();
        return;
    }
    // prepared becomes true only when both the insert and this query were prepared.
    statement_->prepared = statement_->next.prepare(
        QStringLiteral("SELECT COALESCE(MAX(DataNo), 0) + 1 FROM %1 WHERE AptID = ?").arg(table_));
}

HouseholdRowWriter::~HouseholdRowWriter() = default;

bool HouseholdRowWriter::Store(const THouseholdRow& row, QString* error, TRowSource source) {
    const QString unknown = QStringLiteral("알수없는 오류");
    auto fail = [&](const QString& message) {
        if (error) *error = message;
        return false;
    };
    if (!statement_->prepared) return fail(unknown);
    // Over-long text is refused with its own message rather than cut. Most texts are short
    // enough at two bytes a character; only the others are measured exactly.
    const std::array<const QString*, kTextFields.size()> texts = {
        &row.Dong, &row.Ho, &row.Bigo, &row.BankCode, &row.BankNo, &row.NapbuNo, &row.Kita};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // A text whose upper bound fits its column needs no exact measure; only longer texts go to
        // CheckFieldValue.
        if (WidthBound(*texts[i]) <= text_sizes_[i]) continue;
        if (QString refused =
                CheckFieldValue(table_, QString::fromLatin1(kTextFields[i]), *texts[i]);
            !refused.isEmpty())
            return fail(refused);
    }
    // The next DataNo is read once per writer. COALESCE makes an apartment with no rows start at
    // 1, and an existing maximum of 40 gives 41.
    if (next_data_no_ == 0) {
        QSqlQuery& next = statement_->next;
        next.addBindValue(apt_id_);
        if (!next.exec() || !next.next()) {
            detail_ = next.lastError().text();
            return fail(unknown);
        }
        next_data_no_ = next.value(0).toLongLong();
        next.finish();
    }
    // Without a usable copy, each row is inserted and numbered at once.
    if (!statement_->copy.Usable()) return Insert(row, error);
    // Queued rows get their numbers only when the queue is sent.
    waiting_.push_back({row, std::move(source)});
    if (waiting_.size() >= kRowsPerCopy) StoreWaiting();
    return true;
}

bool HouseholdRowWriter::Insert(const THouseholdRow& row, QString* error) {
    RowStatement& insert = statement_->insert;
    insert.BindInt(1, apt_id_);
    insert.BindUtf8(2, kFlagNoResult);
    insert.BindInt(3, kStateReady);
    insert.BindText(4, row.Dong);
    insert.BindDouble(5, row.DongInt);
    insert.BindText(6, row.Ho);
    insert.BindDouble(7, row.HoInt);
    insert.BindText(8, row.Bigo);
    insert.BindText(9, row.BankCode);
    insert.BindText(10, row.BankNo);
    insert.BindInt(11, row.IcheMoney);
    insert.BindText(12, row.NapbuNo);
    insert.BindText(13, row.Kita);
    if (iche_date_.isEmpty())
        insert.BindNull(14);
    else
        insert.BindText(14, iche_date_);
    insert.BindInt(15, next_data_no_);
    // If the insert fails, next_data_no_ is not advanced, so a refused row leaves no gap in
    // DataNo.
    if (!insert.RunAlone()) {
        detail_ = insert.Error();
        if (error) *error = QStringLiteral("알수없는 오류");
        return false;
    }
    ++next_data_no_;
    return true;
}

void HouseholdRowWriter::StoreWaiting() {
    ServerRowCopy& copy = statement_->copy;
    // A local counter is used: next_data_no_ moves on only when the copy is accepted. Otherwise
    // the fallback inserts number the rows again from the same start.
    qint64 number = next_data_no_;
    for (const Waiting& waiting : waiting_) {
        const THouseholdRow& row = waiting.row;
        copy.Int(apt_id_);
        copy.Text(QString::fromLatin1(kFlagNoResult));
        copy.Int(kStateReady);
        copy.Text(row.Dong);
        copy.Double(row.DongInt);
        copy.Text(row.Ho);
        copy.Double(row.HoInt);
        copy.Text(row.Bigo);
        copy.Text(row.BankCode);
        copy.Text(row.BankNo);
        copy.Int(row.IcheMoney);
        copy.Text(row.NapbuNo);
        copy.Text(row.Kita);
        copy.Text(iche_date_.isEmpty() ? QString() : iche_date_);
        copy.Int(number++);
        copy.EndRow();
    }
    QString why;
    if (copy.Send(&why)) {
        next_data_no_ = number;
    } else {
        // One refused row keeps the whole copy out: the rows go one by one, so that only the
        // refused ones are left out.
        detail_ = why;
        // Each refused row keeps its source together with its message. Rows the insert accepts
        // stay stored.
        for (Waiting& waiting : waiting_) {
            QString error;
            if (!Insert(waiting.row, &error)) late_.push_back({std::move(waiting.source), error});
        }
    }
    // The queue is emptied whether the copy succeeded or not, so no row is sent twice.
    waiting_.clear();
}

std::vector<TLateRefusal> HouseholdRowWriter::Flush() {
    if (!waiting_.empty()) StoreWaiting();
    // The refusals are handed over and the list emptied, so a second Flush reports only newer
    // refusals.
    return std::exchange(late_, {});
}

}  // namespace wardbank
