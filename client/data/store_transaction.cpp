/*
 * Holds one transaction on a connection. The constructor begins it, Commit or Rollback ends it
 * once, and the destructor rolls back whatever is still open. StoreFailureInKorean rewrites only
 * the disk-full words.
 */
#include "client/data/store_transaction.h"

#include <QSqlError>

namespace wardbank {

StoreTransaction::StoreTransaction(QSqlDatabase db) : db_(std::move(db)) {
    // A closed connection never begins a transaction, and lastError then gives the reason.
    active_ = db_.isOpen() && db_.transaction();
    if (!active_) error_ = db_.lastError().text();
}

StoreTransaction::~StoreTransaction() {
    Rollback();
}

bool StoreTransaction::Commit() {
    if (!active_) return false;
    // The transaction is marked ended before committing, so a failed commit is rolled back here
    // and not again by the destructor.
    active_ = false;
    if (db_.commit()) return true;
    error_ = db_.lastError().text();
    db_.rollback();
    return false;
}

void StoreTransaction::Rollback() {
    if (!active_) return;
    active_ = false;
    db_.rollback();
}

QString StoreFailureInKorean(const QString& storeWords, const QString& dataFolder) {
    const bool full = storeWords.contains(QLatin1String("disk is full"), Qt::CaseInsensitive) ||
                      storeWords.contains(QLatin1String("No space left"), Qt::CaseInsensitive);
    if (!full) return storeWords;
    return QStringLiteral(
               "디스크에 빈 공간이 없어 자료를 저장하지 못했습니다 (%1). 디스크를 "
               "정리한 뒤 다시 하십시오. [%2]")
        .arg(dataFolder, storeWords);
}

}  // namespace wardbank
