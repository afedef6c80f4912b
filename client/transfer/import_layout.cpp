/*
 * Reads, writes and deletes the rows of table APTCONV as TLayoutRecord values. Every statement
 * names the pair columns in kPairColumns order, so Read can map the two columns of field k by
 * position. StoreLayout binds its values in that same order, writes the unused ninth pair as
 * zeros, and turns a store error into a TLayoutStoreResult that the editor can explain.
 */
#include "client/transfer/import_layout.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "client/data/schema.h"
#include "client/data/store_engine.h"
#include "client/transfer/sql_steps.h"

namespace wardbank {

namespace {

// The stored pairs in the order of the layout fields.
constexpr const char* kPairColumns[kLayoutFieldCount][2] = {
    {"DongS", "DongN"},         {"HoS", "HoN"},          {"NameS", "NameN"},
    {"BankCodeS", "BankCodeN"}, {"BankNoS", "BankNoN"},  {"IcheMoneyS", "IcheMoneyN"},
    {"IcheDateS", "IcheDateN"}, {"NapbuNoS", "NapbuNoN"}};

// Joins the pair columns as "DongS, DongN, HoS, ..." for the SELECT, INSERT and UPDATE text, so
// every statement lists them in one order.
QString PairColumnList() {
    QStringList names;
    for (const auto& pair : kPairColumns)
        names << QString::fromLatin1(pair[0]) << QString::fromLatin1(pair[1]);
    return names.join(QStringLiteral(", "));
}

// A NULL column, or one that is not a whole number, becomes nullopt, so the editor shows that cell
// empty.
std::optional<int> Number(const QVariant& v) {
    if (v.isNull()) return std::nullopt;
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// Field k takes result column 2+2k as its start and 3+2k as its size. Field 0 reads columns 2 and
// 3 (DongS, DongN); field 7 reads columns 16 and 17 (NapbuNoS, NapbuNoN).
std::vector<TLayoutRecord> Read(QSqlQuery& q) {
    std::vector<TLayoutRecord> layouts;
    while (q.next()) {
        TLayoutRecord r;
        r.Name = q.value(0).toString();
        r.Len = q.value(1).toInt();
        for (int k = 0; k < kLayoutFieldCount; ++k)
            r.fields[std::size_t(k)] = {Number(q.value(2 + 2 * k)), Number(q.value(3 + 2 * k))};
        layouts.push_back(r);
    }
    return layouts;
}

}  // namespace

QString LayoutFieldCaption(int field) {
    static const char* captions[kLayoutFieldCount] = {
        "동", "호", "입주자명", "은행코드", "계좌번호", "이체금액", "주민번호", "예금주명"};
    // An index outside the fields yields an empty caption.
    return field >= 0 && field < kLayoutFieldCount ? QString::fromUtf8(captions[field]) : QString();
}

std::vector<TLayoutRecord> LoadLayouts(QSqlDatabase db) {
    QSqlQuery q(db);
    ReadForwardOnly(q);
    // A failed query returns an empty list, which looks the same as a table with no layouts.
    if (!q.exec(QStringLiteral("SELECT Name, Len, %1 FROM APTCONV ORDER BY Name")
                    .arg(PairColumnList())))
        return {};
    return Read(q);
}

std::optional<TLayoutRecord> FindLayout(QSqlDatabase db, const QString& name) {
    QSqlQuery q(db);
    ReadForwardOnly(q);
    // The name is bound as a parameter. A failed statement and a missing name both give nothing.
    if (!RunStatement(q,
                      QStringLiteral("SELECT Name, Len, %1 FROM APTCONV WHERE Name = ?")
                          .arg(PairColumnList()),
                      {name}, nullptr))
        return std::nullopt;
    auto found = Read(q);
    if (found.empty()) return std::nullopt;
    return found.front();
}

TLayoutStoreResult StoreLayout(QSqlDatabase db, const QString& oldName, const TLayoutRecord& layout,
                               QString* error) {
    // A blank name stops before the store is asked and leaves error untouched, so the caller
    // supplies its own message.
    if (layout.Name.trimmed().isEmpty()) return TLayoutStoreResult::MissingValue;
    if (QString refused = CheckFieldValue("APTCONV", "Name", layout.Name); !refused.isEmpty()) {
        if (error) *error = refused;
        return TLayoutStoreResult::MissingValue;
    }
    // Values go in statement order: Name, Len, then the start and size of each field, with nullopt
    // written as 0.
    QVariantList values{layout.Name, layout.Len};
    for (const TLayoutField& f : layout.fields) {
        values << f.start.value_or(0) << f.size.value_or(0);
    }
    // BankNameS and BankNameN close the list, making 20 values for the 20 placeholders of the
    // INSERT.
    values << 0 << 0;  // the ninth pair
    QSqlQuery q(db);
    bool ok;
    if (oldName.isEmpty()) {
        ok =
            RunStatement(q,
                         QStringLiteral("INSERT INTO APTCONV (Name, Len, %1, BankNameS, BankNameN) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                        "?, ?, ?, ?)")
                             .arg(PairColumnList()),
                         values, error);
    } else {
        QStringList sets{QStringLiteral("Name = ?"), QStringLiteral("Len = ?")};
        for (const auto& pair : kPairColumns)
            sets << QString::fromLatin1(pair[0]) + QStringLiteral(" = ?")
                 << QString::fromLatin1(pair[1]) + QStringLiteral(" = ?");
        sets << QStringLiteral("BankNameS = ?") << QStringLiteral("BankNameN = ?");
        // The WHERE placeholder follows the 20 SET values. The old name finds the row and the new
        // name replaces it, so an edit may rename the layout.
        values << oldName;
        ok = RunStatement(
            q, QStringLiteral("UPDATE APTCONV SET %1 WHERE Name = ?").arg(sets.join(u',')), values,
            error);
    }
    if (ok) return TLayoutStoreResult::Stored;
    // Only a duplicate key is told apart, as a name already in use. Every other failure is Failed,
    // with error holding the store's words.
    return ClassifyStoreError(q.lastError()) == StoreError::DuplicateKey
               ? TLayoutStoreResult::DuplicateName
               : TLayoutStoreResult::Failed;
}

bool DeleteLayout(QSqlDatabase db, const QString& name, QString* error) {
    return RunStatement(db, QStringLiteral("DELETE FROM APTCONV WHERE Name = ?"), {name}, error);
}

}  // namespace wardbank
