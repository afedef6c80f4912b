#pragma once
// Small statement helpers of the transfer logic: every value is bound, never pasted, and a
// failure hands back the store's own words for the log.

#include <QSqlDatabase>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariantList>
#include <initializer_list>
#include <optional>
#include <utility>

namespace wardbank {

// Prepares and runs one statement with its values; on failure fills error.
bool RunStatement(QSqlQuery& query, const QString& sql, const QVariantList& values, QString* error);
// The same for a statement whose result is not read.
bool RunStatement(QSqlDatabase db, const QString& sql, const QVariantList& values, QString* error);

// Runs a change of rows; how many rows it changed, or nothing on failure (error filled).
std::optional<int> RunChange(QSqlDatabase db, const QString& sql, const QVariantList& values,
                             QString* error);

// A record of named values, as TDM1::InsertChecked takes it.
QSqlRecord MakeRecord(std::initializer_list<std::pair<const char*, QVariant>> fields);
void PutField(QSqlRecord& record, const char* name, const QVariant& value);

}  // namespace wardbank
