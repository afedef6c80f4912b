// wardbank-cli migrate --to "CONNECTION": moves the office's tables from its SQLite file into
// an empty PostgreSQL database and, only when every table arrived whole, points the office at
// the server. The file stays as it was, so nothing is lost when the move fails.

#include "client/cli/commands.h"
#include "client/data/store_engine.h"
#include "client/data/store_migration.h"
#include "client/settings/edi_config.h"

namespace wardbank::cli {

int RunMigrate(CliContext& context, const QStringList& arguments) {
    if (arguments.size() != 2 || arguments[0] != QLatin1String("--to") || arguments[1].isEmpty())
        return kExitUsage;
    const QString connection = arguments[1].trimmed();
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

}  // namespace wardbank::cli
