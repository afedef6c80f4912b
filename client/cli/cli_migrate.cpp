// wardbank-cli migrate --to "CONNECTION": moves the office's tables from its SQLite file into
// an empty PostgreSQL database and, only when every table arrived whole, points the office at
// the server. The file stays as it was, so nothing is lost when the move fails.
//
// wardbank-cli connect --to "CONNECTION": points a further desk of the office at the server
// the office has moved to; only a database that holds the office's tables is taken.

#include "client/cli/commands.h"
#include "client/data/store_engine.h"
#include "client/data/store_migration.h"
#include "client/settings/edi_config.h"

namespace wardbank::cli {

namespace {

// The connection string of "--to CONNECTION"; empty when the arguments are not that.
QString TargetConnection(const QStringList& arguments) {
    if (arguments.size() != 2 || arguments[0] != QLatin1String("--to")) return {};
    return arguments[1].trimmed();
}

}  // namespace

int RunMigrate(CliContext& context, const QStringList& arguments) {
    const QString connection = TargetConnection(arguments);
    if (connection.isEmpty()) return kExitUsage;
    if (EngineOf(context.Data().Database()) != StoreEngine::Sqlite) {
        CliContext::PrintError(QStringLiteral("이 사무소는 이미 자료 서버를 사용하고 있습니다."));
        return kExitFailed;
    }
    TDM1 server;
    if (!server.OpenServer(connection)) {
        CliContext::PrintError(server.ConnectError());
        return kExitFailed;
    }
    const TMigrationResult result = MigrateStore(context.Data().Database(), server.Database());
    if (!result.done) {
        CliContext::PrintError(result.failure);
        return kExitFailed;
    }
    for (const TMovedTable& table : result.tables)
        CliContext::Print(QStringLiteral("%1\t%2행").arg(table.name).arg(table.rows));
    if (!WriteDatabaseConnection(context.Setup(), connection)) {
        CliContext::PrintError(
            QStringLiteral("자료는 옮겼지만 설정을 저장하지 못했습니다. 이 사무소는 아직 자료 "
                           "파일을 사용합니다."));
        return kExitFailed;
    }
    CliContext::Print(
        QStringLiteral("자료를 모두 옮겼습니다. 이제부터 이 사무소는 자료 서버를 사용합니다."));
    return kExitOk;
}

int RunConnect(CliContext& context, const QStringList& arguments) {
    const QString connection = TargetConnection(arguments);
    if (connection.isEmpty()) return kExitUsage;
    TDM1 server;
    if (!server.OpenServer(connection)) {
        CliContext::PrintError(server.ConnectError());
        return kExitFailed;
    }
    if (HasStoreTable(server.Database(), QStringLiteral("Apt1")) != true) {
        CliContext::PrintError(
            QStringLiteral("이 데이터베이스에는 사무소 자료가 없습니다. 먼저 자료가 있는 자리에서 "
                           "wardbank-cli migrate --to로 자료를 옮기십시오."));
        return kExitFailed;
    }
    if (!WriteDatabaseConnection(context.Setup(), connection)) {
        CliContext::PrintError(QStringLiteral("설정을 저장하지 못했습니다."));
        return kExitFailed;
    }
    CliContext::Print(QStringLiteral("이제부터 이 자리는 자료 서버의 사무소 자료를 사용합니다."));
    return kExitOk;
}

}  // namespace wardbank::cli
