#include "client/edi/received_documents.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "client/data/codes.h"
#include "client/data/row_statement.h"
#include "client/data/store_engine.h"
#include "client/data/store_transaction.h"
#include "client/edi/send_journal.h"
#include "client/log/text.h"
#include "client/transfer/money.h"
#include "client/transfer/row_conversion.h"
#include "client/transfer/sql_steps.h"
#include "platform/fs/fs.h"
#include "platform/process/crash_point.h"
#include "platform/text/cp949.h"
#include "platform/text/fixed_width.h"

namespace wardbank {

namespace {

// The data of a record, without its line end.
constexpr std::size_t kRecordData = 98;
// A received document larger than this is not a document of this service.
constexpr qint64 kLargestDocument = 512LL * 1024 * 1024;

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

struct Refused {
    QString why;
};

// The field of a record decoded from CP949, as it stands (blanks kept).
QString Field(const std::string& record, std::size_t offset, std::size_t width) {
    if (offset >= record.size()) return {};
    const std::string_view bytes = std::string_view(record).substr(offset, width);
    // Most fields are digits and blanks: plain ASCII needs no conversion.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; }))
        return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    return QString::fromStdString(platform::text::FromCp949(std::string(bytes)));
}

qint64 NumberField(const std::string& record, std::size_t offset, std::size_t width,
                   const char* what) {
    const QString text = Field(record, offset, width).trimmed();
    if (!IsAllDigits(text) || text.size() > 18)
        throw Refused{Text("%1 항목이 숫자가 아닙니다: '%2'").arg(Text(what), text)};
    return text.toLongLong();
}

QString DateField(const std::string& record, std::size_t offset) {
    const std::optional<QDate> date = DecodeDateYYYYMMDD(Field(record, offset, 8).trimmed());
    if (!date) throw Refused{Text("날짜가 올바르지 않습니다: '%1'").arg(Field(record, offset, 8))};
    return date->toString(QStringLiteral("yyyy-MM-dd"));
}

void Run(QSqlDatabase db, const QString& sql, const QVariantList& values) {
    QString error;
    if (!RunStatement(db, sql, values, &error)) throw Refused{error};
}

// The bytes of a field with the blanks (and other white space) around them removed. Trail
// bytes of a two-byte CP949 character are never white space, so this is the trimming of the
// decoded text.
std::string_view TrimmedBytes(std::string_view bytes) {
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!bytes.empty() && space(bytes.front()))
        bytes.remove_prefix(1);
    while (!bytes.empty() && space(bytes.back()))
        bytes.remove_suffix(1);
    return bytes;
}

std::string_view FieldBytes(const std::string& record, std::size_t offset, std::size_t width) {
    if (offset >= record.size()) return {};
    return std::string_view(record).substr(offset, width);
}

// A number field read from its bytes; blanks around the digits are allowed. Anything else is
// refused with the field's text.
qint64 DigitsField(const std::string& record, std::size_t offset, std::size_t width,
                   const char* what) {
    if (const auto value = platform::text::NumberAt(record, offset, width)) return *value;
    return NumberField(record, offset, width, what);  // throws, or reads other white space
}

// Whether a bank code, read as a number, is the client bank's own (35).
bool IsOwnBank(std::string_view code) {
    return platform::text::NumberAt(code, 0, code.size()) == 35;
}

// The place of a row and the transfer date, as the bank's answer names it: apartment,
// section, building and unit as CP949 bytes, and the date, apart by a byte no text holds.
constexpr char kKeySeparator = '\x1f';
void AppendKey(std::string& key, std::string_view aptName, std::string_view danJi,
               std::string_view dong, std::string_view ho, std::string_view date) {
    key.clear();
    for (std::string_view part : {aptName, danJi, dong, ho}) {
        key.append(part);
        key.push_back(kKeySeparator);
    }
    key.append(date);
}

// The records of a document: its lines, ending in CR LF or in LF alone, of 98 bytes of data
// each. A record of a known kind ("11", "22", "33") that is cut short refuses the document, as
// does a document without any; lines of other kinds are passed over. Every refusal names the
// record by its number.
template <class Handle>
void ForEachRecord(const std::string& bytes, Handle handle) {
    std::size_t at = 0, number = 0;
    bool known = false;
    while (at < bytes.size()) {
        std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos) end = bytes.size();
        std::string_view line(bytes.data() + at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ++number;
        const std::string_view kind = line.substr(0, 2);
        if (kind != "11" && kind != "22" && kind != "33") continue;
        known = true;
        try {
            if (line.size() < kRecordData)
                throw Refused{Text("레코드가 잘려 있습니다 (%1바이트, %2바이트여야 합니다).")
                                  .arg(line.size())
                                  .arg(kRecordData)};
            handle(std::string(line), kind);
        } catch (const Refused& refused) {
            throw Refused{
                Text("%1번째 레코드(%2): ").arg(number).arg(QString::fromLatin1(kind.data(), 2)) +
                refused.why};
        }
    }
    if (!known) throw Refused{Text("읽을 수 있는 레코드(11, 22, 33)가 하나도 없습니다.")};
}

// The result document, record by record, inside the caller's transaction.
class Ap400Reader {
public:
    Ap400Reader(const TReceiveProcessing& p, const QString& name)
        : p_(p),
          name_(name),
          load_(p.data.Database(),
                "SELECT Apt2ID, AptName, DanJi, Dong, Ho, IcheDate, IcheMoney, BankCode FROM Apt2 "
                "WHERE AptID = ? ORDER BY Apt2ID"),
          answer_(p.data.Database(),
                  "UPDATE Apt2 SET IcheYebu = ?, ResultID = ?, Rdate = ?, State = ? WHERE "
                  "Apt2ID = ?") {}

