/*
 * Holds the program's fixed table layouts as compile-time arrays of field definitions and checks
 * values against them before they are stored. Tables and fields are looked up by a linear,
 * case-insensitive name search. CheckRecord passes each generated field of a record to
 * CheckFieldValue, which picks a check by the field's kind: byte width for text, whole-number
 * range, date form or time form. Each failure comes back as a Korean message, and the field in it
 * is labelled through FieldCaption. ClassifyStoreError sorts a failed store's error into a
 * duplicate key or anything else. No state changes at run time.
 */
#include "client/data/schema.h"

#include <QDate>
#include <QSqlError>
#include <QSqlField>
#include <QTime>

#include "platform/text/ascii.h"
#include "platform/text/cp949.h"

namespace wardbank {
namespace {

using K = FieldKind;

// Each entry gives the name, the kind and, for Text only, the byte limit that CheckText enforces;
// every other kind carries 0.
constexpr TFieldDef kApt1[] = {
    {"AptID", K::Integer, 0},     {"GiganID", K::Text, 10},     {"FileGubun", K::Text, 2},
    {"BankCode", K::Text, 2},     {"MoBankNo", K::Text, 16},    {"IcheDate", K::Date, 0},
    {"IcheEDate", K::Date, 0},    {"SendDate", K::Date, 0},     {"Pass", K::Text, 8},
    {"E1TotNo", K::Integer, 0},   {"E1TotMon", K::Currency, 0}, {"E1JunNo", K::Integer, 0},
    {"E1JunMon", K::Currency, 0}, {"E1JoNo", K::Integer, 0},    {"E1JoMon", K::Currency, 0},
    {"E1SucNo", K::Integer, 0},   {"E1SucMon", K::Currency, 0}, {"Rdate", K::Date, 0},
    {"State", K::Smallint, 0},    {"Stime", K::Time, 0},        {"TotNo", K::Integer, 0},
    {"TotMoney", K::Currency, 0}, {"DataNo", K::Integer, 0},    {"Bigo", K::Text, 80},
};

constexpr TFieldDef kApt2[] = {
    {"Apt2ID", K::AutoInc, 0}, {"AptID", K::Integer, 0},   {"BankCode", K::Text, 2},
    {"BankNo", K::Text, 16},   {"IcheDate", K::Date, 0},   {"IcheMoney", K::Currency, 0},
    {"IcheYebu", K::Text, 1},  {"ResultID", K::Text, 4},   {"NapbuNo", K::Text, 24},
    {"Rdate", K::Date, 0},     {"State", K::Smallint, 0},  {"Sdate", K::Date, 0},
    {"Stime", K::Time, 0},     {"DataNo", K::Integer, 0},  {"Bigo", K::Text, 20},
    {"Kita", K::Text, 20},     {"DongInt", K::Float, 0},   {"Dong", K::Text, 10},
    {"HoInt", K::Float, 0},    {"Ho", K::Text, 10},        {"AptName", K::Text, 16},
    {"DanJi", K::Text, 10},    {"NabBuName", K::Text, 10},
};

constexpr TFieldDef kGroupAp1[] = {
    {"GroupName", K::Text, 20},   {"AptID", K::Integer, 0},  {"GiganID", K::Text, 10},
    {"FileGubun", K::Text, 2},    {"BankCode", K::Text, 2},  {"MoBankNo", K::Text, 16},
    {"IcheDate", K::Date, 0},     {"IcheEDate", K::Date, 0}, {"SendDate", K::Date, 0},
    {"Pass", K::Text, 8},         {"State", K::Smallint, 0}, {"TotNo", K::Integer, 0},
    {"TotMoney", K::Currency, 0}, {"Bigo", K::Text, 80},
};

constexpr TFieldDef kGroupAp2[] = {
    {"Apt2ID", K::AutoInc, 0}, {"AptID", K::Integer, 0},   {"BankCode", K::Text, 2},
    {"BankNo", K::Text, 16},   {"IcheDate", K::Date, 0},   {"IcheMoney", K::Currency, 0},
    {"IcheYebu", K::Text, 1},  {"ResultID", K::Text, 2},   {"NapbuNo", K::Text, 24},
    {"State", K::Smallint, 0}, {"DataNo", K::Integer, 0},  {"Bigo", K::Text, 20},
    {"Kita", K::Text, 20},     {"DongInt", K::Float, 0},   {"Dong", K::Text, 10},
    {"HoInt", K::Float, 0},    {"Ho", K::Text, 10},        {"AptName", K::Text, 16},
    {"DanJi", K::Text, 10},    {"NabBuName", K::Text, 10},
};

constexpr TFieldDef kUserCode[] = {
    {"Name", K::Text, 40},      {"APID", K::Text, 10},  {"APIN", K::Text, 5},
    {"APOUT", K::Text, 5},      {"APPASS", K::Text, 8}, {"APBCODE", K::Text, 8},
    {"BankNoApt", K::Text, 18}, {"Rec", K::AutoInc, 0},
};

constexpr TFieldDef kBankCode[] = {{"ID", K::Text, 2}, {"Name", K::Text, 20}};
constexpr TFieldDef kCodeP[] = {{"ID", K::Text, 4}, {"Name", K::Text, 40}};
constexpr TFieldDef kCodeS[] = {{"ID", K::Text, 4}, {"Name", K::Text, 40}};

constexpr TFieldDef kAptConv[] = {
    {"Name", K::Text, 20},          {"Len", K::Integer, 0},         {"DongS", K::Smallint, 0},
    {"DongN", K::Smallint, 0},      {"HoS", K::Smallint, 0},        {"HoN", K::Smallint, 0},
    {"NameS", K::Smallint, 0},      {"NameN", K::Smallint, 0},      {"BankCodeS", K::Smallint, 0},
    {"BankCodeN", K::Smallint, 0},  {"BankNoS", K::Smallint, 0},    {"BankNoN", K::Smallint, 0},
    {"IcheMoneyS", K::Smallint, 0}, {"IcheMoneyN", K::Smallint, 0}, {"IcheDateS", K::Smallint, 0},
    {"IcheDateN", K::Smallint, 0},  {"NapbuNoS", K::Smallint, 0},   {"NapbuNoN", K::Smallint, 0},
    {"BankNameS", K::Smallint, 0},  {"BankNameN", K::Smallint, 0},
};

// This order is what AllTables hands out and the order in which FindTable searches.
constexpr TTableDef kTables[] = {
    {"Apt1", kApt1},         {"Apt2", kApt2},         {"GroupAp1", kGroupAp1},
    {"GroupAp2", kGroupAp2}, {"UserCode", kUserCode}, {"BankCode", kBankCode},
    {"CodeP", kCodeP},       {"CodeS", kCodeS},       {"APTCONV", kAptConv},
};

// Every name lookup and caption match in this file goes through here, so "bigo" and "BIGO" both
// find Bigo.
bool Same(const char* a, const QString& b) {
    return platform::text::EqualsNoCase(a, b.toStdString());
}

// When FieldCaption has a caption the label shows both, as "'코드명'(Name)" for CodeP. An unknown
// field comes back as its own name, so only "'Foo'" is shown.
QString Label(const QString& table, const QString& field) {
    QString caption = FieldCaption(table, field);
    return caption == field ? QStringLiteral("'%1'").arg(field)
                            : QStringLiteral("'%1'(%2)").arg(caption, field);
}

// Whole numbers only: a fraction or text in a count or amount field is a fault, not data.
std::optional<qint64> WholeNumber(const QVariant& value) {
    // A double is accepted only when it has no fraction: 12.0 gives 12 and 12.5 is refused. Any
    // other type goes through its trimmed text, so " 42 " gives 42 but the text "4.0" is refused.
    bool ok = false;
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        double d = value.toDouble();
        if (d != static_cast<double>(static_cast<qint64>(d))) return std::nullopt;
        return static_cast<qint64>(d);
    }
    qint64 n = value.toString().trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
}

QString CheckNumber(const QString& table, const TFieldDef& f, const QVariant& value) {
    auto n = WholeNumber(value);
    if (!n)
        return QStringLiteral("%1 항목에는 숫자만 입력할 수 있습니다.").arg(Label(table, f.name));
    // Only Smallint and the two 32-bit kinds have a range. Currency reaches the default and
    // accepts any 64-bit whole number. For example, 40000 in a Smallint field yields the message
    // with -32768 and 32767.
    qint64 low = 0, high = 0;
    switch (f.kind) {
        case K::Smallint:
            low = -32768, high = 32767;
            break;
        case K::Integer:
        case K::AutoInc:
            low = INT32_MIN, high = INT32_MAX;
            break;
        default:
            return {};  // Currency: whole won in 64 bits
    }
    if (*n < low || *n > high)
        return QStringLiteral("%1 항목의 값이 허용 범위(%2 ~ %3)를 벗어났습니다.")
            .arg(Label(table, f.name))
            .arg(low)
            .arg(high);
    return {};
}

QString CheckText(const QString& table, const TFieldDef& f, const QVariant& value) {
    // The message gives half the byte limit as a count of Hangul letters: a 20-byte field reads
    // "20바이트(한글 10자)".
    const qsizetype used =
        static_cast<qsizetype>(platform::text::ByteWidth(value.toString().toStdString()));
    if (used <= f.size) return {};
    return QStringLiteral("%1 항목은 %2바이트(한글 %3자)까지 입력할 수 있습니다. (현재 %4바이트)")
        .arg(Label(table, f.name))
        .arg(f.size)
        .arg(f.size / 2)
        .arg(used);
}

}  // namespace

