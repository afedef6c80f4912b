/*
 * Builds one send document from every ready batch inside one store transaction. ReadyBatches picks
 * and orders the batches. BuildSendDocuments opens a block at each change of institution or
 * transfer date, and writes into one in-memory string an envelope header, block headers, the row
 * records from RowWriter and a trailer after each batch. Each batch gets the send date, time and a
 * running batch number as it is written, and RowWriter renumbers the written rows after the loop.
 * The file is written through QSaveFile and the transaction commits after it; any Failure rolls
 * back and returns its reason, and the grid lines go out only on success.
 */
#include "client/edi/send_builder.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <string>
#include <vector>

#include "client/data/row_statement.h"
#include "client/data/store_engine.h"
#include "client/data/store_transaction.h"
#include "client/log/text.h"
#include "client/transfer/sql_steps.h"
#include "platform/text/cp949.h"
#include "platform/text/fixed_width.h"

namespace wardbank {

namespace {

using platform::text::NumberField;
using platform::text::TextField;

// Every record, the envelope header included, ends with CR LF.
constexpr const char* kCrLf = "\r\n";

// One ready batch as ReadyBatches reads it; giganId and icheDate together decide where a block
// starts.
struct ReadyBatch {
    QString giganId;
    QString icheDate;  // YYYY-MM-DD
    int aptId;
};

// The UserCode columns that fill the envelope header; all are empty when UserCode has no row.
struct Institution {
    QString name, apOut, apBcode;
};

std::string Bytes(const QString& text, std::size_t width) {
    return TextField(text.toStdString(), width);
}

// Drops the dashes, so a YYYY-MM-DD date becomes YYYYMMDD, the form the block header carries.
QString Compact(const QString& date) {
    return QString(date).remove(u'-');
}

// Fixed text around the sender's login id and the institution's APOUT and APBCODE, each fitted to
// its width by Bytes.
std::string EnvelopeHeader(const QString& loginId, const Institution& institution) {
    return std::string("<<NEHEAD>>") + "1" + "N" + "0000000000" + std::string(10, ' ') +
           Bytes(loginId, 10) + Bytes(institution.apOut, 6) + "001" +
           Bytes(institution.apBcode, 10) + kCrLf;
}

// Written once per block, from the batch that opens it: its institution and AptID, the collection
// account, the build date and the compacted transfer date.
std::string BlockHeader(const ReadyBatch& batch, const QString& moBankNo, const QDate& today) {
    return "11" + Bytes(batch.giganId, 10) + "35" + "BB" +
           Bytes(StripChar(moBankNo, u'-').trimmed(), 14) +
           today.toString(QStringLiteral("yyyyMMdd")).toStdString() +
           Bytes(Compact(batch.icheDate), 8) + std::string(48, ' ') +
           Bytes(QString::number(batch.aptId), 4) + kCrLf;
}

// Written after each batch with the block's running totals: the count plus two, the count and the
// amount, then fixed zero and blank fill. Example: five rows for 35000 in all give 7, 5 and 35000.
std::string BlockTrailer(qint64 count, qint64 amount) {
    return "33" + NumberField(count + 2, 7) + NumberField(count, 7) + NumberField(amount, 13) +
           "0000000" + "0000000000000" + "0000000" + "0000000000000" + std::string(29, ' ') + kCrLf;
}

// The one exception BuildSendDocuments catches: any throw of it rolls the transaction back and
// returns Failed with why.
struct Failure {
    QString why;
};

// The institution of the batches; the first registered one when it is not registered.
Institution FindInstitution(TDM1& data, const QString& apId) {
    // The CASE sorts a row whose APID matches ahead of all others and Rec breaks ties, so LIMIT 1
    // takes the matching row when there is one and otherwise the lowest Rec.
    QSqlQuery q(data.Database());
    QString error;
    if (!RunStatement(q,
                      QStringLiteral("SELECT Name, APOUT, APBCODE FROM UserCode ORDER BY "
                                     "CASE WHEN APID = ? THEN 0 ELSE 1 END, Rec LIMIT 1"),
                      {apId}, &error))
        throw Failure{QStringLiteral("기관 정보를 읽을 수 없습니다: ") + error};
    // An empty UserCode table gives an empty institution, so the header fields are left blank
    // instead of failing.
    if (!q.next()) return {};
    return {q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
}

QString InstitutionName(TDM1& data, const QString& apId) {
    QSqlQuery q(data.Database());
    QString error;
    if (!RunStatement(
            q, QStringLiteral("SELECT Name FROM UserCode WHERE APID = ? ORDER BY Rec LIMIT 1"),
            {apId}, &error))
        throw Failure{QStringLiteral("기관 정보를 읽을 수 없습니다: ") + error};
    // An APID that is not registered gives an empty name for the grid lines.
    return q.next() ? q.value(0).toString() : QString();
}

// The collection account of a block's first batch; a failed look-up is an error, never a
// blank account in the document.
QString CollectionAccount(TDM1& data, int aptId) {
    QSqlQuery q(data.Database());
    QString error;
    if (!RunStatement(q, QStringLiteral("SELECT MoBankNo FROM Apt1 WHERE AptID = ?"), {aptId},
                      &error))
        throw Failure{QStringLiteral("모계좌번호를 읽을 수 없습니다: ") + error};
    // A batch with no Apt1 row stops the build here, so the document never carries a blank
    // account.
    if (!q.next()) throw Failure{QStringLiteral("자료번호 %1의 이체자료가 없습니다.").arg(aptId)};
    return q.value(0).toString();
}

// The ready batches in document order, less those left out and those not claimed.
std::vector<ReadyBatch> ReadyBatches(TDM1& data, const std::vector<int>& excluded,
                                     const std::optional<std::vector<int>>& claimed) {
    auto holds = [](const std::vector<int>& ids, int id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    std::vector<ReadyBatch> batches;
    QSqlQuery q(data.Database());
    // The ORDER BY keeps batches of the same institution and transfer date next to each other,
    // which the block logic in BuildSendDocuments relies on.
    if (!q.exec(QStringLiteral("SELECT GiganID, IcheDate, AptID FROM Apt1 WHERE State = 1 "
                               "GROUP BY GiganID, IcheDate, AptID ORDER BY GiganID, IcheDate, "
                               "AptID")))
        throw Failure{QStringLiteral("송신대기 자료를 읽을 수 없습니다: ") + q.lastError().text()};
    while (q.next()) {
        const int aptId = q.value(2).toInt();
        // A claimed list, even an empty one, admits only its own ids; with none given, every batch
        // not excluded is taken.
        if (holds(excluded, aptId) || (claimed && !holds(*claimed, aptId))) continue;
        batches.push_back({q.value(0).toString(), q.value(1).toString(), aptId});
    }
    // An error while stepping shows only in lastError, so it is checked again after the loop.
    if (q.lastError().isValid())
        throw Failure{QStringLiteral("송신대기 자료를 읽을 수 없습니다: ") + q.lastError().text()};
    return batches;
}

// The rows of the batches, read through the store's own handle: a document of a hundred
// thousand rows is written row by row. The rows take their numbers afterwards: on SQLite a
// batch at a time along its index, on a server all batches in one statement, which then
// visits each page of the table once instead of once for every batch.
class RowWriter {
public:
    // The read is prepared once and reused for every batch by rebinding its one parameter.
    explicit RowWriter(TDM1& data)
        : data_(data),
          read_(data.Database(),
                "SELECT DataNo, BankCode, BankNo, AptName, DanJi, Dong, Ho, NabBuName, IcheMoney "
                "FROM Apt2 WHERE AptID = ? ORDER BY Apt2ID") {
        if (!read_.Prepared()) throw Failure{read_.Error()};
    }

    // Writes the rows of one batch, to be numbered from firstNumber; adds to the counts.
    void Write(const ReadyBatch& batch, qint64 firstNumber, std::string& out, qint64& rows,
               qint64& amount) {
        read_.BindInt(1, batch.aptId);
        RowStatement::TStep step;
        while ((step = read_.Step()) == RowStatement::TStep::Row) {
            const qint64 money = read_.Int(8);
            // Checked before anything of the row is appended, so an amount the seven-digit field
            // cannot hold fails the whole build; the message names the batch and the row's Dong
            // and Ho.
            if (money < 0 || money > kLargestRowAmount)
                throw Failure{QStringLiteral("이체금액 %1원은 송신 자료에 쓸 수 없습니다 (자료번호 "
                                             "%2, 동 %3, 호 %4).")
                                  .arg(money)
                                  .arg(batch.aptId)
                                  .arg(read_.Text(5), read_.Text(6))};
            // Row record: the stored DataNo, the bank code, then BankNo, AptName, DanJi, Dong, Ho
            // and NabBuName as CP949 text of 14, 16 and four times 10 bytes, then the amount and
            // fixed fill.
            out += "22";
            out += NumberField(read_.Int(0), 5);
            out += NumberField(read_.Utf8(1), 2);
            Text(out, 2, 14);
            Text(out, 3, 16);
            Text(out, 4, 10);
            Text(out, 5, 10);
            Text(out, 6, 10);
            Text(out, 7, 10);
            out += NumberField(money, 7);
            out +=
                "0000000"
                "9"
                "    ";
            out += kCrLf;
            ++rows;
            amount += money;
        }
        // A failed step aborts the build; otherwise the batch is queued for renumbering with base
        // firstNumber minus one, so its first row gets firstNumber.
        if (step == RowStatement::TStep::Failed) throw Failure{read_.Error()};
        numbering_.push_back({batch.aptId, firstNumber - 1, batch.icheDate});
    }

    // The rows take their numbers within their block and their batch's transfer date.
    void Renumber() {
        // Nothing written means nothing to renumber; on SQLite each batch gets its own UPDATE, its
        // rows numbered in Apt2ID order from base plus one.
        if (numbering_.empty()) return;
        if (EngineOf(data_.Database()) == StoreEngine::Postgres) return RenumberAtOnce();
        RowStatement renumber(data_.Database(),
                              "UPDATE Apt2 SET DataNo = ? + r.n, IcheDate = ? FROM (SELECT Apt2ID "
                              "AS id, row_number() OVER (ORDER BY Apt2ID) AS n FROM Apt2 WHERE "
                              "AptID = ?) AS r WHERE Apt2.Apt2ID = r.id");
        if (!renumber.Prepared()) throw Failure{renumber.Error()};
        // Example: a batch written after 3 rows of its block has base 3, so its rows get DataNo 4,
        // 5 and so on, and IcheDate becomes its batch's date, or null when that is empty.
        for (const Numbering& n : numbering_) {
            renumber.BindInt(1, n.base);
            BindDate(renumber, 2, n.icheDate);
            renumber.BindInt(3, n.aptId);
            if (!renumber.Run()) throw Failure{renumber.Error()};
        }
    }

private:
    static void BindDate(RowStatement& statement, int place, const QString& date) {
        if (date.isEmpty())
            statement.BindNull(place);
        else
            statement.BindText(place, date);
    }

    void RenumberAtOnce() {
        std::string sql =
            "UPDATE Apt2 SET DataNo = v.base + r.n, IcheDate = v.date FROM (SELECT Apt2ID AS "
            "id, AptID AS batch, row_number() OVER (PARTITION BY AptID ORDER BY Apt2ID) AS n "
            "FROM Apt2 WHERE AptID IN (SELECT batch FROM numbering)) AS r JOIN numbering AS v "
            "ON v.batch = r.batch WHERE Apt2.Apt2ID = r.id";
        // Only the first tuple carries casts, which fix the column types of the VALUES list; the
        // tuples after it follow them.
        std::string values = "(CAST(? AS BIGINT), CAST(? AS BIGINT), CAST(? AS TEXT))";
        for (std::size_t i = 1; i < numbering_.size(); ++i)
            values += ", (?, ?, ?)";
        // numbering pairs each batch with its base and date; row_number restarts for each AptID,
        // so one statement renumbers every batch.
        sql = "WITH numbering (batch, base, date) AS (VALUES " + values + ") " + sql;
        RowStatement renumber(data_.Database(), sql);
        if (!renumber.Prepared()) throw Failure{renumber.Error()};
        int place = 1;
        // The binding order follows each tuple's columns: batch, base, date.
        for (const Numbering& n : numbering_) {
            renumber.BindInt(place++, n.aptId);
            renumber.BindInt(place++, n.base);
            BindDate(renumber, place++, n.icheDate);
        }
        if (!renumber.Run()) throw Failure{renumber.Error()};
    }

    // text(width) of a column: CP949 bytes, blank-filled or cut at the byte width.
    void Text(std::string& out, int column, std::size_t width) {
        // Example: a value of 20 CP949 bytes in a width of 16 keeps its first 16 bytes; a value of
        // 5 bytes gets 11 blanks.
        const std::string& bytes = memo_.ToCp949(read_.Utf8(column));
        const std::size_t take = std::min(bytes.size(), width);
        out.append(bytes, 0, take);
        out.append(width - take, ' ');
    }

    struct Numbering {
        int aptId;
        qint64 base;  // the number before the batch's first row
        QString icheDate;
    };
    TDM1& data_;
    RowStatement read_;
    std::vector<Numbering> numbering_;
    platform::text::Cp949Memo memo_;
};

}  // namespace

TBuildResult BuildSendDocuments(const TSendBuild& build) {
    TDM1& data = build.data;
    std::vector<ReadyBatch> batches;
    std::vector<TEdiInfo> lines;
    StoreTransaction tx(data.Database());
    try {
        // The transaction is opened before this read, but a failure to start it is reported only
        // when there is something to build.
        batches = ReadyBatches(data, build.excluded, build.claimed);
        if (batches.empty()) return {TBuildOutcome::NothingReady, {}, {}};
        if (!tx.Active()) throw Failure{tx.Error()};
        // The envelope header names the first batch's institution for the whole document.
        const Institution header = FindInstitution(data, batches.front().giganId);
        const QString sendDate = build.buildTime.date().toString(QStringLiteral("yyyy-MM-dd"));
        const QString sendTime = build.buildTime.time().toString(QStringLiteral("HH:mm:ss"));
        std::string document = EnvelopeHeader(build.loginId, header);
        RowWriter rows(data);
        QString currentGigan;
        // started forces a block header for the first batch, whatever its values.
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
                // The collection account comes from the batch that opens the block, and stands for
                // every batch in it.
                document += BlockHeader(batch, CollectionAccount(data, batch.aptId),
                                        build.buildTime.date());
            }
            QString error;
            // Apt1's DataNo is batchCounter, which counts batches from 1 across the whole
            // document, not per block.
            if (!RunStatement(data.Database(),
                              QStringLiteral("UPDATE Apt1 SET SendDate = ?, Stime = ?, DataNo = ? "
                                             "WHERE AptID = ?"),
                              {sendDate, sendTime, batchCounter, batch.aptId}, &error))
                throw Failure{error};
            const qint64 rowsBefore = blockRows, amountBefore = blockAmount;
            rows.Write(batch, blockRows + 1, document, blockRows, blockAmount);
            document += BlockTrailer(blockRows, blockAmount);
            lines.push_back({kWorkApartmentBanking, institutionName, header.apOut,
                             blockRows - rowsBefore, blockAmount - amountBefore});
            ++batchCounter;
        }

        // Renumbering runs once, after every batch is written, inside the same transaction.
        rows.Renumber();

        // The document takes its name only once it is complete.
        QDir().mkpath(build.sendFolder);
        // QSaveFile writes a temporary file and renames it on commit, so a failed write leaves no
        // partial document under the name.
        QSaveFile file(build.sendFolder + SendDocumentFileName());
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(document.data(), qint64(document.size())) != qint64(document.size()))
            throw Failure{file.errorString()};
        if (!file.commit()) throw Failure{file.errorString()};
        // The file is in place before the transaction commits; when that commit fails, the file is
        // removed so that no document stands for numbers that were never stored.
        if (!tx.Commit()) {
            QFile::remove(build.sendFolder + SendDocumentFileName());
            throw Failure{tx.Error()};
        }
    } catch (const Failure& failure) {
        // Everything written to the store so far is undone, and the reason goes back to the
        // caller.
        tx.Rollback();
        return {TBuildOutcome::Failed, failure.why, {}};
    }
    // The grid lines and the batch list go out only after both the file and the transaction
    // succeeded.
    for (const TEdiInfo& line : lines)
        if (build.line) build.line(line);
    TBuildResult built{TBuildOutcome::Built, {}, {}};
    for (const ReadyBatch& batch : batches)
        built.batches.push_back(batch.aptId);
    return built;
}

}  // namespace wardbank
