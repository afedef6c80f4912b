#include "tests/support/test_store/test_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <string>

#include "tests/support/pg_server/pg_server.h"

namespace wbtest {
namespace {

PgServer* SharedServer(QString* error) {
    static PgServer server;
    static std::string why;
    static const bool started = [] {
        // A test has its scratch folder; a benchmark gets one under the temporary folder.
        QString scratch = qEnvironmentVariable("WB_TEST_SCRATCH");
        if (scratch.isEmpty())
            scratch = QDir::tempPath() +
                      QStringLiteral("/wb-store-%1").arg(QCoreApplication::applicationPid());
        const QString folder = scratch + QStringLiteral("/pg");
        return server.Start(folder.toStdString(), &why);
    }();
    if (!started) {
        if (error) *error = QString::fromStdString(why);
        return nullptr;
    }
    return &server;
}

bool OpenOnServer(wardbank::TDM1& data, QString* error) {
    const QString connection = EmptyServerDatabase(error);
    if (connection.isEmpty()) return false;
    if (!data.OpenServer(connection)) {
        if (error) *error = data.ConnectError();
        return false;
    }
    if (!wardbank::CreatePostgresTables(data.Database(), error)) return false;
    data.RefreshTables();
    return true;
}

}  // namespace

QString EmptyServerDatabase(QString* error) {
    PgServer* server = SharedServer(error);
    if (!server) return {};
    static int databases = 0;
    const std::string name = "case" + std::to_string(++databases);
    std::string why;
    if (!server->CreateDatabase(name, &why)) {
        if (error) *error = QString::fromStdString(why);
        return {};
    }
    QString connection = QString::fromStdString(server->ConnectionString());
    connection.replace(QStringLiteral("dbname=wardbank"),
                       QStringLiteral("dbname=") + QString::fromStdString(name));
    return connection;
}

bool OnServer() {
    return qEnvironmentVariable("WB_TEST_ENGINE") == QLatin1String("postgres");
}

bool OpenTestStore(wardbank::TDM1& data, const QString& folder, QString* error) {
    return OpenTestStore(
        data, folder, OnServer() ? wardbank::StoreEngine::Postgres : wardbank::StoreEngine::Sqlite,
        error);
}

bool OpenTestStore(wardbank::TDM1& data, const QString& folder, wardbank::StoreEngine engine,
                   QString* error) {
    if (engine == wardbank::StoreEngine::Postgres) return OpenOnServer(data, error);
    const QString staged = QStringLiteral(WB_STAGED_DATABASE);
    const QString copy = folder + QString::fromLatin1(wardbank::kDatabaseFileName);
    if (!QFile::copy(staged, copy)) {
        if (error) *error = QStringLiteral("cannot copy ") + staged;
        return false;
    }
    QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (!data.Open(folder)) {
        if (error) *error = data.ConnectError();
        return false;
    }
    return true;
}

QString StoreAddress(const wardbank::TDM1& data) {
    const QSqlDatabase db = data.Database();
    if (wardbank::EngineOf(db) == wardbank::StoreEngine::Postgres)
        return QStringLiteral("server host=%1 port=%2 dbname=%3 user=%4")
            .arg(db.hostName())
            .arg(db.port())
            .arg(db.databaseName(), db.userName());
    return QFileInfo(db.databaseName()).absolutePath() + u'/';
}

bool OpenStoreAt(wardbank::TDM1& data, const QString& address, QString* error) {
    const bool ok = address.startsWith(QLatin1String("server ")) ? data.OpenServer(address.mid(7))
                                                                 : data.Open(address);
    if (!ok && error) *error = data.ConnectError();
    return ok;
}

}  // namespace wbtest