// The span views a static constant array, so it stays valid for the whole run.
std::span<const TTableDef> AllTables() {
    return kTables;
}

const TTableDef* FindTable(const QString& table) {
    for (const TTableDef& t : kTables)
        if (Same(t.name, table)) return &t;
    return nullptr;
}

const TFieldDef* FindField(const QString& table, const QString& field) {
    const TTableDef* t = FindTable(table);
    if (!t) return nullptr;
    for (const TFieldDef& f : t->fields)
        if (Same(f.name, field)) return &f;
    return nullptr;
}

// Nothing is returned both for an unknown table or field and for a known field of any kind other
// than Text.
std::optional<int> TextFieldSize(const QString& table, const QString& field) {
    const TFieldDef* f = FindField(table, field);
    if (!f || f->kind != K::Text) return std::nullopt;
    return f->size;
}

// The lookup comes before the null test, so an unknown field is refused even when its value is
// null.
QString CheckFieldValue(const QString& table, const QString& field, const QVariant& value) {
    const TFieldDef* f = FindField(table, field);
    if (!f) return QStringLiteral("%1 테이블에 %2 항목이 없습니다.").arg(table, field);
    if (value.isNull()) return {};
    switch (f->kind) {
        case K::Text:
            return CheckText(table, *f, value);
        case K::Float: {
            bool ok = false;
            value.toString().trimmed().toDouble(&ok);
            return ok ? QString()
                      : QStringLiteral("%1 항목에는 숫자만 입력할 수 있습니다.")
                            .arg(Label(table, f->name));
        }
        case K::Date: {
            QString text = value.typeId() == QMetaType::QDate ? value.toDate().toString(Qt::ISODate)
                                                              : value.toString();
            // The length test asks for exactly ten characters, so any text after the date, such as
            // a time part, is refused.
            bool ok = text.size() == 10 && QDate::fromString(text, Qt::ISODate).isValid();
            return ok ? QString()
                      : QStringLiteral("%1 항목의 날짜가 올바르지 않습니다. (YYYY-MM-DD)")
                            .arg(Label(table, f->name));
        }
        case K::Time: {
            QString text = value.typeId() == QMetaType::QTime
                               ? value.toTime().toString(QStringLiteral("HH:mm:ss"))
                               : value.toString();
            // Exactly eight characters are required: "9:05:00" (seven) and values with
            // milliseconds are refused.
            bool ok =
                text.size() == 8 && QTime::fromString(text, QStringLiteral("HH:mm:ss")).isValid();
            return ok ? QString()
                      : QStringLiteral("%1 항목의 시각이 올바르지 않습니다. (HH:MM:SS)")
                            .arg(Label(table, f->name));
        }
        // Integer, Smallint, AutoInc and Currency reach this branch.
        default:
            return CheckNumber(table, *f, value);
    }
}