    void Read(const std::string& bytes) {
        if (!load_.Prepared()) throw Refused{load_.Error()};
        if (!answer_.Prepared()) throw Refused{answer_.Error()};
        today_ = p_.today.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
        ForEachRecord(bytes, [this](const std::string& record, std::string_view kind) {
            if (kind == "11") {
                RequireTrailer();
                Header(record);
            } else if (kind == "22" && in_block_) {
                Row(record);
            } else if (kind == "22" && skipping_) {
                ++skipped.back().rows;
            } else if (kind == "33" && in_block_) {
                Trailer();
            } else if (kind == "33") {
                skipping_ = false;
            }
        });
        RequireTrailer();
    }
    std::vector<TEdiInfo> lines;
    // Blocks not applied, and answers applied that the office must notice; told once stored.
    std::vector<TSkippedBlock> skipped;
    QStringList notices;

private:
    struct StoredRow {
        int apt2Id = 0;
        qint64 amount = 0;
        bool ownBank = false;  // bank code 35: the client bank's own transfers
    };
    struct Candidates {
        std::vector<StoredRow> rows;
        std::size_t next = 0;  // the first not yet answered by this document
    };

    // Rows answered since the last "33" make a block that must be closed by one: without it
    // the rows would stand answered with no totals.
    void RequireTrailer() {
        if (!rows_open_) return;
        throw Refused{Text("자료번호 %1의 결과 끝에 합계 레코드(33)가 없습니다.").arg(apt_id_)};
    }

