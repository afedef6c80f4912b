#include "client/transfer/row_conversion.h"

#include <sqlite3.h>

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <limits>

#include "client/data/codes.h"
#include "client/data/schema.h"
#include "client/log/text.h"
#include "client/transfer/account_check.h"
#include "platform/text/cp949.h"

namespace wardbank {

namespace {

// Bank code "11" keeps its accounts in 11 digits; a 14-digit number with a "000" prefix is
// the same account written long.
constexpr int kLongAccountDigits = 14;
const QString kLongAccountPrefix = QStringLiteral("000");
const QString kShortAccountBank = QStringLiteral("11");

std::optional<QString> Piece(const QByteArray& record, const TLayoutField& field) {
    if (!field.start || !field.size) return std::nullopt;
    return RecordPiece(record, *field.start, *field.size);
}

bool AllDigits(const QString& text) {
    return IsAllDigits(text);
}

// Reads the bank code field: one character gets a leading zero, then two digits of at least 1.
enum class BankVerdict { Ok, Malformed, OutOfRange };
BankVerdict CheckBankCode(QString& code, const TConversionRules& rules) {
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
    const qsizetype from = std::max(start, 1) - 1;
    if (from >= record.size()) return {};
    const QByteArray bytes = record.mid(from, size);
    return QString::fromStdString(platform::text::FromCp949(bytes.toStdString()));
}

double WholeNumberOrZero(const QString& text) {
    const QString t = text.trimmed();
    const QString digits = t.startsWith(u'-') || t.startsWith(u'+') ? t.mid(1) : t;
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
    if (whole.isEmpty() && point >= 0 && !fraction.isEmpty()) whole = QStringLiteral("0");
    if (!AllDigits(whole)) return std::nullopt;
    bool ok = false;
    const qint64 value = whole.toLongLong(&ok);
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
    QString digits = StripChar(StripChar(*account, u'-'), u' ');
    if (!AllDigits(digits)) return fail("계좌번호 오류");
    if (code == kShortAccountBank && digits.size() == kLongAccountDigits &&
        digits.startsWith(kLongAccountPrefix))
        digits = digits.right(kLongAccountDigits - kLongAccountPrefix.size());
    if (!AccountNumberIsValid(code, digits)) return fail("계좌번호 오류");
    row.BankNo = AccountDisplayForm(code, digits);

    const auto amount = Piece(record, f[kLayoutAmount]);
    if (!amount) return fail("이체금액 오류");
    const auto money = ParseMoney(StripChar(amount->trimmed(), u','));
    if (!money) return fail("이체금액 오류");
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

bool StoreHouseholdRow(QSqlDatabase db, const QString& table, int aptId, const QString& icheDate,
                       const THouseholdRow& row, QString* error) {
    HouseholdRowWriter writer(db, table, aptId, icheDate);
    return writer.Store(row, error);
}

// The insert runs on the connection's own SQLite handle: binding through the generic query
// layer costs several times what SQLite itself needs for a row, and a file of a hundred
// thousand households is stored row by row. The statement takes part in the connection's open
// transaction like any other.
struct HouseholdRowWriter::Statement {
    explicit Statement(QSqlDatabase database) : db(std::move(database)), next(db) {}
    ~Statement() { sqlite3_finalize(insert); }
    QSqlDatabase db;
    sqlite3* handle = nullptr;
    sqlite3_stmt* insert = nullptr;
    QSqlQuery next;
    bool prepared = false;
};

namespace {

sqlite3* SqliteHandle(const QSqlDatabase& db) {
    if (!db.isOpen() || !db.driver()) return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// Binds a text as the statement's copy of its UTF-16 units; a null text (an absent field) is
// stored as NULL and an empty one as empty text, as the query layer stores them.
int BindText(sqlite3_stmt* statement, int index, const QString& text) {
    if (text.isNull()) return sqlite3_bind_null(statement, index);
    return sqlite3_bind_text16(statement, index, text.utf16(), int(text.size() * 2),
                               SQLITE_TRANSIENT);
}

// The CP949 width of a text, at most two bytes a character; exact for the Korean and ASCII
// texts of a household, never below the real width.
qsizetype WidthBound(const QString& text) {
    qsizetype width = 0;
    for (const QChar c : text)
        width += c.unicode() < 0x80 ? 1 : 2;
    return width;
}

}  // namespace

HouseholdRowWriter::HouseholdRowWriter(QSqlDatabase db, const QString& table, int aptId,
                                       QString icheDate)
    : apt_id_(aptId), iche_date_(std::move(icheDate)), statement_(std::make_unique<Statement>(db)) {
    // Only the two row tables take household rows.
    const TTableDef* def = FindTable(table);
    if (def && (table.compare(u"Apt2", Qt::CaseInsensitive) == 0 ||
                table.compare(u"GroupAp2", Qt::CaseInsensitive) == 0))
        table_ = QString::fromLatin1(def->name);
    if (table_.isEmpty()) return;
    for (std::size_t i = 0; i < kTextFields.size(); ++i)
        text_sizes_[i] = TextFieldSize(table_, QString::fromLatin1(kTextFields[i])).value_or(0);
    statement_->handle = SqliteHandle(db);
    if (!statement_->handle) {
        detail_ = QStringLiteral("no SQLite connection");
        return;
    }
    const QByteArray sql =
        QStringLiteral(
            "INSERT INTO %1 (AptID, IcheYebu, State, Dong, DongInt, Ho, HoInt, Bigo, "
            "BankCode, BankNo, IcheMoney, NapbuNo, Kita, IcheDate, DataNo) VALUES (?, "
            "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(table_)
            .toUtf8();
    if (sqlite3_prepare_v2(statement_->handle, sql.constData(), int(sql.size()),
                           &statement_->insert, nullptr) != SQLITE_OK) {
        detail_ = QString::fromUtf8(sqlite3_errmsg(statement_->handle));
        return;
    }
    statement_->prepared = statement_->next.prepare(
        QStringLiteral("SELECT COALESCE(MAX(DataNo), 0) + 1 FROM %1 WHERE AptID = ?").arg(table_));
}

HouseholdRowWriter::~HouseholdRowWriter() = default;

bool HouseholdRowWriter::Store(const THouseholdRow& row, QString* error) {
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
        if (WidthBound(*texts[i]) <= text_sizes_[i]) continue;
        if (QString refused =
                CheckFieldValue(table_, QString::fromLatin1(kTextFields[i]), *texts[i]);
            !refused.isEmpty())
            return fail(refused);
    }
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
    sqlite3_stmt* insert = statement_->insert;
    int bound = sqlite3_bind_int(insert, 1, apt_id_);
    auto bind = [&](int result) {
        if (bound == SQLITE_OK) bound = result;
    };
    bind(sqlite3_bind_text(insert, 2, kFlagNoResult, -1, SQLITE_STATIC));
    bind(sqlite3_bind_int(insert, 3, kStateReady));
    bind(BindText(insert, 4, row.Dong));
    bind(sqlite3_bind_double(insert, 5, row.DongInt));
    bind(BindText(insert, 6, row.Ho));
    bind(sqlite3_bind_double(insert, 7, row.HoInt));
    bind(BindText(insert, 8, row.Bigo));
    bind(BindText(insert, 9, row.BankCode));
    bind(BindText(insert, 10, row.BankNo));
    bind(sqlite3_bind_int64(insert, 11, row.IcheMoney));
    bind(BindText(insert, 12, row.NapbuNo));
    bind(BindText(insert, 13, row.Kita));
    bind(iche_date_.isEmpty() ? sqlite3_bind_null(insert, 14) : BindText(insert, 14, iche_date_));
    bind(sqlite3_bind_int64(insert, 15, next_data_no_));
    const int stepped = bound == SQLITE_OK ? sqlite3_step(insert) : bound;
    if (stepped != SQLITE_DONE) detail_ = QString::fromUtf8(sqlite3_errmsg(statement_->handle));
    sqlite3_reset(insert);
    sqlite3_clear_bindings(insert);
    if (stepped != SQLITE_DONE) return fail(unknown);
    ++next_data_no_;
    return true;
}

}  // namespace wardbank
