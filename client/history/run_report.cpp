/*
 * Turns a stored run and its steps into Korean text lines and JSON. Each public call reads the
 * run's steps once with RunSteps and passes that same vector to the private helpers. StepText
 * renders one step. SummaryLine builds the tab-separated line for the run list. LeftUnclear asks
 * the send journal whether any batch of the run still has an open send. Refusals collects the
 * refused households of the run's batches from Apt2. RunTimeline and RunJson combine these into
 * the full view.
 */
#include "client/history/run_report.h"

#include <QJsonArray>
#include <QSqlQuery>
#include <algorithm>

#include "client/transfer/money.h"
#include "client/transfer/send_guard.h"

namespace wardbank {

namespace {

// Reads the narrow Korean literals as UTF-8 before arg() fills their placeholders.
QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

// Timeline lines show only the time of day; the date appears once, in the summary line's start
// stamp.
constexpr const char* kTimeFormat = "HH:mm:ss";

// A Status step that carries a code gets the error prefix. Library and Stage steps with a list are
// explained through ExplanationLine, and otherwise show their raw text. The return after the
// switch covers a kind number outside the enum, read back by cast.
QString StepText(const TRunStep& step) {
    switch (step.kind) {
        case TRunStepKind::Status:
            return (step.code.isEmpty() ? QString() : Utf8("[오류] ")) + step.text;
        case TRunStepKind::Batch:
            // The two-argument arg() fills %3 with the grouped amount and %4 with the first 12
            // characters of the step's text.
            return Utf8("자료번호 %1 송신: %2건 %3원 (문서 %4)")
                .arg(step.aptId)
                .arg(step.rows)
                .arg(GroupedNumber(step.amount), step.text.left(12));
        case TRunStepKind::Library:
        case TRunStepKind::Stage:
            return step.list ? ExplanationLine(*step.list, step.code) : step.text;
        case TRunStepKind::Applied:
            // The batch prefix is added only when aptId > 0, so an answer not tied to a batch
            // reads without it.
            return (step.aptId > 0 ? Utf8("자료번호 %1 ").arg(step.aptId) : QString()) +
                   Utf8("결과 반영: %1 %2건 %3원")
                       .arg(step.text)
                       .arg(step.rows)
                       .arg(GroupedNumber(step.amount));
        case TRunStepKind::Refused:
            return step.text;
        case TRunStepKind::End:
            return Utf8("끝: ") + step.text;
    }
    return step.text;
}

// The households of the batch the bank did not transfer, with its code explained.
QStringList RefusedHouseholds(TDM1& data, int aptId) {
    QStringList lines;
    QSqlQuery q(data.Database());
    // Rows whose IcheYebu is NULL, 'Y' or 'Z' are left out; the rest are listed in Apt2ID order. A
    // failed exec returns the empty list.
    q.prepare(
        QStringLiteral("SELECT Dong, Ho, Bigo, IcheMoney, ResultID FROM Apt2 WHERE AptID = "
                       "? AND IcheYebu IS NOT NULL AND IcheYebu NOT IN ('Y', 'Z') ORDER BY "
                       "Apt2ID"));
    q.addBindValue(aptId);
    if (!q.exec()) return lines;
    // Dong, Ho and Bigo are trimmed, and each line explains ResultID through the bank code list.
    while (q.next())
        lines << Utf8("자료번호 %1 %2동 %3호 %4 %5원 불능: %6")
                     .arg(aptId)
                     .arg(q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                          q.value(2).toString().trimmed(), GroupedNumber(q.value(3).toLongLong()),
                          ExplanationLine(TCodeList::Bank, q.value(4).toString()));
    return lines;
}

// The parts of a run's report from its steps, read once by each public call.
bool LeftUnclear(TDM1& data, const std::vector<TRunStep>& steps) {
    // The send journal knows: a batch of the run whose send is still open may be at the bank.
    std::vector<int> batches;
    // Collects every Batch step's aptId, duplicates included. A run without Batch steps passes an
    // empty list, and the answer rests entirely on BatchesWithOpenSend.
    for (const TRunStep& step : steps)
        if (step.kind == TRunStepKind::Batch) batches.push_back(step.aptId);
    return !BatchesWithOpenSend(data, batches).empty();
}

// An empty ending means no End step. It is then replaced by the not-finished text, followed by the
// last step's text in parentheses when there are any steps.
QString SummaryLine(TDM1& data, const TRunSummary& run, const std::vector<TRunStep>& steps) {
    QString ending = run.ending;
    if (ending.isEmpty()) {
        ending = Utf8("끝나지 않음");
        if (!steps.empty()) ending += Utf8(" (마지막: ") + StepText(steps.back()) + u')';
    }
    // What went out and what came back, in one phrase.
    qint64 batches = 0, sentRows = 0, sentAmount = 0, appliedRows = 0;
    // Every Batch step counts, so a batch sent twice counts twice. For example, Batch steps of 2
    // rows/300000 and 3 rows/390000 give 2 batches, 5 rows and 690000. Applied steps add only to
    // appliedRows.
    for (const TRunStep& step : steps) {
        if (step.kind == TRunStepKind::Batch) {
            ++batches;
            sentRows += step.rows;
            sentAmount += step.amount;
        }
        if (step.kind == TRunStepKind::Applied) appliedRows += step.rows;
    }
    QStringList did;
    if (batches > 0)
        did << Utf8("송신 %1묶음 %2건 %3원")
                   .arg(batches)
                   .arg(sentRows)
                   .arg(GroupedNumber(sentAmount));
    if (appliedRows > 0) did << Utf8("결과 반영 %1건").arg(appliedRows);
    // Six tab-separated fields: id, start, desk, command, link and ending. The sent/applied phrase
    // is added as a seventh field only when non-empty, and the unclear note is joined to the last
    // field with " - ", not a tab.
    QString line = QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6")
                       .arg(run.runId)
                       .arg(run.started.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), run.desk,
                            run.command, run.link, ending);
    if (!did.isEmpty()) line += u'\t' + did.join(QStringLiteral(", "));
    if (LeftUnclear(data, steps))
        line += Utf8(
            " - 은행에 자료가 도착했는지 알 수 없습니다. 송신결과 조회에서 은행 도착 "
            "여부를 확인한 뒤 \"도착함\" 또는 \"도착 안 함\"으로 정리하십시오.");
    return line;
}

// For example, steps Batch 5, Batch 8, Applied 5 give [5, 8]; steps with aptId 0 are skipped.
QStringList Refusals(TDM1& data, const std::vector<TRunStep>& steps) {
    // The batches the run sent or applied answers to, each once, in the order met.
    std::vector<int> batches;
    for (const TRunStep& step : steps)
        if ((step.kind == TRunStepKind::Batch || step.kind == TRunStepKind::Applied) &&
            step.aptId > 0 &&
            std::find(batches.begin(), batches.end(), step.aptId) == batches.end())
            batches.push_back(step.aptId);
    QStringList lines;
    for (int aptId : batches)
        lines << RefusedHouseholds(data, aptId);
    return lines;
}

}  // namespace