    void Header(const std::string& record) {
        in_block_ = skipping_ = false;
        const QString code = Field(record, 2, 10).trimmed();
        QSqlQuery inst(p_.data.Database());
        QString error;
        if (!RunStatement(inst,
                          QStringLiteral("SELECT Name FROM UserCode WHERE APID = ? AND APIN = ? "
                                         "ORDER BY Rec LIMIT 1"),
                          {code, name_}, &error))
            throw Refused{Text("기관 정보를 읽을 수 없습니다: ") + error};
        if (!inst.next()) {
            // Not registered for this document: the block is skipped, and said so.
            skipped.push_back({code, 0, 0, {}});
            skipping_ = true;
            return;
        }
        // Read only for a block that is applied: a bad field of a skipped one changes nothing.
        const QString date = DateField(record, 38);
        const qint64 aptId = NumberField(record, 94, 4, "자료번호");
        line_ = {kWorkApartmentBanking, inst.value(0).toString(), name_, 0, 0};
        totals_ = {};
        current_date_ = date.toStdString();
        // The batch named must be the one this institution sent for this date; results are
        // never put into another batch. The batches sent after it in the same block (same
        // institution, date and send) follow it, each closed by its own "33".
        QSqlQuery first(p_.data.Database());
        if (!RunStatement(first,
                          QStringLiteral("SELECT SendDate, Stime FROM Apt1 WHERE AptID = ? AND "
                                         "TRIM(GiganID) = ? AND IcheDate = ?"),
                          {aptId, code, date}, &error))
            throw Refused{Text("이체자료를 읽을 수 없습니다: ") + error};
        if (!first.next()) {
            // Never applied to another batch: the block is skipped, and said so once stored.
            skipped.push_back({code, 0, int(aptId), date});
            skipping_ = true;
            return;
        }
        block_batches_.clear();
        QSqlQuery block(p_.data.Database());
        if (!RunStatement(
                block,
                QStringLiteral("SELECT AptID FROM Apt1 WHERE TRIM(GiganID) = ? AND IcheDate = ? "
                               "AND SendDate IS NOT DISTINCT FROM ? AND Stime IS NOT DISTINCT "
                               "FROM ? AND AptID >= ? ORDER BY AptID"),
                {code, date, first.value(0), first.value(1), aptId}, &error))
            throw Refused{Text("이체자료를 읽을 수 없습니다: ") + error};
        while (block.next())
            block_batches_.push_back(block.value(0).toInt());
        if (block.lastError().isValid())
            throw Refused{Text("이체자료를 읽을 수 없습니다: ") + block.lastError().text()};
        segment_ = 0;
        apt_id_ = int(aptId);
        in_block_ = true;
        LoadRows();
    }

    // The state of the batch whose answers follow; an answer for a batch not marked as sent is
    // applied, and the office is told.
    void NoteUnsentBatch() {
        QSqlQuery q(p_.data.Database());
        QString error;
        if (!RunStatement(q, QStringLiteral("SELECT State FROM Apt1 WHERE AptID = ?"), {apt_id_},
                          &error))
            throw Refused{Text("이체자료를 읽을 수 없습니다: ") + error};
        if (q.next() && q.value(0).toInt() < kStateSent)
            notices << Text(
                           "자료번호 %1은(는) 송신완료로 기록되지 않은 자료인데 은행의 결과가 "
                           "왔습니다 (상태 %2). 결과를 반영했습니다.")
                           .arg(apt_id_)
                           .arg(StateText(q.value(0).toInt()));
    }

    // The rows of the current batch by place and date, in index order; each answer takes
    // the first of its place that this document has not answered yet.
    void LoadRows() {
        NoteUnsentBatch();
        candidates_.clear();
        candidates_.reserve(1024);
        load_.BindInt(1, apt_id_);
        std::string key;
        RowStatement::TStep step;
        while ((step = load_.Step()) == RowStatement::TStep::Row) {
            key.clear();
            for (int column = 1; column <= 4; ++column) {
                key.append(places_.ToCp949(TrimmedBytes(load_.Utf8(column))));
                key.push_back(kKeySeparator);
            }
            key.append(load_.Utf8(5));
            candidates_[key].rows.push_back(
                {int(load_.Int(0)), load_.Int(6), IsOwnBank(load_.Utf8(7))});
        }
        if (step == RowStatement::TStep::Failed)
            throw Refused{Text("이체자료의 내역을 읽을 수 없습니다: ") + load_.Error()};
    }

