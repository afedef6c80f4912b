/*
 * Rules shared by the record windows: which commands and widgets are enabled in each state,
 * cutting text to a CP949 byte count, the delete question, and a generic row insert or update. The
 * insert or update checks each value against the schema before building any SQL, and it reports
 * the result as stored, too long, duplicate or failed.
 */
#include "client/codes/record_rules.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include "client/data/schema.h"
#include "platform/text/cp949.h"

namespace wardbank {

TRecordButtons RecordButtons(bool editing, bool changeable, bool hasRows) {
    TRecordButtons b;
    // Editing enables only save, cancel and the editors. Browsing enables the grid, input when
    // changeable, and edit and delete when changeable with at least one row.
    if (editing) {
        b.save = b.cancel = b.editors = true;
        return b;
    }
    b.grid = true;
    b.input = changeable;
    b.edit = b.del = changeable && hasRows;
    return b;
}

QString LeadingBytes(const QString& text, int bytes) {
    // Converted to CP949 so the limit counts bytes; the cut does not split a character.
    const std::string cp949 = platform::text::ToCp949(text.toStdString());
    const auto cut = platform::text::CutAtCharBoundary(cp949, std::size_t(bytes));
    return QString::fromStdString(platform::text::FromCp949(cut));
}

QString DeleteQuestion(int count) {
    return QStringLiteral("선택된 %1 개의 자료를 삭제하시겠습니까?").arg(count);
}

TRowStoreResult StoreRow(QSqlDatabase db, const QString& table, const QSqlRecord& record,
                         const QString& keyField, const QVariant& key) {
    TRowStoreResult result;
    QStringList names;
    QVariantList values;
    for (int i = 0; i < record.count(); ++i) {
        // The first value that CheckFieldValue refuses stops the store before any SQL runs, and
        // the result names that field.
        const QString refused = CheckFieldValue(table, record.fieldName(i), record.value(i));
        if (!refused.isEmpty()) {
            result.outcome = TRowStore::TooLong;
            result.field = record.fieldName(i);
            result.detail = refused;
            return result;
        }
        names << record.fieldName(i);
        values << record.value(i);
    }
    // Table and field names come from the program's own constants; only values are bound.
    QString sql;
    if (key.isNull()) {
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(table, names.join(u','),
                       QStringList(names.size(), QStringLiteral("?")).join(u','));
    } else {
        // Example: the names Name and APID give "UPDATE UserCode SET Name = ?, APID = ? WHERE Rec
        // = ?", with the key bound last.
        sql = QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                  .arg(table, names.join(QStringLiteral(" = ?, ")), keyField);
        values << key;
    }
    QSqlQuery q(db);
    bool ok = q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    // A failed prepare skips exec, and lastError then carries the reason.
    ok = ok && q.exec();
    if (ok) {
        result.outcome = TRowStore::Stored;
        result.insertedId = q.lastInsertId();
        return result;
    }
    result.detail = q.lastError().text();
    // Only a duplicate key gets an outcome of its own; any other database error is Failed, with
    // its text kept in detail.
    result.outcome = ClassifyStoreError(q.lastError()) == StoreError::DuplicateKey
                         ? TRowStore::Duplicate
                         : TRowStore::Failed;
    return result;
}

}  // namespace wardbank
