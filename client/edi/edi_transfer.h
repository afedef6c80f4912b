#pragma once
// The EDI transfer window without its window: the four modes, building the send document,
// the library call, marking what was sent, applying what was received, the grid lines, the
// status line and the buttons, and the log lines. TfmEdi draws it; wardbank-cli runs it
// headless.

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "client/edi/edi_calls.h"
#include "client/edi/edi_info.h"
#include "client/edi/received_documents.h"
#include "client/edi/send_journal.h"
#include "client/history/run_record.h"
#include "client/settings/paths.h"
#include "client/transfer/transfer_context.h"

namespace wardbank {

enum TEdiMode : int { kModeSend = 0, kModeSendReceive = 1, kModeReceive = 2, kModeReReceive = 3 };

// The caption of a mode: "송신", "송수신", "수신", "재수신".
QString EdiModeCaption(int mode);

// The five cells of a grid line as the window shows and logs them.
struct TEdiCells {
    QString institution, work, file, count, amount;
};
TEdiCells EdiCells(const TEdiInfo& info);
// Told when the bank's answer could not be read or applied: what, and where it was kept.
QString UnreadableAnswerMessage(const QString& what, const QString& folder);
// Told when the received batch could not be stored in its documents and waits whole in folder.
QString UnstoredAnswerMessage(const QString& folder);
// The mark of a line received by an earlier run.
QString EarlierMark();

struct TEdiButtons {
    QString sendCaption;
    bool sendVisible = false, sendEnabled = false;
    bool stopVisible = false, stopEnabled = false;
    bool exitVisible = false, exitEnabled = false;
};

enum class TEdiFocus { None, Send, Exit };

class EdiTransfer {
public:
    // calls may be null when the library could not be loaded; every transfer then fails with
    // the library's message.
    EdiTransfer(TransferContext context, EdiCalls* calls, TPaths paths, QString loginId,
                bool faultMode, int mode);
    // Gives up the batches this desk claimed for a document it never sent (the window closed
    // before " 송 신" was pressed), so other desks may change them again.
    ~EdiTransfer();
    EdiTransfer(const EdiTransfer&) = delete;
    EdiTransfer& operator=(const EdiTransfer&) = delete;
    EdiTransfer(EdiTransfer&&) = default;

    int Mode() const { return mode_; }
    QString Caption() const { return EdiModeCaption(mode_); }
    QString Title() const { return title_; }
    // This run's lines: the batches sent, then the result blocks received.
    const std::vector<TEdiInfo>& Lines() const { return lines_; }
    // Result blocks of documents an earlier run received and left unapplied, applied before
    // this run's transfer; marked as received earlier.
    const std::vector<TEdiInfo>& EarlierLines() const { return earlier_lines_; }
    // What the grid shows: this run's lines, then the earlier ones.
    std::vector<TEdiInfo> ShownLines() const;
    // What the user was told besides the status (blocks of results skipped).
    const std::vector<QString>& Notes() const { return notes_; }
    const QString& Status() const { return status_; }
    bool StatusIsError() const { return status_red_; }
    const TEdiButtons& Buttons() const { return buttons_; }
    TEdiFocus Focus() const { return focus_; }
    // True once the run is over and only closing is left.
    bool Finished() const { return finished_; }

    // The flow of the first activation.
    void Activate();
    // " 송 신" / " 송수신".
    void PressSend();

    // Called whenever something shown changed (the window redraws).
    std::function<void()> changed;
    // Shows the summary of bank-made data; the window shows TfrmRmtRcvRpt.
    std::function<void(const TBankMadeSummary&)> showSummary;
    // The link the library uses, for the run's record ("TCP", "모뎀", "PPP").
    QString linkName;

    // What the last transfer did, for callers that report it (wardbank-cli).
    bool SendSucceeded() const { return send_ok_; }
    bool ReceiveSucceeded() const { return receive_ok_; }
    bool ApplyFailed() const { return apply_failed_; }
    bool BuildFailed() const { return build_failed_; }
    // A send that broke off after its upload began: its batches are left out until resolved.
    bool SendUnclear() const { return send_unclear_; }
    // Ready batches left out of the document because their last send is unresolved.
    const std::vector<int>& LeftOut() const { return left_out_; }
    // A receive that worked but found nothing waiting.
    bool NothingReceived() const { return nothing_received_; }

private:
    void SetStatus(const QString& text, bool red = false);
    QDateTime Now() const;
    bool JournalSend();
    void CloseJournalAfterFailedSend();
    // Closes this run's entries; "unclear" is also logged and told.
    void CloseJournal(TJournalState state);
    void ApplyLeftovers();
    void Notify();
    bool Build();
    // Claims the ready batches not left out for this desk; nothing when the store failed
    // (the user was told).
    std::optional<std::vector<int>> ClaimReadyBatches(SendJournal& journal);
    bool Transfer();
    bool MarkSent();
    void Apply();
    void Log();
    void LogLines(const std::vector<TEdiInfo>& lines);
    void Note(const QString& note);
    void AddLine(const TEdiInfo& info);
    bool FaultQuestion();
    // The run's record: a step written at once, and the end.
    void Record(const TRunStep& step);
    void RecordLibrary(TCodeList list, int code);
    void EndRun();
    void ClearFolder(const QString& folder, bool keepAside);
    int DocumentsWaiting() const;

    TransferContext ctx_;
    // Batches claimed for the document built, until the send journal takes them over.
    std::vector<int> claimed_unsent_;
    std::optional<TransferRunRecord> record_;
    EdiCalls* calls_;
    TPaths paths_;
    QString login_id_;
    bool fault_mode_;
    int mode_;
    QString title_;
    QString status_;
    bool status_red_ = false;
    TEdiButtons buttons_;
    TEdiFocus focus_ = TEdiFocus::None;
    std::vector<TEdiInfo> lines_;
    std::vector<TEdiInfo> earlier_lines_;
    std::vector<QString> notes_;
    std::vector<int> built_batches_;
    bool activated_ = false;
    bool finished_ = false;
    bool send_ok_ = false;
    bool receive_ok_ = false;
    bool apply_failed_ = false;
    bool build_failed_ = false;
    bool nothing_received_ = false;
    bool send_unclear_ = false;
    std::vector<int> left_out_;
};

}  // namespace wardbank
