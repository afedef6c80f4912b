#include "client/edi/send_builder.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSqlQuery>
#include <algorithm>
#include <string>
#include <vector>

#include "client/data/store_transaction.h"
#include "client/log/text.h"
#include "client/transfer/sql_steps.h"
#include "platform/text/fixed_width.h"

namespace wardbank {

namespace {

using platform::text::NumberField;
using platform::text::TextField;

constexpr const char* kCrLf = "\r\n";

struct ReadyBatch {
    QString giganId;
    QString icheDate;  // YYYY-MM-DD
    int aptId;
};

struct Institution {
    QString name, apOut, apBcode;
};

std::string Bytes(const QString& text, std::size_t width) {
    return TextField(text.toStdString(), width);
}

QString Compact(const QString& date) {
    return QString(date).remove(u'-');
}

std::string EnvelopeHeader(const QString& loginId, const Institution& institution) {
    return std::string("<<NEHEAD>>") + "1" + "N" + "0000000000" + std::string(10, ' ') +
           Bytes(loginId, 10) + Bytes(institution.apOut, 6) + "001" +
           Bytes(institution.apBcode, 10) + kCrLf;
}

std::string BlockHeader(const ReadyBatch& batch, const QString& moBankNo, const QDate& today) {
    return "11" + Bytes(batch.giganId, 10) + "35" + "BB" +
           Bytes(StripChar(moBankNo, u'-').trimmed(), 14) +
           today.toString(QStringLiteral("yyyyMMdd")).toStdString() +
           Bytes(Compact(batch.icheDate), 8) + std::string(48, ' ') +
           Bytes(QString::number(batch.aptId), 4) + kCrLf;
}

std::string BlockTrailer(qint64 count, qint64 amount) {
    return "33" + NumberField(count + 2, 7) + NumberField(count, 7) + NumberField(amount, 13) +
           "0000000" + "0000000000000" + "0000000" + "0000000000000" + std::string(29, ' ') + kCrLf;
}

Institution FindInstitution(TDM1& data, const QString& apId) {
    QSqlQuery q(data.Database());
    // The institution of the batches; the first registered one when it is not registered.
    if (!RunStatement(q,
                      QStringLiteral("SELECT Name, APOUT, APBCODE FROM UserCode ORDER BY "
                                     "CASE WHEN APID = ? THEN 0 ELSE 1 END, Rec LIMIT 1"),
                      {apId}, nullptr) ||
        !q.next())
        return {};
    return {q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
}

QString InstitutionName(TDM1& data, const QString& apId) {
    QSqlQuery q(data.Database());
    if (RunStatement(
            q, QStringLiteral("SELECT Name FROM UserCode WHERE APID = ? ORDER BY Rec LIMIT 1"),
            {apId}, nullptr) &&
        q.next())
        return q.value(0).toString();
    return {};
}

struct Failure {
    QString why;
};

// Writes the rows of one batch and renumbers them from firstNumber; adds to the counts.
void WriteRows(TDM1& data, const ReadyBatch& batch, qint64 firstNumber, std::string& out,
               qint64& rows, qint64& amount) {
    QSqlQuery q(data.Database());
    q.setForwardOnly(true);
    QString error;
    if (!RunStatement(q,
                      QStringLiteral("SELECT DataNo, BankCode, BankNo, AptName, DanJi, Dong, Ho, "
                                     "NabBuName, IcheMoney FROM Apt2 WHERE AptID = ? ORDER BY "
                                     "Apt2ID"),
                      {batch.aptId}, &error))
        throw Failure{error};
    while (q.next()) {
        const qint64 money = q.value(8).toLongLong();
        if (money < 0 || money > kLargestRowAmount)
            throw Failure{QStringLiteral("이체금액 %1원은 송신 자료에 쓸 수 없습니다 (자료번호 "
                                         "%2, 동 %3, 호 %4).")
                              .arg(money)
                              .arg(batch.aptId)
                              .arg(q.value(5).toString(), q.value(6).toString())};
        out += "22" + NumberField(q.value(0).toLongLong(), 5) +
               NumberField(q.value(1).toString().toStdString(), 2) +
               Bytes(q.value(2).toString(), 14) + Bytes(q.value(3).toString(), 16) +
               Bytes(q.value(4).toString(), 10) + Bytes(q.value(5).toString(), 10) +
               Bytes(q.value(6).toString(), 10) + Bytes(q.value(7).toString(), 10) +
               NumberField(money, 7) + "0000000" + "9" + std::string(4, ' ') + kCrLf;
        ++rows;
        amount += money;
    }
    // The rows take their numbers within the block and the batch's transfer date.
    if (!RunStatement(
            data.Database(),
            QStringLiteral("UPDATE Apt2 SET DataNo = ? + r.n, IcheDate = ? FROM "
                           "(SELECT Apt2ID AS id, row_number() OVER (ORDER BY Apt2ID) "
                           "AS n FROM Apt2 WHERE AptID = ?) AS r WHERE Apt2.Apt2ID = "
                           "r.id"),
            {firstNumber - 1, batch.icheDate.isEmpty() ? QVariant() : batch.icheDate, batch.aptId},
            &error))
        throw Failure{error};
}

}  // namespace

TBuildResult BuildSendDocuments(const TSendBuild& build) {
    TDM1& data = build.data;
    std::vector<ReadyBatch> batches;
    {
        QSqlQuery q(data.Database());
        q.exec(
            QStringLiteral("SELECT GiganID, IcheDate, AptID FROM Apt1 WHERE State = 1 "
                           "GROUP BY GiganID, IcheDate, AptID ORDER BY GiganID, IcheDate, "
                           "AptID"));
        while (q.next()) {
            const int aptId = q.value(2).toInt();
            if (std::find(build.excluded.begin(), build.excluded.end(), aptId) !=
                build.excluded.end())
                continue;
            batches.push_back({q.value(0).toString(), q.value(1).toString(), aptId});
        }
    }
    if (batches.empty()) return {TBuildOutcome::NothingReady, {}, {}};

    const Institution header = FindInstitution(data, batches.front().giganId);
    const QString sendDate = build.buildTime.date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString sendTime = build.buildTime.time().toString(QStringLiteral("HH:mm:ss"));
    std::string document = EnvelopeHeader(build.loginId, header);
    std::vector<TEdiInfo> lines;
    StoreTransaction tx(data.Database());
    try {
        if (!tx.Active()) throw Failure{tx.Error()};
        QString currentGigan;
        QString currentDate = QStringLiteral("1900-01-01");
        bool started = false;
        qint64 blockRows = 0, blockAmount = 0;
        QString institutionName;
        int batchCounter = 1;
        for (const ReadyBatch& batch : batches) {
            if (!started || batch.giganId != currentGigan || batch.icheDate != currentDate) {
                started = true;
                blockRows = blockAmount = 0;
                currentGigan = batch.giganId;
                currentDate = batch.icheDate;
                institutionName = InstitutionName(data, batch.giganId);
                QSqlQuery account(data.Database());
                RunStatement(account, QStringLiteral("SELECT MoBankNo FROM Apt1 WHERE AptID = ?"),
                             {batch.aptId}, nullptr);
                document +=
                    BlockHeader(batch, account.next() ? account.value(0).toString() : QString(),
                                build.buildTime.date());
            }
            QString error;
            if (!RunStatement(data.Database(),
                              QStringLiteral("UPDATE Apt1 SET SendDate = ?, Stime = ?, DataNo = ? "
                                             "WHERE AptID = ?"),
                              {sendDate, sendTime, batchCounter, batch.aptId}, &error))
                throw Failure{error};
            const qint64 rowsBefore = blockRows, amountBefore = blockAmount;
            WriteRows(data, batch, blockRows + 1, document, blockRows, blockAmount);
            document += BlockTrailer(blockRows, blockAmount);
            lines.push_back({kWorkApartmentBanking, institutionName, header.apOut,
                             blockRows - rowsBefore, blockAmount - amountBefore});
            ++batchCounter;
        }

        // The document takes its name only once it is complete.
        QDir().mkpath(build.sendFolder);
        QSaveFile file(build.sendFolder + SendDocumentFileName());
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(document.data(), qint64(document.size())) != qint64(document.size()))
            throw Failure{file.errorString()};
        if (!file.commit()) throw Failure{file.errorString()};
        if (!tx.Commit()) {
            QFile::remove(build.sendFolder + SendDocumentFileName());
            throw Failure{tx.Error()};
        }
    } catch (const Failure& failure) {
        tx.Rollback();
        return {TBuildOutcome::Failed, failure.why, {}};
    }
    for (const TEdiInfo& line : lines)
        if (build.line) build.line(line);
    TBuildResult built{TBuildOutcome::Built, {}, {}};
    for (const ReadyBatch& batch : batches)
        built.batches.push_back(batch.aptId);
    return built;
}

}  // namespace wardbank
