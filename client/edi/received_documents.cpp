#include "client/edi/received_documents.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>

#include "client/data/codes.h"
#include "client/data/store_transaction.h"
#include "client/edi/crash_points.h"
#include "client/edi/send_journal.h"
#include "client/log/text.h"
#include "client/transfer/row_conversion.h"
#include "client/transfer/sql_steps.h"
#include "platform/fs/fs.h"
#include "platform/text/cp949.h"

namespace wardbank {

namespace {

constexpr qint64 kRecordLength = 100;
// Row keys put into one result update; far below the length limit of a statement.
constexpr std::size_t kIdsPerUpdate = 5000;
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

QString Key(const QString& aptName, const QString& danJi, const QString& dong, const QString& ho,
            const QString& icheDate) {
    return aptName.trimmed() + u'\x1f' + danJi.trimmed() + u'\x1f' + dong.trimmed() + u'\x1f' +
           ho.trimmed() + u'\x1f' + icheDate;
}

// The result document, record by record, inside the caller's transaction.
class Ap400Reader {
public:
    Ap400Reader(const TReceiveProcessing& p, const QString& name) : p_(p), name_(name) {}

    void Read(const std::string& bytes) {
        today_ = p_.today.toString(QStringLiteral("yyyy-MM-dd"));
        // Records of exactly 100 bytes; a short tail ends the document.
        for (std::size_t at = 0; at + kRecordLength <= bytes.size(); at += kRecordLength) {
            const std::string record = bytes.substr(at, kRecordLength);
            const std::string kind = record.substr(0, 2);
            if (kind == "11")
                Header(record);
            else if (kind == "22" && in_block_)
                Row(record);
            else if (kind == "33" && in_block_)
                Trailer();
        }
        FlushResults();  // rows of a block whose trailer never came
    }
    std::vector<TEdiInfo> lines;

private:
    void Header(const std::string& record) {
        in_block_ = false;
        const QString code = Field(record, 2, 10).trimmed();
        const QString date = DateField(record, 38);
        const qint64 aptId = NumberField(record, 94, 4, "자료번호");
        QSqlQuery inst(p_.data.Database());
        if (!RunStatement(inst,
                          QStringLiteral("SELECT Name FROM UserCode WHERE APID = ? AND APIN = ? "
                                         "ORDER BY Rec LIMIT 1"),
                          {code, name_}, nullptr) ||
            !inst.next())
            return;  // not registered for this document: the block is skipped
        line_ = {kWorkApartmentBanking, inst.value(0).toString(), name_, 0, 0};
        totals_ = {};
        current_date_ = date;
        // The batch named must be the one this institution sent for this date; results are
        // never put into another batch. The batches sent after it in the same block (same
        // institution, date and send) follow it, each closed by its own "33".
        QSqlQuery first(p_.data.Database());
        if (!RunStatement(first,
                          QStringLiteral("SELECT SendDate, Stime FROM Apt1 WHERE AptID = ? AND "
                                         "TRIM(GiganID) = ? AND IcheDate = ?"),
                          {aptId, code, date}, nullptr) ||
            !first.next()) {
            if (p_.log)
                p_.log(Text("수신 결과의 자료번호 %1 (기관 %2, 이체일자 %3)에 해당하는 자료가 "
                            "없어 그 결과를 반영하지 않았습니다: %4")
                           .arg(aptId)
                           .arg(code, date, name_),
                       true);
            p_.messages.InfoBox(QStringLiteral("Recv FALSE"));
            return;
        }
        block_batches_.clear();
        QSqlQuery block(p_.data.Database());
        RunStatement(
            block,
            QStringLiteral("SELECT AptID FROM Apt1 WHERE TRIM(GiganID) = ? AND IcheDate = ? "
                           "AND SendDate IS ? AND Stime IS ? AND AptID >= ? ORDER BY AptID"),
            {code, date, first.value(0), first.value(1), aptId}, nullptr);
        while (block.next())
            block_batches_.push_back(block.value(0).toInt());
        segment_ = 0;
        apt_id_ = int(aptId);
        in_block_ = true;
        LoadRows();
    }

