#pragma once
// What the program knows of its table layout: every field with its kind and, for text
// fields, the size in CP949 bytes. The database itself is made at build time from
// client/data/sql/schema.sql; a test keeps the two in step.
//
// Text sizes are enforced before storing: SQLite keeps any length, and a silent cut would
// lose data, so an over-long value is refused with a message the windows show.

#include <QSqlError>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <span>

namespace wardbank {

enum class FieldKind { Integer, Smallint, AutoInc, Currency, Float, Date, Time, Text };

struct TFieldDef {
    const char* name;
    FieldKind kind;
    int size;  // CP949 bytes for Text, 0 otherwise
};

struct TTableDef {
    const char* name;
    std::span<const TFieldDef> fields;
};

// The nine tables in a fixed order: Apt1, Apt2, GroupAp1, GroupAp2, UserCode, BankCode,
// CodeP, CodeS, APTCONV.
std::span<const TTableDef> AllTables();

// Looks up without regard to ASCII case; null when unknown.
const TTableDef* FindTable(const QString& table);
const TFieldDef* FindField(const QString& table, const QString& field);

// The CP949 byte size of a text field, or nothing when the field is not a text field.
std::optional<int> TextFieldSize(const QString& table, const QString& field);

// Checks one value against its field: text within its byte size, numbers as numbers (a
// Smallint within -32768..32767, an Integer within 32 bits), dates as YYYY-MM-DD, times as
// HH:MM:SS. A null value passes. Returns empty text when it fits, else the Korean message
// for the user, for example
//   "'입주자명'(Bigo) 항목은 20바이트(한글 10자)까지 입력할 수 있습니다. (현재 24바이트)".
QString CheckFieldValue(const QString& table, const QString& field, const QVariant& value);

// Every field of the record that the table knows is checked; the first failure is returned.
// A field the table does not have is refused as well.
QString CheckRecord(const QString& table, const QSqlRecord& record);

// The Korean caption used in messages for a field of a table ("입주자명" for Bigo of Apt2,
// "비고" for Bigo of Apt1), or the field name itself.
QString FieldCaption(const QString& table, const QString& field);

// Store errors as the record windows report them.
inline constexpr const char* kDuplicateKeyMessage = "코드가 중복됩니다.";
inline constexpr const char* kMissingFieldMessage = "필수항목이 누락되었습니다.";

enum class StoreError { None, DuplicateKey, MissingField };
// A failed insert or update: a unique or primary key conflict is DuplicateKey, anything else
// (a required field empty, a check refused) MissingField.
StoreError ClassifyStoreError(const QSqlError& error);

}  // namespace wardbank