    void Row(const std::string& record) {
        const qint64 amount = DigitsField(record, 79, 7, "이체금액");
        const std::string_view flag = FieldBytes(record, 93, 1);
        const std::string_view result = FieldBytes(record, 94, 4);
        AppendKey(key_, TrimmedBytes(FieldBytes(record, 23, 16)),
                  TrimmedBytes(FieldBytes(record, 39, 10)),
                  TrimmedBytes(FieldBytes(record, 49, 10)),
                  TrimmedBytes(FieldBytes(record, 59, 10)), current_date_);
        StoredRow row;
        auto it = candidates_.find(key_);
        rows_open_ = true;
        if (it != candidates_.end() && it->second.next < it->second.rows.size()) {
            row = it->second.rows[it->second.next++];
            if (row.amount != amount)
                notices << Text(
                               "자료번호 %1, %2동 %3호: 은행 결과의 금액 %4원이 보낸 금액 %5원과 "
                               "다릅니다. 결과는 반영했고 합계는 보낸 금액으로 셉니다.")
                               .arg(apt_id_)
                               .arg(Field(record, 49, 10).trimmed(),
                                    Field(record, 59, 10).trimmed(), GroupedNumber(amount),
                                    GroupedNumber(row.amount));
            Answer(flag, result, row.apt2Id);
        } else {
            row = InsertAnswer(record, amount);
        }
        totals_.TotNo += 1;
        totals_.TotMon += row.amount;
        if (flag == kFlagTransferred) {
            if (row.ownBank) {
                totals_.JunNo += 1;
                totals_.JunMon += row.amount;
            } else {
                totals_.SucNo += 1;
                totals_.SucMon += row.amount;
            }
        }
        line_.count += 1;
        line_.amount += row.amount;
    }

    // A server is reached over a socket for every statement: there the answers go out a few
    // hundred rows at a time (all before the batch's totals); the file takes them one by one.
    void Answer(std::string_view flag, std::string_view result, int apt2Id) {
        if (!on_server_) {
            answer_.BindUtf8(1, Utf8Of(flag));
            answer_.BindUtf8(2, Utf8Of(result));
            answer_.BindUtf8(3, today_);
            answer_.BindInt(4, kStateReceived);
            answer_.BindInt(5, apt2Id);
            if (!answer_.Run()) throw Refused{answer_.Error()};
            return;
        }
        pending_.push_back({Utf8Of(flag), Utf8Of(result), apt2Id});
        if (pending_.size() >= kAnswersPerStatement) FlushAnswers();
    }

    // The statement that stores count answers at once; a full one is prepared once for the
    // document, a shorter one for the rest of each batch.
    static std::string AnswersStatement(std::size_t count) {
        std::string sql =
            "UPDATE Apt2 SET IcheYebu = v.flag, ResultID = v.result, Rdate = ?, State = ? FROM "
            "(VALUES (?::text, ?::text, ?::bigint)";
        for (std::size_t i = 1; i < count; ++i)
            sql += ", (?, ?, ?)";
        sql += ") AS v(flag, result, id) WHERE Apt2.Apt2ID = v.id";
        return sql;
    }

    void FlushAnswers() {
        if (pending_.empty()) return;
        std::optional<RowStatement> rest;
        if (pending_.size() != kAnswersPerStatement) {
            rest.emplace(p_.data.Database(), AnswersStatement(pending_.size()));
        } else if (!full_answers_) {
            full_answers_.emplace(p_.data.Database(), AnswersStatement(kAnswersPerStatement));
        }
        RowStatement& answers = rest ? *rest : *full_answers_;
        if (!answers.Prepared()) throw Refused{answers.Error()};
        answers.BindUtf8(1, today_);
        answers.BindInt(2, kStateReceived);
        int place = 3;
        for (const PendingAnswer& answer : pending_) {
            answers.BindUtf8(place++, answer.flag);
            answers.BindUtf8(place++, answer.result);
            answers.BindInt(place++, answer.apt2Id);
        }
        pending_.clear();
        if (!answers.Run()) throw Refused{answers.Error()};
    }

    // An answer for no row of the batch becomes a row of its own, already answered.
    StoredRow InsertAnswer(const std::string& record, qint64 amount) {
        const QString bank = Field(record, 7, 2);
        const QString d = Field(record, 49, 10).trimmed(), h = Field(record, 59, 10).trimmed();
        QSqlQuery insert(p_.data.Database());
        QString error;
        if (!RunStatement(
                insert,
                QStringLiteral("INSERT INTO Apt2 (AptID, BankCode, BankNo, IcheDate, IcheMoney, "
                               "IcheYebu, ResultID, NabBuName, AptName, DanJi, Dong, DongInt, Ho, "
                               "HoInt, Rdate, State) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                {apt_id_, bank, Field(record, 9, 14).trimmed(),
                 QString::fromStdString(current_date_), amount, Field(record, 93, 1),
                 Field(record, 94, 4), Field(record, 69, 10).trimmed(),
                 Field(record, 23, 16).trimmed(), Field(record, 39, 10).trimmed(), d,
                 WholeNumberOrZero(d), h, WholeNumberOrZero(h), QString::fromStdString(today_),
                 int(kStateReceived)},
                &error))
            throw Refused{error};
        return {insert.lastInsertId().toInt(), amount, IsOwnBank(FieldBytes(record, 7, 2))};
    }

