/*
 * Owns the program's single named QSqlDatabase connection, to a SQLite file or to a PostgreSQL
 * server, checks the schema's tables after opening, and serves lookups and numbering on it. Open
 * and OpenServer both close any earlier connection and clear the earlier errors first, so each
 * call starts from nothing. While no connection name is held, every query method returns 0, empty
 * text or nothing. Identifiers put into SQL text come from the schema or from fixed literals,
 * while values are bound.
 */
#include "client/data/data_module.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <atomic>
#include <string_view>

#include "client/data/codes.h"
#include "client/data/schema.h"
#include "client/data/store_engine.h"

namespace wardbank {

const char* const kTablesUnusableMessage =
    "자료를 사용할수가 없습니다.\r\rPC를 재시작한 후 자료관리 프로그램으로 \r자료재정리를 "
    "수행하여 주십시오.\r\r자료재정리 후에도 프로그램이 정상적으로 실행되지 않으면 "
    "\r아던트 주식회사로 연락하여 주십시오.\r";

namespace {

QString FreshConnectionName() {
    // The first module takes the alias itself; further ones (tests) get a numbered name.
    static std::atomic<int> counter{0};
    QString name = QString::fromLatin1(kDatabaseAlias);
    if (!QSqlDatabase::contains(name)) return name;
    // The counter never goes back, so a numbered name is not reused even after its connection was
    // removed.
    return name + "#" + QString::number(++counter);
}

}  // namespace

TDM1::TDM1() = default;

TDM1::~TDM1() {
    Close();
}

bool TDM1::Open(const QString& dataFolder) {
    // Closing first removes a connection left by an earlier open, so the name can be added again.
    Close();
    missing_tables_.clear();
    connect_error_.clear();
    QString folder = dataFolder;
    // A separator is added only when it is missing: with '/', "/data" and "/data/" both give
    // "/data/Wardbank.db"; an empty folder leaves the bare file name, relative to the working
    // directory.
    if (!folder.isEmpty() && !folder.endsWith(QDir::separator())) folder += QDir::separator();
    const QString path = folder + QString::fromLatin1(kDatabaseFileName);
    // SQLite would create a missing file; the program must never make its own tables.
    if (!QFileInfo(path).isFile()) {
        connect_error_ = QStringLiteral("자료 파일을 찾을 수 없습니다: %1").arg(path);
        return false;
    }
    connection_name_ = FreshConnectionName();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_name_);
    db.setDatabaseName(path);
    // SQLite waits up to 5000 ms for a lock held by another connection before a statement fails as
    // busy.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    QSqlQuery probe(db);
    // Opening alone need not read the file; the sqlite_master query makes a file that is not a
    // database fail here.
    if (!db.open() || !probe.exec(QStringLiteral("SELECT name FROM sqlite_master"))) {
        connect_error_ =
            QStringLiteral("자료 파일을 열 수 없습니다: %1 (%2)")
                .arg(path, db.isOpen() ? probe.lastError().text() : db.lastError().text());
        // The probe is released before Close, so no query still uses the connection when it is
        // removed.
        probe = QSqlQuery();
        Close();
        return false;
    }
    // A batch of many thousand rows is read and written whole: a page cache of 64 MiB keeps it
    // in memory instead of going to the file for every page (the default holds about 2 MiB).
    probe.exec(QStringLiteral("PRAGMA cache_size = -65536"));
    probe = QSqlQuery();
    RefreshTables();
    return true;
}

