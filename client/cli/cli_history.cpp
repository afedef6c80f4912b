// wardbank-cli history [--last N] [--run ID] [--json]: the transfer runs of this office, newest
// first, one line each; with --run, that run step by step with every code explained and the
// households the bank refused; with --json the same for programs.
//
// wardbank-cli history --bundle FILE.zip --run ID: the run's support bundle for the vendor.

#include <QJsonArray>
#include <QJsonDocument>

#include "client/cli/commands.h"
#include "client/history/run_record.h"
#include "client/history/run_report.h"
#include "client/history/support_bundle.h"

namespace wardbank::cli {

int RunHistory(CliContext& context, const QStringList& arguments) {
    int last = 20, runId = 0;
    QStringList rest = arguments;
    const bool json = rest.removeAll(QStringLiteral("--json")) > 0;
    QString bundle;
    if (const qsizetype at = rest.indexOf(QStringLiteral("--bundle")); at >= 0) {
        if (at + 1 >= rest.size()) return kExitUsage;
        bundle = rest[at + 1];
        rest.remove(at, 2);
    }
    for (qsizetype i = 0; i < rest.size(); i += 2) {
        if (i + 1 >= rest.size()) return kExitUsage;
        bool number = false;
        const int value = rest[i + 1].toInt(&number);
        if (!number || value <= 0) return kExitUsage;
        if (rest[i] == QLatin1String("--last"))
            last = value;
        else if (rest[i] == QLatin1String("--run"))
            runId = value;
        else
            return kExitUsage;
    }
    TDM1& data = context.Data();
    // The bundle is of one run, named.
    if (!bundle.isEmpty() && runId <= 0) return kExitUsage;
    if (runId > 0) {
        const std::optional<TRunSummary> run = FindRun(data, runId);
        if (!run) {
            CliContext::PrintError(QStringLiteral("송수신 기록 %1이(가) 없습니다.").arg(runId));
            return kExitFailed;
        }
        if (!bundle.isEmpty()) {
            QString failure;
            if (!WriteSupportBundle(data, context.Setup(), *run, bundle, &failure)) {
                CliContext::PrintError(failure);
                return kExitFailed;
            }
            CliContext::Print(
                QStringLiteral("송수신 기록 %1의 지원 파일을 %2에 썼습니다. 비밀번호는 "
                               "넣지 않았습니다.")
                    .arg(runId)
                    .arg(bundle));
            return kExitOk;
        }
        if (json) {
            CliContext::Print(QString::fromUtf8(
                QJsonDocument(RunJson(data, *run, true)).toJson(QJsonDocument::Indented)));
            return kExitOk;
        }
        for (const QString& line : RunTimeline(data, *run))
            CliContext::Print(line);
        return kExitOk;
    }
    const std::vector<TRunSummary> runs = RecentRuns(data, last);
    if (json) {
        QJsonArray list;
        for (const TRunSummary& run : runs)
            list.append(RunJson(data, run, false));
        CliContext::Print(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Indented)));
        return kExitOk;
    }
    if (runs.empty()) CliContext::Print(QStringLiteral("송수신 기록이 없습니다."));
    // Each run in one line, then the households its batches had refused, and why.
    for (const TRunSummary& run : runs) {
        CliContext::Print(RunSummaryLine(data, run));
        for (const QString& refused : RunRefusals(data, run))
            CliContext::Print(QStringLiteral("  ") + refused);
    }
    return kExitOk;
}

}  // namespace wardbank::cli