    // Flags and codes are letters and digits; anything else is taken as CP949 text.
    const std::string& Utf8Of(std::string_view bytes) {
        scratch_.assign(bytes);
        if (!platform::text::IsAscii(bytes)) scratch_ = platform::text::FromCp949(bytes);
        return scratch_;
    }

    void Trailer() {
        rows_open_ = false;
        FlushAnswers();
        Run(p_.data.Database(),
            QStringLiteral("UPDATE Apt1 SET E1TotNo = ?, E1TotMon = ?, E1JunNo = ?, E1JunMon = ?, "
                           "E1JoNo = 0, E1JoMon = 0, E1SucNo = ?, E1SucMon = ?, State = ?, "
                           "Rdate = ?, TotNo = ?, TotMoney = ? WHERE AptID = ?"),
            {totals_.TotNo, totals_.TotMon, totals_.JunNo, totals_.JunMon, totals_.SucNo,
             totals_.SucMon, int(kStateReceived), QString::fromStdString(today_), totals_.TotNo,
             totals_.TotMon, apt_id_});
        line_.aptId = apt_id_;
        lines.push_back(line_);
        // The next batch of the block, when the sender put several into it.
        if (++segment_ < block_batches_.size()) {
            apt_id_ = block_batches_[segment_];
            totals_ = {};
            line_.count = line_.amount = 0;
            LoadRows();
        } else {
            in_block_ = false;
        }
    }

    const TReceiveProcessing& p_;
    QString name_;
    RowStatement load_, answer_;
    static constexpr std::size_t kAnswersPerStatement = 500;
    const bool on_server_ = EngineOf(p_.data.Database()) == StoreEngine::Postgres;
    // Answers not yet stored, by their row's key.
    struct PendingAnswer {
        std::string flag, result;
        int apt2Id;
    };
    std::vector<PendingAnswer> pending_;
    std::optional<RowStatement> full_answers_;
    bool in_block_ = false;
    bool skipping_ = false;
    bool rows_open_ = false;
    int apt_id_ = 0;
    std::string current_date_;  // YYYY-MM-DD
    TBatchTotals totals_;
    TEdiInfo line_;
    std::unordered_map<std::string, Candidates> candidates_;
    platform::text::Cp949Memo places_;  // place names repeat through a batch
    std::string key_, scratch_;
    std::string today_;  // the processing date as the tables keep dates
    std::vector<int> block_batches_;
    std::size_t segment_ = 0;
};

// The bank-made transfer document, line by line, inside the caller's transaction.
class Ap200Reader {
public:
    explicit Ap200Reader(const TReceiveProcessing& p) : p_(p) {}