bool TDM1::OpenServer(const QString& connection) {
    Close();
    missing_tables_.clear();
    connect_error_.clear();
    QString why;
    const std::optional<TServerConnection> server = ParseServerConnection(connection, &why);
    if (!server) {
        connect_error_ = QStringLiteral("자료 서버의 접속 설정이 잘못되었습니다: %1").arg(why);
        return false;
    }
    // Checked before any connection is added, so a missing driver leaves no named connection
    // behind.
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        connect_error_ = QStringLiteral(
            "이 컴퓨터에는 자료 서버에 접속하는 프로그램(Qt의 PostgreSQL 드라이버, 패키지 "
            "libqt6sql6-psql)이 설치되어 있지 않습니다.");
        return false;
    }
    connection_name_ = FreshConnectionName();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection_name_);
    db.setHostName(server->host);
    // Without a port the driver's default port is kept.
    if (!server->port.isEmpty()) db.setPort(server->port.toInt());
    db.setDatabaseName(server->dbname);
    db.setUserName(server->user);
    // No password is set here; on failure Close removes the added connection, so the next attempt
    // can add the name again.
    if (!db.open()) {
        connect_error_ = QStringLiteral("자료 서버에 접속할 수 없습니다: %1 (%2)")
                             .arg(connection, db.lastError().text());
        Close();
        return false;
    }
    // The server's notices ("already exists, skipping") are no news for a clerk.
    QSqlQuery(db).exec(QStringLiteral("SET client_min_messages TO WARNING"));
    RefreshTables();
    return true;
}

void TDM1::Close() {
    if (connection_name_.isEmpty()) return;
    {
        // The copy lives in its own scope: it must be gone before removeDatabase, which otherwise
        // warns that the connection is still in use. Passing false keeps database() from opening
        // it.
        QSqlDatabase db = QSqlDatabase::database(connection_name_, false);
        if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(connection_name_);
    connection_name_.clear();
}

bool TDM1::IsOpen() const {
    return !connection_name_.isEmpty() && Database().isOpen();
}

QSqlDatabase TDM1::Database() const {
    return connection_name_.isEmpty() ? QSqlDatabase()
                                      : QSqlDatabase::database(connection_name_, false);
}

void TDM1::RefreshTables() {
    missing_tables_.clear();
    if (connection_name_.isEmpty()) return;
    QSqlDatabase db = Database();
    for (const TTableDef& table : AllTables()) {
        const QStringList columns = TableColumns(db, QString::fromLatin1(table.name));
        // A table counts as missing when it gives no columns or lacks any field of its definition;
        // each schema field name is lowered before the exact contains search.
        bool usable = !columns.isEmpty();
        for (const TFieldDef& field : table.fields)
            usable = usable && columns.contains(QString::fromLatin1(field.name).toLower());
        if (!usable) missing_tables_ << QString::fromLatin1(table.name);
    }
}

int TDM1::NextId(const QString& table, const QString& field) const {
    // Names cannot be bound; only names of the schema are put into the statement.
    const TTableDef* t = FindTable(table);
    const TFieldDef* f = FindField(table, field);
    // An unknown table or field gives 0 before any SQL is built; the schema's own spelling of both
    // names goes into the statement.
    if (!t || !f || connection_name_.isEmpty()) return 0;
    QSqlQuery q(Database());
    if (!q.exec(QStringLiteral("SELECT MAX(%1) FROM %2").arg(f->name, t->name)) || !q.next())
        return 0;
    // MAX over an empty table is NULL, hence 1; a highest value of 41 gives 42.
    return q.value(0).isNull() ? 1 : q.value(0).toInt() + 1;
}

std::optional<bool> TDM1::HasTable(const QString& name) const {
    if (connection_name_.isEmpty()) return std::nullopt;
    return HasStoreTable(Database(), name);
}

int TDM1::NextAptId() const {
    if (connection_name_.isEmpty()) return 0;
    QSqlDatabase db = Database();
    QSqlQuery q(db);
    // The mark table holds at most one row, Id 1, by its CHECK.
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS BatchNumberMark (Id INTEGER PRIMARY "
                               "KEY CHECK (Id = 1), Last INTEGER NOT NULL)")))
        return 0;
    QString highest = QStringLiteral(
        "SELECT MAX(n) FROM (SELECT MAX(AptID) AS n FROM Apt1 UNION ALL SELECT Last FROM "
        "BatchNumberMark");
    // SendJournal is read only when it exists; when HasTable cannot tell, it counts as absent.
    if (HasTable(QStringLiteral("SendJournal")).value_or(false))
        highest += QStringLiteral(" UNION ALL SELECT MAX(AptID) FROM SendJournal");
    if (!q.exec(highest + QStringLiteral(") AS taken")) || !q.next()) return 0;
    const int next = q.value(0).isNull() ? 1 : q.value(0).toInt() + 1;
    // finish releases the SELECT's result before the same query object is prepared again.
    q.finish();
    // Taken in one statement under the mark's row lock: two desks asking at once get two
    // numbers, the later one above the mark the first one left.
    const QString above =
        EngineOf(db) == StoreEngine::Postgres ? QStringLiteral("GREATEST") : QStringLiteral("MAX");
    // With no mark row, next is inserted and returned. With Apt1 at 7 and Last at 9, next is 10
    // and Last becomes the larger of 9 + 1 and 10, which is 10. If another desk has just raised
    // Last to 10, the same request gives the larger of 11 and 10, which is 11.
    q.prepare(QStringLiteral("INSERT INTO BatchNumberMark (Id, Last) VALUES (1, ?) ON CONFLICT(Id) "
                             "DO UPDATE SET Last = %1(BatchNumberMark.Last + 1, excluded.Last) "
                             "RETURNING Last")
                  .arg(above));
    q.addBindValue(next);
    if (!q.exec() || !q.next()) return 0;
    // RETURNING gives the stored Last, and that stored value is the number handed out.
    return q.value(0).toInt();
}

