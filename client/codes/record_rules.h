#pragma once
// What the institution and code windows share: the enable rules of their browse and edit
// states, the delete question, and storing one row with the store's refusals told apart.

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

namespace wardbank {

// Which commands and controls are enabled. Close is always available: it discards an edit.
struct TRecordButtons {
    bool input = false, edit = false, del = false, save = false, cancel = false, editors = false,
         grid = false;
};

// Browse: input, edit and delete for a changeable table (edit and delete only with a row),
// the grid. Edit: save, cancel and the editors, nothing else.
TRecordButtons RecordButtons(bool editing, bool changeable, bool hasRows);

// The first `bytes` CP949 bytes of a text, never ending inside a Korean character: what an
// editor with a length limit keeps.
QString LeadingBytes(const QString& text, int bytes);

// "선택된 %d 개의 자료를 삭제하시겠습니까?"
QString DeleteQuestion(int count);

enum class TRowStore {
    Stored,
    TooLong,    // a value does not fit its field; nothing was sent to the store
    Duplicate,  // a unique key refused the row
    Failed,     // any other store error
};

struct TRowStoreResult {
    TRowStore outcome = TRowStore::Failed;
    QString field;        // the field that does not fit (TooLong)
    QString detail;       // the Korean refusal (TooLong) or the store's own words (Failed)
    QVariant insertedId;  // the automatic key of an inserted row, when the table has one
};

// Inserts the record into the table, or, when key is not null, updates the row whose keyField
// holds key. Every value is checked against its field size first and bound, never pasted.
TRowStoreResult StoreRow(QSqlDatabase db, const QString& table, const QSqlRecord& record,
                         const QString& keyField = {}, const QVariant& key = {});

}  // namespace wardbank