    void LoadRows() {
        first_row_.clear();
        QSqlQuery q(p_.data.Database());
        q.setForwardOnly(true);
        RunStatement(q,
                     QStringLiteral("SELECT Apt2ID, AptName, DanJi, Dong, Ho, IcheDate, IcheMoney, "
                                    "BankCode FROM Apt2 WHERE AptID = ? ORDER BY Apt2ID"),
                     {apt_id_}, nullptr);
        while (q.next()) {
            const QString key =
                Key(q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                    q.value(4).toString(), q.value(5).toString());
            first_row_.try_emplace(
                key, StoredRow{q.value(0).toInt(), q.value(6).toLongLong(), q.value(7).toString()});
        }
    }

    void Row(const std::string& record) {
        const QString bank = Field(record, 7, 2);
        const QString aptName = Field(record, 23, 16), danJi = Field(record, 39, 10),
                      dong = Field(record, 49, 10), ho = Field(record, 59, 10);
        const qint64 amount = NumberField(record, 79, 7, "이체금액");
        const QString flag = Field(record, 93, 1);
        const QString result = Field(record, 94, 4);
        const QString& today = today_;
        const QString key = Key(aptName, danJi, dong, ho, current_date_);
        QSqlDatabase db = p_.data.Database();
        StoredRow row;
        if (auto it = first_row_.find(key); it != first_row_.end()) {
            row = it->second;
            pending_[row.apt2Id] = {flag, result};
        } else {
            const QString d = dong.trimmed(), h = ho.trimmed();
            QSqlQuery insert(db);
            QString error;
            if (!RunStatement(
                    insert,
                    QStringLiteral("INSERT INTO Apt2 (AptID, BankCode, BankNo, IcheDate, "
                                   "IcheMoney, IcheYebu, ResultID, NabBuName, AptName, "
                                   "DanJi, Dong, DongInt, Ho, HoInt, Rdate, State) "
                                   "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                    {apt_id_, bank, Field(record, 9, 14).trimmed(), current_date_, amount, flag,
                     result, Field(record, 69, 10).trimmed(), aptName.trimmed(), danJi.trimmed(), d,
                     WholeNumberOrZero(d), h, WholeNumberOrZero(h), today, int(kStateReceived)},
                    &error))
                throw Refused{error};
            row = {insert.lastInsertId().toInt(), amount, bank};
            first_row_.try_emplace(key, row);
        }
        totals_.TotNo += 1;
        totals_.TotMon += row.amount;
        if (flag == QLatin1String(kFlagTransferred)) {
            bool numeric = false;
            const int code = row.bankCode.trimmed().toInt(&numeric);
            if (numeric && code == 35) {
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

    // The results read so far, written with one statement for each result and up to
    // kIdsPerUpdate rows: a document of a hundred thousand rows would otherwise take as many
    // statements. A row named twice keeps its last result, as when each was written at once.
    void FlushResults() {
        std::map<std::pair<QString, QString>, std::vector<int>> byResult;
        for (const auto& [apt2Id, outcome] : pending_)
            byResult[outcome].push_back(apt2Id);
        pending_.clear();
        const QString& today = today_;
        for (const auto& [outcome, ids] : byResult) {
            for (std::size_t from = 0; from < ids.size(); from += kIdsPerUpdate) {
                QString list;
                const std::size_t to = std::min(ids.size(), from + kIdsPerUpdate);
                list.reserve(int(to - from) * 8);
                for (std::size_t i = from; i < to; ++i) {
                    if (i > from) list += u',';
                    list += QString::number(ids[i]);
                }
                Run(p_.data.Database(),
                    QStringLiteral("UPDATE Apt2 SET IcheYebu = ?, ResultID = ?, Rdate = ?, "
                                   "State = ? WHERE Apt2ID IN (%1)")
                        .arg(list),
                    {outcome.first, outcome.second, today, int(kStateReceived)});
            }
        }
    }

    void Trailer() {
        FlushResults();
        Run(p_.data.Database(),
            QStringLiteral("UPDATE Apt1 SET E1TotNo = ?, E1TotMon = ?, E1JunNo = ?, E1JunMon = ?, "
                           "E1JoNo = 0, E1JoMon = 0, E1SucNo = ?, E1SucMon = ?, State = ?, "
                           "Rdate = ?, TotNo = ?, TotMoney = ? WHERE AptID = ?"),
            {totals_.TotNo, totals_.TotMon, totals_.JunNo, totals_.JunMon, totals_.SucNo,
             totals_.SucMon, int(kStateReceived), p_.today.toString(QStringLiteral("yyyy-MM-dd")),
             totals_.TotNo, totals_.TotMon, apt_id_});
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

    struct StoredRow {
        int apt2Id = 0;
        qint64 amount = 0;
        QString bankCode;
    };
    const TReceiveProcessing& p_;
    QString name_;
    bool in_block_ = false;
    int apt_id_ = 0;
    QString current_date_;
    TBatchTotals totals_;
    TEdiInfo line_;
    std::unordered_map<QString, StoredRow> first_row_;
    QString today_;  // the processing date as the tables keep dates
    // Result flag and code of each row read since the last flush, by Apt2ID.
    std::unordered_map<int, std::pair<QString, QString>> pending_;
    std::vector<int> block_batches_;
    std::size_t segment_ = 0;
};

// The bank-made transfer document, line by line, inside the caller's transaction.
class Ap200Reader {
public:
    explicit Ap200Reader(const TReceiveProcessing& p) : p_(p) {}

    void Read(const std::string& bytes) {
        std::size_t at = 0;
        while (at < bytes.size()) {
            std::size_t end = bytes.find('\n', at);
            if (end == std::string::npos) end = bytes.size();
            std::string line = bytes.substr(at, end - at);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            at = end + 1;
            const std::string kind = line.substr(0, 2);
            if (kind == "11")
                Header(line);
            else if (kind == "22")
                Row(line);
            else if (kind == "33")
                Trailer(line);
        }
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
        RunStatement(
            inst,
            QStringLiteral("SELECT Rec FROM UserCode WHERE TRIM(APID) = ? ORDER BY Rec LIMIT 1"),
            {code.trimmed()}, nullptr);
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
QStringList DocumentsToTake(const TReceiveProcessing& p) {
    QStringList taken;
    const std::filesystem::path folder = p.recvFolder.toStdString();
    QSqlQuery q(p.data.Database());
    if (q.exec(QStringLiteral("SELECT ApIn FROM UserCode GROUP BY ApIn")))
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
        } else {
            Ap200Reader reader(p);
            reader.Read(data);
            if (p.summary) *p.summary = reader.sawTrailer ? reader.summary : TBankMadeSummary{};
        }
        if (!tx.Commit()) throw Refused{tx.Error()};
    } catch (const Refused& refused) {
        tx.Rollback();
        if (failure) *failure = documentName + ": " + refused.why;
        return false;
    }
    // Grid lines only for what was stored.
    for (const TEdiInfo& line : lines)
        if (p.line) p.line(line);
    return true;
}

}  // namespace

bool ApplyReceivedDocument(const TReceiveProcessing& p, const QString& documentName,
                           const QByteArray& bytes, QString* failure) {
    return ApplyDocument(p, documentName, bytes, DocumentDigest(bytes), failure);
}

TReceiveResult ProcessReceivedFiles(const TReceiveProcessing& p) {
    TReceiveResult result;
    const QStringList documents = DocumentsToTake(p);
    if (documents.isEmpty()) return result;
    result.found = true;
    const QString applied = p.recvFolder + AppliedFolderName() + QDir::separator();
    QDir().mkpath(applied);
    SendJournal journal(p.data);
    bool first = true;
    for (const QString& name : documents) {
        if (!first) CrashPoint("between-documents");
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
        const bool again = ok && journal.WasApplied(digest);
        if (again) {
            p.messages.InfoBox(AlreadyAppliedMessage(name));
            if (p.log)
                p.log(Text("이미 반영한 수신 자료를 다시 반영하지 않았습니다: ") + name, true);
        } else if (ok) {
            CrashPoint("before-apply");
            ok = ApplyDocument(p, name, bytes, digest, &failure);
        }
        if (!ok) {
            if (p.log) p.log(Text("수신 자료 처리 실패: ") + failure, true);
            result.failed = true;
            result.failure = failure;
            return result;
        }
        CrashPoint("after-apply");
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
