/*
 * Keeps a history of transfer runs in two SQL tables: TransferRun holds one row per run, and
 * TransferRunStep holds that run's steps keyed by RunId. TransferRunRecord::Begin creates the
 * tables when needed, inserts the run row and keeps its generated id. Step then appends one row
 * per step under that id, and does nothing when Begin produced no id. RecentRuns and FindRun read
 * runs back through one shared query that also fetches each run's latest End step text as its
 * ending, and RunSteps reads a run's steps back in insertion order. Times are stored as text in
 * one fixed pattern, so they read back with the same pattern.
 */
#include "client/history/run_record.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "client/data/store_engine.h"
#include "client/transfer/sql_steps.h"

namespace wardbank {

namespace {

// The pattern has whole seconds only, so any milliseconds are lost on the way into the table.
constexpr const char* kStamp = "yyyy-MM-dd HH:mm:ss";

// An empty string becomes a typed null, so empty step text or code is stored as SQL NULL; reading
// it back with toString gives an empty string again.
QVariant TextOrNull(const QString& text) {
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

}  // namespace

// Runs the three statements in order and stops at the first that fails, through &&; IF NOT EXISTS
// makes repeat calls harmless. AutoNumberKey(db) supplies the Id column's type text. The reported
// error is the last error of the one query object all three statements share.
bool PrepareRunTables(TDM1& data, QString* error) {
    QSqlDatabase db = data.Database();
    QSqlQuery q(db);
    const bool made =
        q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS TransferRun (Id %1, Started TEXT NOT "
                              "NULL, Desk TEXT, Command TEXT, Link TEXT)")
                   .arg(AutoNumberKey(db))) &&
        q.exec(
            QStringLiteral("CREATE TABLE IF NOT EXISTS TransferRunStep (Id %1, RunId INTEGER "
                           "NOT NULL, Time TEXT NOT NULL, Kind INTEGER NOT NULL, Text TEXT, "
                           "CodeList INTEGER, Code TEXT, AptID INTEGER, RowCount INTEGER, Amount "
                           "INTEGER)")
                .arg(AutoNumberKey(db))) &&
        q.exec(QStringLiteral(
            "CREATE INDEX IF NOT EXISTS TransferRunSteps ON TransferRunStep (RunId, Id)"));
    if (!made && error) *error = q.lastError().text();
    return made;
}

bool TransferRunRecord::Begin(const QDateTime& time, const QString& desk, const QString& command,
                              const QString& link) {
    // Reset first, so a failed Begin leaves Step inert even after an earlier Begin on this object
    // succeeded.
    run_id_ = 0;
    // The error text is not collected here; false only means the run has no record.
    if (!PrepareRunTables(data_)) return false;
    QSqlQuery q(data_.Database());
    if (!RunStatement(
            q,
            QStringLiteral("INSERT INTO TransferRun (Started, Desk, Command, Link) VALUES (?, ?, "
                           "?, ?)"),
            {time.toString(QLatin1String(kStamp)), desk, command, link}, nullptr))
        return false;
    // When the driver reports no insert id, the invalid QVariant gives 0, Begin returns false and
    // Step stays disabled.
    run_id_ = q.lastInsertId().toInt();
    return run_id_ > 0;
}

// The result of RunStatement is ignored, so a step that fails to insert is lost without stopping
// the run. A step with no list binds a typed int null, and RunSteps reads that NULL back as no
// list.
void TransferRunRecord::Step(const QDateTime& time, const TRunStep& step) {
    if (run_id_ <= 0) return;
    QSqlQuery q(data_.Database());
    RunStatement(
        q,
        QStringLiteral("INSERT INTO TransferRunStep (RunId, Time, Kind, Text, CodeList, Code, "
                       "AptID, RowCount, Amount) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {run_id_, time.toString(QLatin1String(kStamp)), int(step.kind), TextOrNull(step.text),
         step.list ? QVariant(int(*step.list)) : QVariant(QMetaType::fromType<int>()),
         TextOrNull(step.code), step.aptId, step.rows, step.amount},
        nullptr);
}

namespace {

// `where` is appended after FROM and its values are bound. The subquery takes the End step with
// the highest Id, so a run with several End steps reports the last one. A run with none gets NULL,
// which toString turns into the empty ending. Unless HasTable reports true, no query runs and the
// list is empty.
std::vector<TRunSummary> Runs(TDM1& data, const QString& where, const QVariantList& values) {
    std::vector<TRunSummary> runs;
    if (data.HasTable(QStringLiteral("TransferRun")) != true) return runs;
    QSqlQuery q(data.Database());
    if (!RunStatement(
            q,
            QStringLiteral("SELECT r.Id, r.Started, r.Desk, r.Command, r.Link, (SELECT s.Text FROM "
                           "TransferRunStep s WHERE s.RunId = r.Id AND s.Kind = %1 ORDER BY s.Id "
                           "DESC LIMIT 1) FROM TransferRun r ")
                    .arg(int(TRunStepKind::End)) +
                where,
            values, nullptr))
        return runs;
    // Columns map to TRunSummary fields by position: Id, Started, Desk, Command, Link, then the
    // ending.
    while (q.next())
        runs.push_back({q.value(0).toInt(),
                        QDateTime::fromString(q.value(1).toString(), QLatin1String(kStamp)),
                        q.value(2).toString(), q.value(3).toString(), q.value(4).toString(),
                        q.value(5).toString()});
    return runs;
}

}  // namespace

std::vector<TRunSummary> RecentRuns(TDM1& data, int last) {
    // The order is by Id, which is insertion order, not by Started. For example, last = 10 returns
    // at most the ten newest rows.
    return Runs(data, QStringLiteral("ORDER BY r.Id DESC LIMIT ?"), {last});
}

// Id is the key, so there is at most one row; an unknown id or a missing table gives nullopt.
std::optional<TRunSummary> FindRun(TDM1& data, int runId) {
    std::vector<TRunSummary> runs = Runs(data, QStringLiteral("WHERE r.Id = ?"), {runId});
    if (runs.empty()) return std::nullopt;
    return runs.front();
}

// Ordering by Id gives the order in which Step inserted the rows.
std::vector<TRunStep> RunSteps(TDM1& data, int runId) {
    std::vector<TRunStep> steps;
    if (data.HasTable(QStringLiteral("TransferRunStep")) != true) return steps;
    QSqlQuery q(data.Database());
    if (!RunStatement(
            q,
            QStringLiteral("SELECT Time, Kind, Text, CodeList, Code, AptID, RowCount, Amount FROM "
                           "TransferRunStep WHERE RunId = ? ORDER BY Id"),
            {runId}, nullptr))
        return steps;
    while (q.next()) {
        TRunStep step;
        step.time = QDateTime::fromString(q.value(0).toString(), QLatin1String(kStamp));
        step.kind = TRunStepKind(q.value(1).toInt());
        step.text = q.value(2).toString();
        // Only a NULL CodeList leaves the list empty; a stored 0 still becomes a list value.
        if (!q.value(3).isNull()) step.list = TCodeList(q.value(3).toInt());
        step.code = q.value(4).toString();
        // NULL numeric columns read back as 0 through toInt and toLongLong.
        step.aptId = q.value(5).toInt();
        step.rows = q.value(6).toLongLong();
        step.amount = q.value(7).toLongLong();
        steps.push_back(step);
    }
    return steps;
}

// `unclear` takes precedence over `succeeded`: (true, true) gives the needs-checking text.
QString RunEndingText(bool succeeded, bool unclear) {
    if (unclear) return QStringLiteral("확인 필요");
    return succeeded ? QStringLiteral("성공") : QStringLiteral("실패");
}

}  // namespace wardbank