    void Read(const std::string& bytes) {
        ForEachRecord(bytes, [this](const std::string& line, std::string_view kind) {
            if (kind == "11")
                Header(line);
            else if (kind == "22")
                Row(line);
            else
                Trailer(line);
        });
        CloseBatch();
    }
    TBankMadeSummary summary;
    bool sawTrailer = false;

private:
    void Header(const std::string& line) {
        CloseBatch();
        QSqlDatabase db = p_.data.Database();
        const QString code = Field(line, 2, 10);
        const QString account = Field(line, 16, 14).trimmed();
        const QString date = DateField(line, 38);
        QSqlQuery inst(db);
        QString error;
        if (!RunStatement(inst,
                          QStringLiteral(
                              "SELECT Rec FROM UserCode WHERE TRIM(APID) = ? ORDER BY Rec LIMIT 1"),
                          {code.trimmed()}, &error))
            throw Refused{Text("기관 정보를 읽을 수 없습니다: ") + error};
        if (inst.next())
            Run(db, QStringLiteral("UPDATE UserCode SET BankNoApt = ? WHERE Rec = ?"),
                {account, inst.value(0)});
        else
            Run(db,
                QStringLiteral("INSERT INTO UserCode (APID, APIN, APOUT, APBCODE, BankNoApt) "
                               "VALUES (?, 'AP400', 'AP300', 'NRB0000', ?)"),
                {code.trimmed(), account});
        apt_id_ = p_.data.NextAptId();
        if (apt_id_ <= 0) throw Refused{Text("새 자료번호를 정할 수 없습니다.")};
        current_date_ = date;
        Run(db,
            QStringLiteral("INSERT INTO Apt1 (AptID, GiganID, BankCode, MoBankNo, IcheDate, "
                           "IcheEDate, Pass, State, Bigo, TotNo, TotMoney) VALUES "
                           "(?,?,?,?,?,?,?,?,?,0,0)"),
            {apt_id_, code.trimmed(), Field(line, 12, 2), account, date, date, Field(line, 94, 4),
             int(kStateReady), Text("은행에서 작성된 이체자료")});
        rows_ = amount_ = 0;
    }

    void Row(const std::string& line) {
        if (apt_id_ <= 0) throw Refused{Text("헤더 없이 이체 자료가 나왔습니다.")};
        const qint64 sequence = NumberField(line, 2, 5, "일련번호");
        const qint64 amount = NumberField(line, 79, 7, "이체금액");
        Run(p_.data.Database(),
            QStringLiteral("INSERT INTO Apt2 (AptID, DataNo, BankCode, BankNo, IcheDate, IcheYebu, "
                           "IcheMoney, AptName, DanJi, NabBuName, Dong, Ho, State, Bigo) VALUES "
                           "(?,?,?,?,?,'Z',?,?,?,?,?,?,?,?)"),
            {apt_id_, sequence, Field(line, 7, 2), Field(line, 9, 14), current_date_, amount,
             Field(line, 23, 16), Field(line, 39, 10), Field(line, 69, 10), Field(line, 49, 10),
             Field(line, 59, 10), int(kStateReady), Field(line, 69, 10)});
        ++rows_;
        amount_ += amount;
    }

    void Trailer(const std::string& line) {
        summary = {NumberField(line, 9, 7, "건수"), NumberField(line, 16, 13, "금액")};
        sawTrailer = true;
    }

    // A bank-made batch shows the count and sum of the rows it got.
    void CloseBatch() {
        if (apt_id_ <= 0) return;
        Run(p_.data.Database(),
            QStringLiteral("UPDATE Apt1 SET TotNo = ?, TotMoney = ? WHERE AptID = ?"),
            {rows_, amount_, apt_id_});
        apt_id_ = 0;
    }

    const TReceiveProcessing& p_;
    int apt_id_ = 0;
    QString current_date_;
    qint64 rows_ = 0, amount_ = 0;
};

// The documents to take: those named after a receive-document name of the institutions, or
// when there is none of them, every file of the folder.
// Nothing with a failure when the institutions cannot be read.
std::optional<QStringList> DocumentsToTake(const TReceiveProcessing& p, QString* failure) {
    QStringList taken;
    const std::filesystem::path folder = p.recvFolder.toStdString();
    QSqlQuery q(p.data.Database());
    if (!q.exec(QStringLiteral("SELECT ApIn FROM UserCode GROUP BY ApIn"))) {
        *failure = Text("기관 정보를 읽을 수 없습니다: ") + q.lastError().text();
        return std::nullopt;
    }
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (!name.isEmpty() && platform::fs::IsPlainFileName(name.toStdString()) &&
            QFileInfo(p.recvFolder + name).isFile())
            taken << name;
    }
    if (taken.isEmpty())
        for (const std::string& name : platform::fs::ListRegularFiles(folder))
            taken << QString::fromStdString(name);
    return taken;
}

}  // namespace

QString AsideName(const QString& folder, const QString& name) {
    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    QString path = folder + stamp + u'-' + name;
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder + stamp + u'-' + QString::number(n) + u'-' + name;
    return path;
}

