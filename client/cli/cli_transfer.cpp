// wardbank-cli send | receive | sendreceive | rereceive [TEST]: the transfer window's work
// without a window. TEST is the fault mode: the fault question is answered Yes, so no network
// is used; the built document stays in the send folder and documents already in the receive
// folder are applied.
//
// wardbank-cli results: fetches the delivery results of recent sends and prints them.

#include <QCoreApplication>
#include <QDir>

#include "client/cli/commands.h"
#include "client/cli/unattended_windows.h"
#include "client/edi/edi_transfer.h"
#include "client/edi/send_result/send_result.h"

namespace wardbank::cli {

namespace {

// In TEST mode the decide hook answers Yes only to a question that starts with this text.
const QString kFaultQuestionStart = QStringLiteral("이 프로그램은 장애처리용으로");

// Loads the library from the executable's folder, passed with a trailing separator; on failure it
// prints why and returns nothing, which callers turn into kExitFailed.
std::optional<EdiCalls> OpenLibrary() {
    QString failure;
    const auto api =
        LoadKeelbox(QCoreApplication::applicationDirPath() + QDir::separator(), &failure);
    if (!api) {
        CliContext::PrintError(failure);
        return std::nullopt;
    }
    return EdiCalls(*api, RegistryRoot());
}

int RunTransfer(CliContext& context, const QStringList& arguments, int mode) {
    bool fault = false;
    for (const QString& a : arguments) {
        // Any argument other than TEST, in any letter case, is a usage error; TEST may be given
        // more than once.
        if (a.compare(QLatin1String("TEST"), Qt::CaseInsensitive) != 0) return kExitUsage;
        fault = true;
    }
    std::optional<EdiCalls> calls = OpenLibrary();
    if (!calls) return kExitFailed;
    // Installed before the flow runs, so every question asked during the run passes through it;
    // any other question falls back to the command line's answer.
    context.Messages().decide = [fault](const QString& question) -> std::optional<Answer> {
        if (fault && question.startsWith(kFaultQuestionStart)) return Answer::Yes;
        return std::nullopt;
    };
    // Built with Print and the command line's answer and kept in scope until the command returns.
    UnattendedWindows windows(&CliContext::Print, context.FixedAnswer());
    EdiTransfer flow(context.Transfer(), &*calls, context.Paths(), ReadLoginId(context.Setup()),
                     fault, mode);
    flow.linkName = ReadLinkName(context.Setup());
    QString lastStatus;
    // Called on each change; a status is printed only when its text differs from the last one
    // printed, so repeated notifications of the same status give one line.
    flow.changed = [&flow, &lastStatus] {
        if (flow.Status() == lastStatus) return;
        lastStatus = flow.Status();
        CliContext::Print(
            (flow.StatusIsError() ? QStringLiteral("[오류] ") : QStringLiteral("[상태] ")) +
            lastStatus);
    };
    flow.showSummary = [](const TBankMadeSummary& s) {
        CliContext::Print(QStringLiteral("[이체의뢰자료 수신 결과] 총 건수 %1건, 총 금액 %2원")
                              .arg(s.rows)
                              .arg(s.amount));
    };
    flow.Activate();
    // Send is pressed only when, after activation, the flow shows a send button that is enabled.
    if (flow.Buttons().sendVisible && flow.Buttons().sendEnabled) flow.PressSend();
    // Each shown line is printed with the flow's caption first and its cells joined by commas.
    for (const TEdiInfo& info : flow.ShownLines()) {
        const TEdiCells c = EdiCells(info);
        CliContext::Print(flow.Caption() + ", " + c.institution + ", " + c.work + ", " + c.file +
                          ", " + c.count + ", " + c.amount);
    }
    // Nothing waiting at the host is no failure of a scheduled run.
    const bool failed = (flow.StatusIsError() && !flow.NothingReceived()) || flow.BuildFailed() ||
                        flow.ApplyFailed();
    // A build or apply failure fails the run even without an error status, while an error status
    // alone fails it unless nothing was received.
    return failed ? kExitFailed : kExitOk;
}

}  // namespace

// The four commands differ only in the mode they pass to RunTransfer.
int RunSend(CliContext& context, const QStringList& arguments) {
    return RunTransfer(context, arguments, kModeSend);
}
int RunReceive(CliContext& context, const QStringList& arguments) {
    return RunTransfer(context, arguments, kModeReceive);
}
int RunSendReceive(CliContext& context, const QStringList& arguments) {
    return RunTransfer(context, arguments, kModeSendReceive);
}
int RunReReceive(CliContext& context, const QStringList& arguments) {
    return RunTransfer(context, arguments, kModeReReceive);
}

int RunResults(CliContext& context, const QStringList& arguments) {
    if (!arguments.isEmpty()) return kExitUsage;
    std::optional<EdiCalls> calls = OpenLibrary();
    if (!calls) return kExitFailed;
    UnattendedWindows windows(&CliContext::Print, context.FixedAnswer());
    // The result file is read and printed whether or not the fetch succeeded, but the exit code
    // follows the fetch alone.
    const bool fetched = calls->EdiResultReceive();
    CliContext::Print(calls->LastResultMessage());
    const QString list = context.Paths().ResultFolder + SendResultFileName();
    CliContext::Print(ResultGridHeadings().join(QStringLiteral(" | ")));
    // Each line of the result file is parsed and printed as cells under the headings; a file that
    // cannot be read gives the no-result message instead.
    const bool read = ReadResultLines(list, [](std::string_view line) {
        CliContext::Print(ResultGridCells(ParseResultLine(line)).join(QStringLiteral(" | ")));
    });
    if (!read) CliContext::Print(NoResultFileMessage());
    return fetched ? kExitOk : kExitFailed;
}

}  // namespace wardbank::cli