QString CheckRecord(const QString& table, const QSqlRecord& record) {
    if (!FindTable(table)) return QStringLiteral("%1 테이블이 없습니다.").arg(table);
    for (int i = 0; i < record.count(); ++i) {
        QSqlField field = record.field(i);
        // A field marked not generated is left unchecked, even when the table lacks it.
        if (!record.isGenerated(i)) continue;
        // Fields are checked in record order, and only the first failure is reported.
        QString error = CheckFieldValue(table, field.name(), field.value());
        if (!error.isEmpty()) return error;
    }
    return {};
}

QString FieldCaption(const QString& table, const QString& field) {
    // Bigo is settled before the list below, because the list would give it the household caption
    // in every table.
    const bool header = Same("Apt1", table) || Same("GroupAp1", table);
    if (Same("Bigo", field) && header) return QStringLiteral("비고");
    if (Same("Name", field)) {
        if (Same("UserCode", table)) return QStringLiteral("기관명칭");
        if (Same("BankCode", table)) return QStringLiteral("은행명");
        if (Same("APTCONV", table)) return QStringLiteral("자료명칭");
        return QStringLiteral("코드명");
    }
    // IcheEDate shares its caption with IcheDate. A name missing here falls through to the field
    // name itself.
    static const std::pair<const char*, const char*> kCaptions[] = {
        {"AptID", "일련번호"},
        {"GiganID", "기관코드"},
        {"FileGubun", "파일구분"},
        {"BankCode", "은행코드"},
        {"MoBankNo", "모계좌번호"},
        {"IcheDate", "이체일자"},
        {"IcheEDate", "이체일자"},
        {"SendDate", "송신일자"},
        {"Pass", "기관비밀번호"},
        {"Rdate", "수신일자"},
        {"State", "상태"},
        {"Stime", "송신시각"},
        {"Sdate", "송신일자"},
        {"TotNo", "총건수"},
        {"TotMoney", "총금액"},
        {"DataNo", "처리순번"},
        {"Bigo", "입주자명"},
        {"BankNo", "계좌번호"},
        {"IcheMoney", "이체금액"},
        {"IcheYebu", "이체여부"},
        {"ResultID", "처리결과"},
        {"NapbuNo", "주민등록번호"},
        {"Kita", "예금주명"},
        {"Dong", "동"},
        {"Ho", "호"},
        {"AptName", "아파트명"},
        {"DanJi", "단지"},
        {"NabBuName", "납부자명"},
        {"GroupName", "그룹명"},
        {"APID", "기관코드"},
        {"APIN", "수신화일정보"},
        {"APOUT", "송신화일정보"},
        {"APPASS", "기관비밀번호"},
        {"APBCODE", "거래은행 ID"},
        {"BankNoApt", "모계좌번호"},
        {"ID", "코드"},
        {"Len", "레코드 길이"},
    };
    for (auto [name, caption] : kCaptions)
        if (Same(name, field)) return QString::fromUtf8(caption);
    // The name comes back as the caller spelled it, not as the layout spells it.
    return field;
}

}  // namespace wardbank

namespace wardbank {

StoreError ClassifyStoreError(const QSqlError& error) {
    if (error.type() == QSqlError::NoError) return StoreError::None;
    // SQLite's extended codes: 1555 primary key, 2067 unique; PostgreSQL's state 23505
    // unique violation; the texts as a fallback.
    const QString code = error.nativeErrorCode();
    const QString text = error.databaseText();
    // Any error that matches none of these codes or texts, a lost connection included, is reported
    // as MissingField.
    if (code == "1555" || code == "2067" || code == "23505" || text.contains("UNIQUE constraint") ||
        text.contains("PRIMARY KEY"))
        return StoreError::DuplicateKey;
    return StoreError::MissingField;
}

}  // namespace wardbank