QString SkippedBlockMessage(const QString& documentName, const TSkippedBlock& block) {
    if (block.aptId)
        return Text(
                   "Recv FALSE: 수신 자료 %1의 자료번호 %2 (기관 %3, 이체일자 %4)에 해당하는 "
                   "이체자료가 없어 그 결과 %5건을 반영하지 않았습니다. 은행에 확인하십시오.")
            .arg(documentName)
            .arg(block.aptId)
            .arg(block.institution, block.icheDate)
            .arg(block.rows);
    return Text(
               "수신 자료 %1의 기관코드 %2은(는) 이 자료를 받도록 등록된 기관이 아니어서 그 "
               "결과 %3건을 반영하지 않았습니다. 이용자설정의 기관코드와 수신화일정보를 "
               "확인하십시오.")
        .arg(documentName, block.institution.isEmpty() ? Text("(없음)") : block.institution)
        .arg(block.rows);
}

QString NoticesMessage(const QString& documentName, const QStringList& notices) {
    const int shown = 10;
    QString list = QStringList(notices.mid(0, shown)).join(QStringLiteral("\r"));
    if (notices.size() > shown)
        list += Text("\r외 %1건 (모두 로그에 기록했습니다)").arg(notices.size() - shown);
    return Text("수신 자료 %1에서 확인이 필요한 결과가 %2건 있습니다.\r\r")
               .arg(documentName)
               .arg(notices.size()) +
           list;
}

bool IsUnsplitBatch(const QString& name) {
    return name.compare(UnsplitBatchName(), Qt::CaseInsensitive) == 0;
}

bool IsKnownDocument(const QString& name) {
    const QString kind = name.trimmed().toUpper();
    return kind == QLatin1String("AP400") || kind == QLatin1String("AP200");
}

QString UnknownDocumentMessage(const QString& name) {
    return Text(
               "수신 폴더의 %1은(는) 이 프로그램이 처리하는 자료(AP400, AP200)가 아니어서 "
               "처리하지 않고 그대로 두었습니다.")
        .arg(name);
}

QString AlreadyAppliedMessage(const QString& documentName) {
    return Text(
               "수신 자료 %1은(는) 이미 반영한 자료와 같습니다.\r\r같은 결과가 두 번 반영되지 "
               "않도록 다시 반영하지 않았습니다.")
        .arg(documentName);
}

namespace {

// The document applied whole with its digest, or not at all.
bool ApplyDocument(const TReceiveProcessing& p, const QString& documentName,
                   const QByteArray& bytes, const QString& digest, QString* failure) {
    const QString kind = documentName.trimmed().toUpper();
    if (kind != QLatin1String("AP400") && kind != QLatin1String("AP200")) return true;
    std::vector<TEdiInfo> lines;
    std::vector<TSkippedBlock> skipped;
    std::optional<TBankMadeSummary> summary;  // of a bank-made document
    QStringList notices;
    SendJournal journal(p.data);
    QString journalError;
    if (!journal.Ready(&journalError)) {
        if (failure) *failure = documentName + ": " + journalError;
        return false;
    }
    StoreTransaction tx(p.data.Database());
    try {
        if (!tx.Active()) throw Refused{tx.Error()};
        // The digest goes in with the rows: the same document is never applied twice.
        if (!journal.RecordApplied(digest, documentName, QDateTime::currentDateTime(),
                                   &journalError))
            throw Refused{journalError};
        const std::string data(bytes.constData(), std::size_t(bytes.size()));
        if (kind == QLatin1String("AP400")) {
            Ap400Reader reader(p, documentName);
            reader.Read(data);
            lines = std::move(reader.lines);
            skipped = std::move(reader.skipped);
            notices = std::move(reader.notices);
        } else {
            Ap200Reader reader(p);
            reader.Read(data);
            summary = reader.sawTrailer ? reader.summary : TBankMadeSummary{};
        }
        if (!tx.Commit()) throw Refused{tx.Error()};
    } catch (const Refused& refused) {
        tx.Rollback();
        if (failure) *failure = documentName + ": " + refused.why;
        return false;
    }
    // Grid lines, the summary and notes only for what was stored.
    if (summary && p.summary) *p.summary = *summary;
    for (const TEdiInfo& line : lines)
        if (p.line) p.line(line);
    for (const TSkippedBlock& block : skipped) {
        const QString message = SkippedBlockMessage(documentName, block);
        if (p.log) p.log(message, true);
        if (p.note) p.note(message);
    }
    if (!notices.isEmpty()) {
        for (const QString& notice : notices)
            if (p.log) p.log(documentName + u' ' + notice, true);
        if (p.note) p.note(NoticesMessage(documentName, notices));
    }
    return true;
}

}  // namespace