QString TDM1::LookupName(const char* table, const char* keyField, const QString& code) const {
    if (connection_name_.isEmpty()) return {};
    QSqlQuery q(Database());
    // The first row in key order, as the table is read; the code is bound, never pasted.
    const char* order = std::string_view(table) == "UserCode" ? "Rec" : keyField;
    q.prepare(QStringLiteral("SELECT Name FROM %1 WHERE %2 = ? ORDER BY %3 LIMIT 1")
                  .arg(QLatin1String(table), QLatin1String(keyField), QLatin1String(order)));
    q.addBindValue(code);
    if (!q.exec() || !q.next()) return {};
    return q.value(0).toString();
}

QString TDM1::InstitutionName(const QString& code) const {
    return LookupName("UserCode", "APID", code);
}
QString TDM1::ResultCodeName(const QString& code) const {
    return LookupName("CodeP", "ID", code);
}
QString TDM1::BankName(const QString& code) const {
    return LookupName("BankCode", "ID", code);
}
QString TDM1::FlagName(const QString& code) const {
    return LookupName("CodeS", "ID", code);
}

QString TDM1::RowStat(int state, const QString& flag) const {
    // The flag name is looked up only from Sent on; before that RowStatText does not use it, so no
    // query is run.
    return RowStatText(state, state < kStateSent ? QString() : FlagName(flag));
}

bool TDM1::InsertChecked(const QString& table, const QSqlRecord& record, QString* error) const {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    const TTableDef* t = FindTable(table);
    if (!t) return fail(QStringLiteral("%1 테이블이 없습니다.").arg(table));
    // CheckRecord runs before the connection is tested, so a refused record is reported even while
    // nothing is open.
    if (QString refused = CheckRecord(table, record); !refused.isEmpty()) return fail(refused);
    if (connection_name_.isEmpty()) return fail(QStringLiteral("자료 파일이 열려 있지 않습니다."));

    QStringList names, marks;
    QVariantList values;
    for (int i = 0; i < record.count(); ++i) {
        // Fields marked as not generated are left out of the column list and get no value from
        // this statement.
        if (!record.isGenerated(i)) continue;
        names << QString::fromLatin1(FindField(table, record.fieldName(i))->name);
        marks << QStringLiteral("?");
        values << record.value(i);
    }
    QSqlQuery q(Database());
    q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(QLatin1String(t->name), names.join(u','), marks.join(u',')));
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (q.exec()) return true;
    // Any failure that is not a duplicate key is reported with the missing-field message.
    return fail(QString::fromUtf8(ClassifyStoreError(q.lastError()) == StoreError::DuplicateKey
                                      ? kDuplicateKeyMessage
                                      : kMissingFieldMessage));
}

}  // namespace wardbank
