#pragma once
// The history of transfer runs in the client's tables: one record per run (window or
// wardbank-cli) and its steps as they happen, each written at once and never changed, so a run
// cut short by a crash still shows how far it got.

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "client/data/data_module.h"
#include "client/history/code_explanations.h"

namespace wardbank {

// What a step of a run is.
enum class TRunStepKind {
    Status,   // a status the run showed
    Batch,    // a batch that went into the send document (rows, amount, digest)
    Library,  // the result of a call of the library (list and code)
    Stage,    // how far the upload of a failed send got
    Applied,  // what applying an answer changed in a batch (rows, amount)
    Refused,  // a household the bank refused (the bank's code; text: who)
    End,      // how the run ended (text: 성공, 실패 or 확인 필요)
};

struct TRunStep {
    TRunStepKind kind = TRunStepKind::Status;
    QString text = {};
    std::optional<TCodeList> list = std::nullopt;  // with code: a code of that list
    QString code = {};
    int aptId = 0;
    qint64 rows = 0, amount = 0;
    QDateTime time = {};  // set when read back
};

struct TRunSummary {
    int runId = 0;
    QDateTime started;
    QString desk, command, link, ending;  // ending: empty while the run has no end step
};

class TransferRunRecord {
public:
    explicit TransferRunRecord(TDM1& data) : data_(data) {}

    // Starts the record of a run; false (and the run goes on without a record) when the
    // tables cannot be written.
    bool Begin(const QDateTime& time, const QString& desk, const QString& command,
               const QString& link);
    // Adds a step at once; nothing when the record could not begin.
    void Step(const QDateTime& time, const TRunStep& step);
    int RunId() const { return run_id_; }

private:
    TDM1& data_;
    int run_id_ = 0;
};

// Makes the history's tables when the database has none yet.
bool PrepareRunTables(TDM1& data, QString* error = nullptr);
// The newest runs first.
std::vector<TRunSummary> RecentRuns(TDM1& data, int last);
std::optional<TRunSummary> FindRun(TDM1& data, int runId);
// The steps of a run in the order they happened.
std::vector<TRunStep> RunSteps(TDM1& data, int runId);

// The words of the end steps.
QString RunEndingText(bool succeeded, bool unclear);

}  // namespace wardbank