bool ApplyReceivedDocument(const TReceiveProcessing& p, const QString& documentName,
                           const QByteArray& bytes, QString* failure) {
    return ApplyDocument(p, documentName, bytes, DocumentDigest(bytes), failure);
}

TReceiveResult ProcessReceivedFiles(const TReceiveProcessing& p) {
    TReceiveResult result;
    QString failure;
    const std::optional<QStringList> taken = DocumentsToTake(p, &failure);
    if (!taken) {
        // The documents stay where they are for the next run.
        if (p.log) p.log(Text("수신 자료 처리 실패: ") + failure, true);
        result.found = result.failed = true;
        result.failure = failure;
        return result;
    }
    const QStringList& documents = *taken;
    if (documents.isEmpty()) return result;
    result.found = true;
    const QString applied = p.recvFolder + AppliedFolderName() + QDir::separator();
    QDir().mkpath(applied);
    SendJournal journal(p.data);
    bool first = true;
    for (const QString& name : documents) {
        if (IsUnsplitBatch(name)) {
            // A batch a cut-off run received but never split: the library splits it at the start
            // of the next receive. It stays where it is.
            if (p.log)
                p.log(Text("나누지 않은 수신 자료가 있어 다음 수신에서 먼저 처리합니다: ") + name,
                      true);
            result.unsplitBatch = true;
            continue;
        }
        if (!IsKnownDocument(name)) {
            // Not a document of this program (an unsplit batch among them): it is the bank's
            // and stays where it is, named, never moved aside unread.
            const QString message = UnknownDocumentMessage(name);
            if (p.log) p.log(message, true);
            if (p.note) p.note(message);
            result.unknown << name;
            continue;
        }
        if (!first) platform::process::CrashPoint("between-documents");
        first = false;
        QFile file(p.recvFolder + name);
        QString failure;
        QByteArray bytes;
        bool ok = file.size() <= kLargestDocument && file.open(QIODevice::ReadOnly);
        if (ok) {
            bytes = file.readAll();
            file.close();
        } else {
            failure = name + Text(": 수신 파일을 읽을 수 없습니다.");
        }
        // A document applied before (the program ended before it was put aside, or the host
        // handed it out again) is put aside without being applied a second time.
        const QString digest = ok ? DocumentDigest(bytes) : QString();
        bool again = ok && journal.WasApplied(digest);
        if (!again && ok) {
            platform::process::CrashPoint("before-apply");
            ok = ApplyDocument(p, name, bytes, digest, &failure);
            // Another desk sharing the tables applied the same answer in the same moment: its
            // digest went in first and this desk's attempt was undone whole.
            again = !ok && journal.WasApplied(digest);
            ok = ok || again;
        }
        if (again) {
            p.messages.InfoBox(AlreadyAppliedMessage(name));
            if (p.log)
                p.log(Text("이미 반영한 수신 자료를 다시 반영하지 않았습니다: ") + name, true);
        }
        if (!ok) {
            if (p.log) p.log(Text("수신 자료 처리 실패: ") + failure, true);
            result.failed = true;
            result.failure = failure;
            return result;
        }
        platform::process::CrashPoint("after-apply");
        // Applied and journalled: the document leaves the receive folder. Should the move
        // fail, the journal still keeps it from being applied again.
        QFile done(p.recvFolder + name);
        if (!done.rename(AsideName(applied, name)) && p.log)
            p.log(Text("반영한 수신 파일을 옮길 수 없습니다: ") + name + " (" + done.errorString() +
                      ")",
                  true);
    }
    return result;
}

}  // namespace wardbank
