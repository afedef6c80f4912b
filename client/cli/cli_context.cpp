/*
 * Builds the environment every command runs in and answers the client's message boxes without a
 * person. The constructor only sets the folder variable, the paths and the message options. Start
 * then opens the registry, creates the installation, loads the settings, claims the folder lock,
 * opens the tables and recovers interrupted sends, in that order, and stops at the first failure
 * with a line on the error stream. Commands reach the tables and messages through the context, and
 * Transfer bundles them with the system clock and a log writer.
 */
#include "client/cli/cli_context.h"

#include <algorithm>
#include <cstdio>

#include "client/edi/send_journal.h"
#include "client/log/log.h"
#include "platform/clock/clock.h"

namespace wardbank::cli {

CliContext::CliContext(const TCliOptions& options) {
    // Set before InitPaths runs; an empty option leaves any value the variable already has
    // untouched.
    if (!options.programFolder.isEmpty())
        qputenv("WARDBANK_PROGRAM_FOLDER", options.programFolder.toLocal8Bit());
    paths_ = InitPaths(ProgramFolder());
    messages_.recordWaits = false;
    // Every box's text reaches the standard output through Print.
    messages_.echo = [](const QString& line) { Print(line); };
    messages_.fixedAnswer = options.answer;
}

CliContext::~CliContext() = default;

bool CliContext::Start() {
    QString officeFailure;
    if (!PrepareProgramFolder(&officeFailure)) {
        PrintError(officeFailure);
        return false;
    }
    std::string error;
    registry_ = platform::registry::Store::OpenDefault(&error);
    if (!registry_) {
        PrintError(QStringLiteral("설정 저장소를 열 수 없습니다: ") +
                   QString::fromStdString(error));
        return false;
    }
    installation_ =
        std::make_unique<Installation>(*registry_, RegistryRoot(), paths_.ProgramFolder);
    EnsureEdiConfig(*installation_);
    LoadFolderPaths(*installation_, paths_);
    // The lock is claimed after the settings are loaded and before the tables are opened, so a
    // second copy on the same folder stops before it touches the data.
    lock_ = std::make_unique<LockFileMarker>(paths_.ProgramFolder);
    if (!lock_->Claim()) {
        PrintError(
            QStringLiteral("이 프로그램 폴더의 아파트뱅킹이 실행 중입니다. 종료한 후 다시 "
                           "실행하십시오."));
        return false;
    }
    if (!data_.OpenConfigured(paths_.DataFolder, ReadDatabaseConnection(*installation_))) {
        PrintError(data_.ConnectError());
        return false;
    }
    // Opening can succeed with tables missing, and any missing table stops the command here.
    if (!data_.MissingTables().isEmpty()) {
        PrintError(QString::fromUtf8(kTablesUnusableMessage));
        return false;
    }
    // Reached only with the tables open and complete.
    RecoverInterruptedSends(data_, messages_);
    return true;
}

Answer CliMessages::ShowBox(BoxKind kind, const QString& caption, const QString& text,
                            const ButtonSet& buttons) {
    // Cleared on every box, so only a question gets a scripted answer; any other box reaches the
    // base class with none.
    answers.clear();
    if (kind == BoxKind::Question) {
        // A command's decide hook is asked first; when it has no answer, the --yes or --no from
        // the command line is used.
        std::optional<Answer> chosen = decide ? decide(text) : std::nullopt;
        if (!chosen) chosen = fixedAnswer;
        // A yes or no given for an OK/Cancel question means OK or Cancel.
        auto offered = [&buttons](Answer a) {
            return std::find(buttons.buttons.begin(), buttons.buttons.end(), a) !=
                   buttons.buttons.end();
        };
        // For example, --yes on an OK/Cancel box becomes Ok; an answer that is still not offered
        // is dropped, leaving the base class with no scripted answer.
        if (chosen && !offered(*chosen))
            chosen = *chosen == Answer::Yes  ? Answer::Ok
                     : *chosen == Answer::No ? Answer::Cancel
                                             : *chosen;
        if (chosen && offered(*chosen)) answers.push_back(*chosen);
    }
    return ScriptedMessages::ShowBox(kind, caption, text, buttons);
}

TransferContext CliContext::Transfer() {
    const QString folder = paths_.ProgramFolder;
    return {data_, messages_, platform::clock::SystemClock(),
            [folder](const QString& message, bool error) {
                // The lambda holds its own copy of the folder path rather than reading paths_.
                WriteLog(folder, platform::clock::SystemClock(), message, error);
            }};
}

void CliContext::Print(const QString& line) {
    // Message texts break their lines with bare returns, which a terminal would use to write
    // the next line over the first.
    QString shown = line;
    // The pair is replaced first so a Windows line end becomes one newline, not two: "a\r\nb"
    // gives "a\nb".
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    std::fprintf(stdout, "%s\n", shown.toUtf8().constData());
    // Flushed after each line so that, when the output is a pipe, each line reaches the
    // scheduler's log as soon as it is printed.
    std::fflush(stdout);
}

void CliContext::PrintError(const QString& line) {
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
}

}  // namespace wardbank::cli
