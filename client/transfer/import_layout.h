#pragma once
// Import layouts as table APTCONV keeps them: a name, the record length (0 for lines) and a
// start and size per household field. The pairs are used by position, not by their names:
// the seventh pair (IcheDateS/N) holds the registration number, the eighth (NapbuNoS/N) the
// account holder, and the ninth is not used.

#include <QSqlDatabase>
#include <QString>
#include <array>
#include <vector>

#include "client/transfer/row_conversion.h"

namespace wardbank {

struct TLayoutRecord {
    QString Name;
    int Len = 0;
    std::array<TLayoutField, kLayoutFieldCount> fields{};

    TImportLayout Layout() const { return {fields}; }
};

// The grid captions of the eight fields, in order ("동", "호", "입주자명", ...).
QString LayoutFieldCaption(int field);

// Every layout in name order. A start or size the table holds no number for is nullopt.
std::vector<TLayoutRecord> LoadLayouts(QSqlDatabase db);
// The layout of that name; nothing when there is none.
std::optional<TLayoutRecord> FindLayout(QSqlDatabase db, const QString& name);

enum class TLayoutStoreResult { Stored, DuplicateName, MissingValue, Failed };

// Inserts (oldName empty) or replaces the layout called oldName. Starts and sizes that are
// nullopt are stored as 0. On anything but Stored, error holds the store's words.
TLayoutStoreResult StoreLayout(QSqlDatabase db, const QString& oldName, const TLayoutRecord& layout,
                               QString* error);
bool DeleteLayout(QSqlDatabase db, const QString& name, QString* error);

}  // namespace wardbank
