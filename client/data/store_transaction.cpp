#include "client/data/store_transaction.h"

#include <QSqlError>

namespace wardbank {

StoreTransaction::StoreTransaction(QSqlDatabase db) : db_(std::move(db)) {
    active_ = db_.isOpen() && db_.transaction();
    if (!active_) error_ = db_.lastError().text();
}

StoreTransaction::~StoreTransaction() {
    Rollback();
}

bool StoreTransaction::Commit() {
    if (!active_) return false;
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

}  // namespace wardbank