bool RunLeftUnclear(TDM1& data, const TRunSummary& run) {
    return LeftUnclear(data, RunSteps(data, run.runId));
}

QString RunSummaryLine(TDM1& data, const TRunSummary& run) {
    return SummaryLine(data, run, RunSteps(data, run.runId));
}

QStringList RunTimeline(TDM1& data, const TRunSummary& run) {
    const std::vector<TRunStep> steps = RunSteps(data, run.runId);
    // The summary line comes first, then one line per step, then the refusals, all built from the
    // same steps vector.
    QStringList lines{SummaryLine(data, run, steps)};
    for (const TRunStep& step : steps)
        lines << step.time.toString(QLatin1String(kTimeFormat)) + u' ' + StepText(step);
    lines << Refusals(data, steps);
    return lines;
}

QStringList RunRefusals(TDM1& data, const TRunSummary& run) {
    return Refusals(data, RunSteps(data, run.runId));
}

QJsonObject RunJson(TDM1& data, const TRunSummary& run, bool withSteps) {
    // The JSON names follow the enumerators' order and are indexed by int(kind), so a new kind
    // needs its name at the matching position.
    static const char* const kKinds[] = {"status",  "batch",   "library", "stage",
                                         "applied", "refused", "end"};
    const std::vector<TRunStep> steps = RunSteps(data, run.runId);
    // Times use ISO 8601 here, unlike the text formats, and `unclear` comes from the same steps
    // read once.
    QJsonObject object{{"id", run.runId},
                       {"started", run.started.toString(Qt::ISODate)},
                       {"desk", run.desk},
                       {"command", run.command},
                       {"link", run.link},
                       {"ending", run.ending},
                       {"unclear", LeftUnclear(data, steps)}};
    if (!withSteps) return object;
    QJsonArray list;
    for (const TRunStep& step : steps) {
        QJsonObject item{{"time", step.time.toString(Qt::ISODate)},
                         {"kind", QLatin1String(kKinds[int(step.kind)])},
                         {"text", StepText(step)}};
        if (step.list) {
            item["code"] = step.code;
            item["list"] = CodeListName(*step.list);
            if (const auto entry = ExplainCode(*step.list, step.code)) {
                item["what"] = Utf8(entry->what);
                item["money"] = MoneyMovedText(entry->money);
                item["todo"] = Utf8(entry->todo);
            }
        }
        if (step.aptId > 0) item["batch"] = step.aptId;
        // Only Batch and Applied steps carry rows and an amount.
        if (step.kind == TRunStepKind::Batch || step.kind == TRunStepKind::Applied) {
            item["rows"] = step.rows;
            item["amount"] = step.amount;
        }
        list.append(item);
    }
    object["steps"] = list;
    // Steps and refusals are added only when withSteps is set.
    object["refused"] = QJsonArray::fromStringList(Refusals(data, steps));
    return object;
}

}  // namespace wardbank
