#pragma once
// One database transaction around a change that touches several rows: either every row is
// written or, when anything fails or the caller returns early, none is.

#include <QSqlDatabase>
#include <QString>

namespace wardbank {

class StoreTransaction {
public:
    // Begins at once; Active() tells whether it could.
    explicit StoreTransaction(QSqlDatabase db);
    // Rolls back unless Commit() succeeded.
    ~StoreTransaction();
    StoreTransaction(const StoreTransaction&) = delete;
    StoreTransaction& operator=(const StoreTransaction&) = delete;

    bool Active() const { return active_; }
    [[nodiscard]] bool Commit();
    void Rollback();
    // The database's words for the last failure of Begin or Commit.
    const QString& Error() const { return error_; }

private:
    QSqlDatabase db_;
    bool active_ = false;
    QString error_;
};

// The store's own words for a failure, put in plain Korean where the clerk can act on them: a
// full disk names the folder of the program's data. Other words are kept as they are.
QString StoreFailureInKorean(const QString& storeWords, const QString& dataFolder);

// Shown when a change of several rows failed and was undone as a whole.
inline QString StoreChangeUndoneMessage() {
    return QStringLiteral(
        "자료를 저장하는 중 오류가 발생하여 이번 작업으로 바뀐 내용을 모두 "
        "취소했습니다.");
}

}  // namespace wardbank
