#include "client/edi/edi_transfer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <algorithm>

#include "client/data/codes.h"
#include "client/data/store_transaction.h"
#include "client/edi/library_progress.h"
#include "client/edi/send_builder.h"
#include "client/edi/send_journal.h"
#include "client/transfer/money.h"
#include "client/transfer/send_guard.h"
#include "client/transfer/sql_steps.h"
#include "platform/fs/fs.h"
#include "platform/process/crash_point.h"

namespace wardbank {

namespace {

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

const QString kSendTitle = QStringLiteral("송신 자료 내역 : ");
const QString kReceiveTitle = QStringLiteral("수신 자료 내역 : ");

// Where documents found in the receive folder before a receive are kept: they were never
// applied, and a bank's answer is not thrown away.
const QString kUnappliedFolder = QStringLiteral("Unapplied");

QString IdList(const std::vector<int>& ids) {
    QStringList parts;
    for (int id : ids)
        parts << QString::number(id);
    return parts.join(u',');
}

}  // namespace

QString EdiModeCaption(int mode) {
    switch (mode) {
        case kModeSend:
            return Text("송신");
        case kModeSendReceive:
            return Text("송수신");
        case kModeReceive:
            return Text("수신");
        case kModeReReceive:
            return Text("재수신");
    }
    return {};
}

QString UnreadableAnswerMessage(const QString& what, const QString& folder) {
    return Text(
               "은행에서 받은 자료를 읽을 수 없어 처리하지 못했습니다.\r\r%1\r\r받은 "
               "파일은 %2에 그대로 두었습니다. 재수신으로 다시 받거나, 보관된 파일을 "
               "판매처에 알려 주십시오.")
        .arg(what, QDir::toNativeSeparators(folder));
}

QString UnstoredAnswerMessage(const QString& folder) {
    return Text(
               "은행에서 받은 자료를 저장하지 못했습니다. 디스크에 빈 공간이 있는지 "
               "확인하십시오.\r\r받은 "
               "자료는 %1에 그대로 두었고, 다음 송수신 때 먼저 처리합니다.")
        .arg(QDir::toNativeSeparators(folder));
}

QString EarlierMark() {
    return Text("[이전 수신] ");
}

TEdiCells EdiCells(const TEdiInfo& info) {
    static const char* works[] = {"알수없음",    "대량입금",    "대량출금",    "아파트뱅킹",
                                  "CMS자금수납", "CMS받을어음", "통장거래내역"};
    TEdiCells cells;
    cells.institution = info.institutionName.trimmed();
    if (cells.institution.isEmpty()) cells.institution = Text("미등록 기관");
    if (info.receivedEarlier) cells.institution = EarlierMark() + cells.institution;
    cells.work = Text(info.workKind >= 0 && info.workKind <= 6 ? works[info.workKind] : works[0]);
    cells.file = info.fileName.toUpper();
    cells.count = GroupedNumber(info.count);
    // The backslash is the won sign of the Korean code page.
    cells.amount = info.amount > 0 ? u'\\' + GroupedNumber(info.amount) : QString();
    return cells;
}

EdiTransfer::EdiTransfer(TransferContext context, EdiCalls* calls, TPaths paths, QString loginId,
                         bool faultMode, int mode)
    : ctx_(std::move(context)),
      calls_(calls),
      paths_(std::move(paths)),
      login_id_(std::move(loginId)),
      fault_mode_(faultMode),
      mode_(mode) {
    status_ = Text("처리 준비중입니다.");
    title_ = mode_ <= kModeSendReceive ? kSendTitle : kReceiveTitle;
}

void EdiTransfer::SetStatus(const QString& text, bool red) {
    status_ = text;
    status_red_ = red;
    Record({TRunStepKind::Status, text, std::nullopt, red ? Text("오류") : QString()});
    Notify();
}

void EdiTransfer::Record(const TRunStep& step) {
    if (record_) record_->Step(Now(), step);
}

void EdiTransfer::RecordLibrary(TCodeList list, int code) {
    Record({TRunStepKind::Library, ExplanationLine(list, QString::number(code)), list,
            QString::number(code)});
}

void EdiTransfer::EndRun() {
    finished_ = true;
    const bool failed = (status_red_ && !nothing_received_) || build_failed_ || apply_failed_;
    Record({TRunStepKind::End, RunEndingText(!failed, send_unclear_)});
    record_.reset();
}

void EdiTransfer::Notify() {
    if (changed) changed();
}

void EdiTransfer::AddLine(const TEdiInfo& info) {
    if (info.count == 0) return;  // an empty block adds no line
    lines_.push_back(info);
    Notify();
}

void EdiTransfer::Activate() {
    if (activated_) return;
    activated_ = true;
    // Every run leaves its record, step by step as it goes.
    record_.emplace(ctx_.data);
    if (!record_->Begin(Now(), SendJournal::ThisDesk(), Caption(), linkName)) record_.reset();
    if (mode_ == kModeSend || mode_ == kModeSendReceive) {
        title_ = kSendTitle;
        buttons_ = {mode_ == kModeSend ? Text(" 송 신") : Text(" 송수신"),
                    true,
                    false,
                    true,
                    false,
                    false,
                    false};
        Notify();
        ClearFolder(paths_.SendFolder, false);
        if (Build()) {
            buttons_.sendEnabled = buttons_.stopEnabled = true;
            focus_ = TEdiFocus::Send;
            SetStatus(mode_ == kModeSend ? Text("\"송신\" 버튼을 누르세요.")
                                         : Text("\"송수신\" 버튼을 누르세요."));
            return;
        }
        buttons_.sendVisible = buttons_.stopVisible = false;
        buttons_.exitVisible = buttons_.exitEnabled = true;
        focus_ = TEdiFocus::Exit;
        Notify();
        if (mode_ != kModeSendReceive ||
            !ctx_.messages.AskYesNo(
                Text("송신할 자료가 없습니다.\r\r수신 처리만 진행하시겠습니까 ?"), true)) {
            EndRun();
            Notify();
            return;
        }
        mode_ = kModeReceive;
    }
    title_ = kReceiveTitle;
    buttons_.sendVisible = buttons_.stopVisible = false;
    buttons_.exitVisible = true;
    buttons_.exitEnabled = false;
    Notify();
    if (Transfer()) Apply();
    buttons_.exitEnabled = true;
    focus_ = TEdiFocus::Exit;
    EndRun();
    Notify();
}

void EdiTransfer::PressSend() {
    if (!buttons_.sendVisible || !buttons_.sendEnabled) return;
    buttons_.sendVisible = buttons_.stopVisible = false;
    buttons_.exitVisible = true;
    buttons_.exitEnabled = false;
    Notify();
    if (Transfer() && mode_ == kModeSendReceive) {
        title_ = kReceiveTitle;
        Apply();
    }
    buttons_.exitEnabled = true;
    focus_ = TEdiFocus::Exit;
    EndRun();
    Notify();
}

EdiTransfer::~EdiTransfer() {
    if (!claimed_unsent_.empty()) SendJournal(ctx_.data).Release(claimed_unsent_);
    // Closed before anything was transferred ("송신" never pressed).
    if (record_) Record({TRunStepKind::End, Text("보내지 않고 닫음")});
}

QDateTime EdiTransfer::Now() const {
    const auto t = ctx_.clock.Now();
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
}

bool EdiTransfer::Build() {
    SetStatus(Text("송신 자료를 생성중입니다."));
    // Batches whose last send may have reached the bank stay out until the user says.
    SendJournal journal(ctx_.data);
    QString journalError;
    if (!journal.Ready(&journalError)) {
        build_failed_ = true;
        ctx_.Log(Caption() + Text(" 송신 기록부를 열 수 없습니다: ") + journalError, true);
        SetStatus(Text("송신 자료 생성중 오류가 발생하였습니다."), true);
        ctx_.messages.ErrorBox(Text("송신 기록부를 열 수 없어 송신하지 않습니다.\r\r") +
                               journalError);
        return false;
    }
    left_out_ = journal.OpenBatches();
    if (!left_out_.empty()) {
        ctx_.Log(OpenBatchesLeftOutMessage(left_out_).replace(u'\r', u' '), true);
        ctx_.messages.InfoBox(OpenBatchesLeftOutMessage(left_out_));
    }
    // The batches go into the document only once this desk holds them: another desk sharing
    // the tables neither sends them too nor changes them under the document.
    const std::optional<std::vector<int>> claimed = ClaimReadyBatches(journal);
    if (!claimed) return false;
    const TBuildResult built =
        BuildSendDocuments({ctx_.data, paths_.SendFolder, login_id_, Now(),
                            [this](const TEdiInfo& i) { AddLine(i); }, left_out_, claimed});
    std::vector<int> unused = *claimed;
    if (built.outcome != TBuildOutcome::Failed)
        std::erase_if(unused, [&built](int id) {
            return std::find(built.batches.begin(), built.batches.end(), id) != built.batches.end();
        });
    journal.Release(unused);
    if (built.outcome != TBuildOutcome::Failed) claimed_unsent_ = built.batches;
    if (built.outcome == TBuildOutcome::Failed) {
        build_failed_ = true;
        ctx_.Log(Caption() + Text(" 송신 자료 생성 실패: ") + built.failure, true);
        SetStatus(Text("송신 자료 생성중 오류가 발생하였습니다."), true);
        ctx_.messages.ErrorBox(Text("송신 자료 생성중 오류가 발생하였습니다.\r\r") +
                               StoreFailureInKorean(built.failure, paths_.DataFolder));
        return false;
    }
    built_batches_ = built.batches;
    if (lines_.empty()) {
        SetStatus(Text("송신할 자료가 없습니다."));
        return false;
    }
    return true;
}

std::optional<std::vector<int>> EdiTransfer::ClaimReadyBatches(SendJournal& journal) {
    std::vector<int> ready;
    QSqlQuery q(ctx_.data.Database());
    if (q.exec(QStringLiteral("SELECT AptID FROM Apt1 WHERE State = %1 ORDER BY AptID")
                   .arg(kStateReady)))
        while (q.next())
            if (const int id = q.value(0).toInt();
                std::find(left_out_.begin(), left_out_.end(), id) == left_out_.end())
                ready.push_back(id);
    std::vector<SendJournal::THeldBatch> held;
    QString error;
    std::optional<std::vector<int>> claimed =
        q.lastError().isValid() ? std::nullopt : journal.Claim(ready, Now(), &held, &error);
    if (!claimed) {
        if (error.isEmpty()) error = q.lastError().text();
        build_failed_ = true;
        ctx_.Log(Caption() + Text(" 송신할 자료를 잡을 수 없습니다: ") + error, true);
        SetStatus(Text("송신 자료 생성중 오류가 발생하였습니다."), true);
        ctx_.messages.ErrorBox(Text("송신 자료 생성중 오류가 발생하였습니다.\r\r") +
                               StoreFailureInKorean(error, paths_.DataFolder));
        return std::nullopt;
    }
    if (!held.empty()) {
        QStringList lines;
        for (const SendJournal::THeldBatch& h : held)
            lines << HeldElsewhereMessage(h.aptId, h.desk);
        const QString message = lines.join(u'\r') + Text("\r\r이 자료는 이번 송신에서 뺐습니다.");
        ctx_.Log(QString(message).replace(u'\r', u' '), true);
        ctx_.messages.InfoBox(message);
    }
    return claimed;
}

bool EdiTransfer::FaultQuestion() {
    return fault_mode_ &&
           ctx_.messages.AskYesNo(
               Text("이 프로그램은 장애처리용으로 실행되었습니다.\r\rEDI 망에 접속하지 않고 처리를 "
                    "진행하시겠습니까?\r"),
               false);
}

void EdiTransfer::ClearFolder(const QString& folder, bool keepAside) {
    const std::filesystem::path path = folder.toStdString();
    for (const std::string& name : platform::fs::ListRegularFiles(path)) {
        const QString file = folder + QString::fromStdString(name);
        // An unsplit batch is the bank's answer: the library splits it first at the receive.
        if (keepAside && IsUnsplitBatch(QString::fromStdString(name))) continue;
        if (!keepAside) {
            QFile::remove(file);
            continue;
        }
        // A document still here was never applied: it is kept aside, not deleted.
        const QString aside = folder + kUnappliedFolder + QDir::separator();
        QDir().mkpath(aside);
        const QString kept = AsideName(aside, QString::fromStdString(name));
        // One that cannot be moved stays where it is: a bank's answer is never deleted.
        if (QFile::rename(file, kept))
            ctx_.Log(Text("처리되지 않은 수신 파일을 보관했습니다: ") + kept, true);
        else
            ctx_.Log(Text("처리되지 않은 수신 파일을 옮길 수 없습니다: ") + file, true);
    }
}

int EdiTransfer::DocumentsWaiting() const {
    return int(platform::fs::ListRegularFiles(paths_.RecvFolder.toStdString()).size());
}

bool EdiTransfer::JournalSend() {
    SendJournal journal(ctx_.data);
    QString error;
    const QByteArray document = [this] {
        QFile f(paths_.SendFolder + SendDocumentFileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    if (journal.Begin(built_batches_, DocumentDigest(document), Now(), &error)) {
        claimed_unsent_.clear();
        // The batches as they go out, each with its rows, amount and the document's digest.
        for (std::size_t i = 0; i < built_batches_.size(); ++i) {
            const TEdiInfo line = i < lines_.size() ? lines_[i] : TEdiInfo{};
            Record({TRunStepKind::Batch, DocumentDigest(document), std::nullopt, QString(),
                    built_batches_[i], line.count, line.amount});
        }
        platform::process::CrashPoint("after-journal");
        return true;
    }
    journal.Release(built_batches_);
    claimed_unsent_.clear();
    ctx_.Log(Text("송신 기록을 남길 수 없어 송신하지 않았습니다: ") + error, true);
    SetStatus(Text("송신 기록을 남길 수 없어 송신하지 않았습니다."), true);
    return false;
}

void EdiTransfer::CloseJournalAfterFailedSend() {
    // Without an acknowledgement the host may still hold the document unless the library
    // says that none of it went out.
    const std::optional<int> stage = calls_ ? calls_->LastSendStage() : std::optional<int>(0);
    const bool unclear = !stage || *stage > 0;
    CloseJournal(unclear ? TJournalState::Unclear : TJournalState::Failed);
}

void EdiTransfer::CloseJournal(TJournalState state) {
    SendJournal journal(ctx_.data);
    QString error;
    if (!journal.Close(built_batches_, state, Now(), &error))
        ctx_.Log(Text("송신 기록을 닫을 수 없습니다: ") + error, true);
    if (state != TJournalState::Unclear) return;
    send_unclear_ = true;
    ctx_.Log(UnclearSendMessage(built_batches_).replace(u'\r', u' '), true);
    ctx_.messages.ErrorBox(UnclearSendMessage(built_batches_));
}

bool EdiTransfer::Transfer() {
    if (mode_ != kModeSend && !fault_mode_) ApplyLeftovers();
    SetStatus(Text("자료 ") + Caption() + Text(" 처리중입니다."));
    const bool sending = mode_ == kModeSend || mode_ == kModeSendReceive;
    if (sending && !JournalSend()) return false;
    bool sent = false;
    bool offline = false;
    int receive_value = 0;
    // The library's own steps (connected, logged in, the file out, the documents in) go into
    // the run's record as its window shows them.
    LibraryProgress progress([this](const QString& line) {
        Record({TRunStepKind::Status, Text("[진행] ") + line});
    });
    switch (mode_) {
        case kModeSend:
            sent = FaultQuestion() || (calls_ && calls_->EdiSend());
            if (calls_ && calls_->LastOpKind() == kOpSend)
                RecordLibrary(TCodeList::Send, calls_->LastOpResult());
            break;
        case kModeSendReceive:
            if (calls_) {
                const TSendReceiveOutcome outcome = calls_->EdiSendReceive();
                sent = outcome.sent;
                receive_ok_ = outcome.received;
                receive_value = outcome.receiveValue;
                RecordLibrary(TCodeList::Send, outcome.sendValue);
                RecordLibrary(TCodeList::Receive, outcome.receiveValue);
            }
            break;
        case kModeReceive:
        case kModeReReceive:
            offline = FaultQuestion();
            if (offline) {
                receive_ok_ = true;
            } else {
                if (fault_mode_) ApplyLeftovers();
                receive_ok_ = calls_ && (mode_ == kModeReceive ? calls_->EdiReceive()
                                                               : calls_->EdiReReceive());
                if (calls_) {
                    receive_value = calls_->LastOpResult();
                    RecordLibrary(TCodeList::Receive, receive_value);
                }
            }
            break;
    }
    const QString failure = calls_ ? calls_->LastResultMessage() : KeelboxMissingMessage(QString());
    if (sending) {
        platform::process::CrashPoint("after-library");
        if (sent) {
            SetStatus(Text("송신 상태를 기록합니다."));
            if (MarkSent()) {
                platform::process::CrashPoint("after-mark-sent");
                send_ok_ = true;
                SetStatus(Caption() + Text(" 성공."));
                Log();
            }
        } else {
            if (const std::optional<int> stage = calls_ ? calls_->LastSendStage() : std::nullopt)
                Record({TRunStepKind::Stage,
                        ExplanationLine(TCodeList::Stage, QString::number(*stage)),
                        TCodeList::Stage, QString::number(*stage)});
            CloseJournalAfterFailedSend();
            SetStatus(failure, true);
        }
    }
    if (mode_ == kModeSend) return false;
    if (receive_value == kResultSplitFailed) {
        // The batch arrived but could not be split into its documents: nothing of it is
        // applied or moved; all of it stays in the receive folder for another try.
        receive_ok_ = false;
        apply_failed_ = true;
        SetStatus(calls_->LastResultMessage(), true);
        ctx_.Log(Caption() + Text(" 수신한 자료를 나눌 수 없어 처리하지 않았습니다: ") +
                     paths_.RecvFolder,
                 true);
        // A batch still waiting whole could not be written out (a full disk): the library
        // splits it first on the next run. One it could not read was put aside.
        const bool waitsWhole = QFileInfo::exists(paths_.RecvFolder + UnsplitBatchName());
        ctx_.messages.ErrorBox(
            waitsWhole ? UnstoredAnswerMessage(paths_.RecvFolder)
                       : UnreadableAnswerMessage(calls_->LastResultMessage(),
                                                 paths_.RecvFolder + UnreadableBatchFolder()));
        return false;
    }
    if (mode_ == kModeSendReceive) return receive_ok_;
    const bool waiting = DocumentsWaiting() > 0;
    // The host had nothing for us, or the fault mode found nothing to apply: an answer, not
    // a failure of the transfer.
    nothing_received_ = !waiting && (offline || (calls_ && calls_->LastOpResult() == 0));
    if (!waiting) SetStatus(fault_mode_ ? Text("수신 처리할 파일이 없습니다.") : failure, true);
    receive_ok_ = waiting;
    return waiting;
}

bool EdiTransfer::MarkSent() {
    // Only the batches of the document just sent, and both tables together.
    QSqlDatabase db = ctx_.data.Database();
    const QString ids = IdList(built_batches_);
    QString detail;
    StoreTransaction tx(db);
    SendJournal journal(ctx_.data);
    const bool apt1 =
        tx.Active() && journal.Close(built_batches_, TJournalState::Sent, Now(), &detail) &&
        RunStatement(db,
                     QStringLiteral("UPDATE Apt1 SET State = 2 WHERE State = 1 AND AptID IN (%1)")
                         .arg(ids.isEmpty() ? QStringLiteral("NULL") : ids),
                     {}, &detail);
    const bool apt2 =
        apt1 &&
        RunStatement(db,
                     QStringLiteral("UPDATE Apt2 SET State = 2 WHERE State = 1 AND AptID IN (%1)")
                         .arg(ids.isEmpty() ? QStringLiteral("NULL") : ids),
                     {}, &detail) &&
        tx.Commit();
    if (apt2) return true;
    tx.Rollback();
    const QString table = apt1 ? QStringLiteral("Apt2") : QStringLiteral("Apt1");
    ctx_.Log(u'"' + table + Text("\"의 송신 상태 기록 실패. ") + detail + tx.Error(), true);
    SetStatus(u'"' + table + Text("\"의 송신 상태 기록 실패."), true);
    ctx_.messages.ErrorBox(u'"' + table + Text("\"의 송신 상태 기록 실패.\r\r") +
                           StoreFailureInKorean(detail + tx.Error(), paths_.DataFolder));
    // The bank has the batches but the tables cannot say so: the journal says they are
    // unclear now, not at the next start, so no run of this program sends them again.
    CloseJournal(TJournalState::Unclear);
    return false;
}

void EdiTransfer::ApplyLeftovers() {
    // Documents still in the receive folder came from an earlier receive that ended before
    // they were applied. The library's receive would write over them, so they are applied
    // now; one that cannot be applied is kept aside, never deleted.
    if (DocumentsWaiting() == 0) return;
    SetStatus(Text("지난번에 수신하고 처리하지 못한 자료를 처리합니다."));
    // Their lines stay apart from this run's: marked, logged once, never in the send list.
    std::vector<TEdiInfo> earlier;
    TBankMadeSummary summary;
    const TReceiveResult result =
        ProcessReceivedFiles({ctx_.data, ctx_.messages, paths_.RecvFolder, ctx_.Today(),
                              [&earlier](TEdiInfo info) {
                                  info.receivedEarlier = true;
                                  if (info.count != 0) earlier.push_back(info);
                              },
                              &summary, ctx_.log, [this](const QString& note) { Note(note); }});
    // What could not be applied, and files that are no document of this program, are kept aside
    // so the receive cannot write over them; never deleted.
    if (result.failed || !result.unknown.isEmpty()) ClearFolder(paths_.RecvFolder, true);
    LogLines(earlier);
    earlier_lines_.insert(earlier_lines_.end(), earlier.begin(), earlier.end());
    Notify();
    if (summary.rows >= 1 && showSummary) showSummary(summary);
}

void EdiTransfer::Note(const QString& note) {
    notes_.push_back(note);
    ctx_.messages.InfoBox(note);
}

std::vector<TEdiInfo> EdiTransfer::ShownLines() const {
    std::vector<TEdiInfo> shown = lines_;
    shown.insert(shown.end(), earlier_lines_.begin(), earlier_lines_.end());
    return shown;
}

void EdiTransfer::Apply() {
    lines_.clear();
    SetStatus(Text("수신된 자료를 처리중입니다. 잠시만 기다려 주십시오."));
    TBankMadeSummary summary;
    const TReceiveResult result =
        ProcessReceivedFiles({ctx_.data, ctx_.messages, paths_.RecvFolder, ctx_.Today(),
                              [this](const TEdiInfo& i) { AddLine(i); }, &summary, ctx_.log,
                              [this](const QString& note) { Note(note); }});
    if (result.failed || !result.unknown.isEmpty() || result.unsplitBatch) {
        // The bank's answer could not be read: it stays in the receive folder, and the office
        // is told where and what to do.
        apply_failed_ = true;
        SetStatus(Text("수신 자료 처리중 오류가 발생하였습니다."), true);
        QStringList unread = result.unknown;
        if (result.unsplitBatch) unread << UnsplitBatchName();
        ctx_.messages.ErrorBox(UnreadableAnswerMessage(
            result.failed ? StoreFailureInKorean(result.failure, paths_.DataFolder)
                          : unread.join(QStringLiteral(", ")),
            paths_.RecvFolder));
    } else {
        SetStatus(lines_.empty() ? Text("수신된 이체결과 자료가 없습니다.")
                                 : Text("수신된 자료의 처리가 완료되었습니다."));
    }
    // What applying changed, block by block, with the batch's transferred and refused rows as
    // the answer left them.
    for (const TEdiInfo& line : lines_) {
        QString text = line.institutionName + u' ' + line.fileName;
        QSqlQuery q(ctx_.data.Database());
        if (line.aptId > 0 &&
            RunStatement(q,
                         QStringLiteral("SELECT COALESCE(E1JunNo, 0) + COALESCE(E1SucNo, 0), "
                                        "COALESCE(E1TotNo, 0) FROM Apt1 WHERE AptID = ?"),
                         {line.aptId}, nullptr) &&
            q.next())
            text += Text(" (이체 %1건, 불능 %2건)")
                        .arg(q.value(0).toLongLong())
                        .arg(q.value(1).toLongLong() - q.value(0).toLongLong());
        Record({TRunStepKind::Applied, text, std::nullopt, QString(), line.aptId, line.count,
                line.amount});
    }
    if (summary.rows >= 1 && showSummary) showSummary(summary);
    Log();
}

void EdiTransfer::Log() {
    LogLines(lines_);
}

void EdiTransfer::LogLines(const std::vector<TEdiInfo>& lines) {
    for (const TEdiInfo& info : lines) {
        const TEdiCells c = EdiCells(info);
        ctx_.Log(Caption() + ", " + c.institution + ", " + c.work + ", " + c.file + ", " + c.count +
                 ", " + c.amount);
    }
}

}  // namespace wardbank
