/*
 * Turns a fixed-length record file into household rows of a batch (Apt2) or of a group (GroupAp2),
 * inside one store transaction. The file is first checked from a sample, then the transaction is
 * opened and, for a batch, the batch is held. Each record is converted, and any record refused by
 * the converter or by the row writer is kept with its record number. After the loop, the writer is
 * flushed, which can refuse rows it had already accepted. The work is then committed, or rolled
 * back on a cancel, a read failure or a failed commit. The refusals, sorted into file order, are
 * saved as an error list. BatchImportTarget and GroupImportTarget build the target, reading the
 * transfer date from the header row.
 */
#include "client/transfer/file_conversion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <algorithm>
#include <vector>

#include "client/data/store_transaction.h"
#include "client/log/log.h"
#include "client/transfer/household_file.h"
#include "client/transfer/send_guard.h"
#include "client/transfer/sql_steps.h"
#include "platform/text/cp949.h"

namespace wardbank {

namespace {

// Gives nullopt when the statement fails or no header has the id; the table name is put into the
// SQL text and the id is bound.
std::optional<QString> TransferDate(TDM1& data, const char* table, int id) {
    QSqlQuery q(data.Database());
    if (!RunStatement(q, QStringLiteral("SELECT IcheDate FROM %1 WHERE AptID = ?").arg(table), {id},
                      nullptr) ||
        !q.next())
        return std::nullopt;
    return q.value(0).toString();
}

// A rejected record as the error list shows it: decoded, untrimmed, without zero bytes.
QString ListedRecord(const QByteArray& record) {
    // Zero bytes become spaces before CP949 decoding, and the record is not trimmed.
    QByteArray bytes = record;
    bytes.replace('\0', ' ');
    return QString::fromStdString(platform::text::FromCp949(bytes.toStdString()));
}

}  // namespace

QString ImportWaitMessage(int stored) {
    return QStringLiteral("자료 변환 중...현재 %1 건 처리").arg(stored);
}

QString ImportDoneMessage(int stored) {
    return QStringLiteral("%1 건의 자료가 변환되었습니다.").arg(stored);
}

QString ImportCancelledMessage() {
    return QStringLiteral("자료 변환을 취소했습니다. 이번 변환의 자료는 저장되지 않았습니다.");
}

// A batch target logs under its caption; a group target has no caption and logging turned off.
std::optional<TImportTarget> BatchImportTarget(TDM1& data, int aptId, qint64 amountLimit,
                                               const QString& caption,
                                               const QString& programFolder) {
    const auto date = TransferDate(data, "Apt1", aptId);
    if (!date) return std::nullopt;
    return TImportTarget{
        QStringLiteral("Apt2"), aptId, *date, BatchRowRules(amountLimit), caption, true,
        programFolder};
}

std::optional<TImportTarget> GroupImportTarget(TDM1& data, int groupId, qint64 amountLimit,
                                               const QString& programFolder) {
    const auto date = TransferDate(data, "GroupAp1", groupId);
    if (!date) return std::nullopt;
    return TImportTarget{QStringLiteral("GroupAp2"),
                         groupId,
                         *date,
                         GroupRowRules(amountLimit),
                         QString(),
                         false,
                         programFolder};
}

TImportOutcome ConvertHouseholdFile(const TransferContext& ctx, const TImportTarget& target,
                                    const TLayoutRecord& layout, const QString& path) {
    TImportOutcome outcome;
    // Only lines sent through this lambda depend on writeLog; the direct ctx.Log calls below are
    // written for groups too.
    auto log = [&](const QString& line, bool error = false) {
        if (target.writeLog) ctx.Log(target.caption + line, error);
    };
    const QString fullName = QFileInfo(path).absoluteFilePath();
    log(QStringLiteral(" 자료변환시작, FileName ") + fullName);

    auto refuse = [&](TImportStatus status, const QString& message) {
        // Carriage returns become spaces so the message stays one log line.
        log(QStringLiteral(" 자료변환 중단: ") + QString(message).replace(u'\r', u' '), true);
        ctx.messages.ErrorBox(message);
        outcome.status = status;
        return outcome;
    };
    QFile file(path);
    // Only a plain file: a device never ends and a pipe would hold the program at opening.
    if (path.isEmpty() || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return refuse(TImportStatus::FileRefused, FileCannotOpenMessage(fullName));
    // The inspector is told whether the sample already reached the end of the file.
    const QByteArray sample = file.read(kFileSampleBytes);
    // A file that fails at its first read is no empty file.
    if (file.error() != QFileDevice::NoError)
        return refuse(TImportStatus::ReadFailed, FileReadFailedMessage(fullName));
    const TFileVerdict verdict = InspectHouseholdSample(sample, layout.Len, file.atEnd());
    if (verdict != TFileVerdict::Text)
        return refuse(TImportStatus::FileRefused, FileVerdictMessage(verdict, fullName));
    // Rewinds after the sample so the reader starts at the first record.
    if (!file.seek(0)) return refuse(TImportStatus::ReadFailed, FileReadFailedMessage(fullName));

    // Opened only after the file is accepted, so a refused file touches nothing in the store.
    StoreTransaction tx(ctx.data.Database());
    if (!tx.Active()) {
        ctx.Log(target.caption + QStringLiteral(" 자료변환 실패: ") + tx.Error(), true);
        ctx.messages.ErrorBox(StoreChangeUndoneMessage());
        outcome.status = TImportStatus::Undone;
        return outcome;
    }
    // Rows of a batch are added only while no desk sends it; the batch is held until the end.
    if (target.table == QLatin1String("Apt2")) {
        QString detail;
        const TChangeOutcome held = HoldBatchesForChange(ctx.data, {target.aptId}, &detail);
        // A batch held by another desk is reported as information and counts as Refused; any other
        // failed hold counts as Undone.
        if (held == TChangeOutcome::HeldElsewhere) {
            log(QStringLiteral(" 자료변환 중단: ") + detail, true);
            ctx.messages.InfoBox(detail);
            outcome.status = TImportStatus::Refused;
            return outcome;
        }
        if (held != TChangeOutcome::Done) {
            ctx.Log(target.caption + QStringLiteral(" 자료변환 실패: ") + detail, true);
            ctx.messages.ErrorBox(StoreChangeUndoneMessage());
            outcome.status = TImportStatus::Undone;
            return outcome;
        }
    }
    HouseholdRowWriter writer(ctx.data.Database(), target.table, target.aptId, target.icheDate);
    HouseholdRecordReader reader(file, layout.Len);
    const TImportLayout fields = layout.Layout();
    // The refused records with their place in the file: a server tells some only later.
    struct Refusal {
        qint64 number;
        QString listed, error;
    };
    std::vector<Refusal> refusals;
    QString storeDetail;
    bool cancelled = false;

    ctx.messages.ShowWaitMessage(ImportWaitMessage(0));
    ctx.messages.OfferWaitCancel();
    QByteArray record;
    while (reader.Next(record)) {
        // Polls on the first record and every kImportPollRecords after it: with 100 that is
        // records 1, 101, 201 and so on. The count shown is the rows stored before the current
        // record.
        if (reader.Count() % kImportPollRecords == 1) {
            ctx.messages.ShowWaitMessage(ImportWaitMessage(outcome.stored));
            if (ctx.messages.WaitCancelled()) {
                cancelled = true;
                break;
            }
        }
        // A blank record is neither stored nor refused.
        if (IsBlankRecord(record)) continue;
        QString error;
        // A record that is not CP949 text is refused without conversion.
        if (!IsCp949Record(record)) {
            error = NotTextRecordMessage();
        } else {
            const TConversionResult converted =
                ConvertHouseholdRecord(record, fields, target.rules);
            if (!converted.row)
                error = converted.error;
            else if (!writer.Store(*converted.row, &error, {reader.Count(), record}))
                storeDetail = writer.StoreDetail();
        }
        if (error.isEmpty())
            ++outcome.stored;
        else
            refusals.push_back({reader.Count(), ListedRecord(record), error});
    }
    // Flushing is skipped on cancel, as everything is rolled back anyway; late refusals were
    // counted as stored, so each one is taken off again.
    if (!cancelled) {
        const std::vector<TLateRefusal> late = writer.Flush();
        if (!late.empty()) storeDetail = writer.StoreDetail();
        for (const TLateRefusal& refused : late) {
            --outcome.stored;
            refusals.push_back(
                {refused.source.number, ListedRecord(refused.source.record), refused.error});
        }
    }
    // A stable sort by record number puts late refusals into file order: refusals at 5 and 12 plus
    // a late one at 8 come out as 5, 8, 12.
    std::stable_sort(refusals.begin(), refusals.end(),
                     [](const Refusal& a, const Refusal& b) { return a.number < b.number; });
    QStringList items, errors;
    for (const Refusal& refused : refusals) {
        items << refused.listed;
        errors << refused.error;
    }
    outcome.rejected = int(items.size());
    file.close();

    // Each path through here rolls back, and stored is reset to 0. A cancel is logged as no error
    // and shown as information; the other failures are shown as errors.
    auto undo = [&](TImportStatus status, const QString& logLine, const QString& message) {
        tx.Rollback();
        log(logLine, status != TImportStatus::Cancelled);
        ctx.messages.CloseWaitMessage();
        if (status == TImportStatus::Cancelled)
            ctx.messages.InfoBox(message);
        else
            ctx.messages.ErrorBox(message);
        outcome.status = status;
        outcome.stored = 0;
        return outcome;
    };
    if (cancelled)
        return undo(TImportStatus::Cancelled, QStringLiteral(" 자료변환취소, Name ") + layout.Name,
                    ImportCancelledMessage());
    // A read error found after the loop still undoes every row stored before it.
    if (reader.Failed())
        return undo(TImportStatus::ReadFailed, QStringLiteral(" 자료변환 중단: 화일 읽기 오류"),
                    FileReadFailedMessage(fullName));
    if (!tx.Commit())
        return undo(TImportStatus::Undone, QStringLiteral(" 자료변환 실패, 취소됨: ") + tx.Error(),
                    StoreChangeUndoneMessage());
    // The store detail is logged only once the rows are committed.
    if (!storeDetail.isEmpty())
        ctx.Log(target.caption + QStringLiteral(" 자료변환 저장 오류: ") + storeDetail, true);

    log(QStringLiteral(" 자료변환, Name %1, Cnt %2, Error %3")
            .arg(layout.Name)
            .arg(outcome.stored)
            .arg(outcome.rejected));
    ctx.messages.CloseWaitMessage();
    if (outcome.rejected > 0) {
        QString failure;
        if (SaveErrorList(
                target.programFolder, items, errors,
                [&](const QString& text) { ctx.messages.InfoBox(text); }, &failure)) {
            outcome.errorFile =
                QDir(target.programFolder).filePath(QStringLiteral("Temp/Error.txt"));
        } else {
            ctx.messages.ErrorBox(
                QStringLiteral("총 %1 건의 자료에서 오류가 발견되었으나 오류 내역을 화일에 "
                               "기록하지 못했습니다.\r\r%2")
                    .arg(outcome.rejected)
                    .arg(failure));
        }
    }
    // Shown after every commit, even when records were refused.
    ctx.messages.InfoBox(ImportDoneMessage(outcome.stored));
    return outcome;
}

}  // namespace wardbank
