#pragma once
// What every wardbank-cli command works with: the program folder and its paths, the registry
// root shared with the client of that folder, the opened tables, the running-copy lock, and
// a message service that writes every box to the output instead of waiting for a person.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "client/data/data_module.h"
#include "client/main/scripted_messages.h"
#include "client/main/startup.h"
#include "client/settings/edi_config.h"
#include "client/settings/paths.h"
#include "client/transfer/transfer_context.h"
#include "platform/registry/registry.h"

namespace wardbank::cli {

// The client's message service for a command line: every box is written to the output and
// answered without waiting, a question by its default button, by the answer given on the
// command line, or by what a command decides for a question it knows.
class CliMessages : public ScriptedMessages {
public:
    std::optional<Answer> fixedAnswer;
    std::function<std::optional<Answer>(const QString& question)> decide;

protected:
    Answer ShowBox(BoxKind kind, const QString& caption, const QString& text,
                   const ButtonSet& buttons) override;
};

// The options before the command.
struct TCliOptions {
    QString programFolder;            // empty: the program's own folder
    std::optional<Answer> answer;     // --yes / --no: the answer to every question
    QString command;
    QStringList arguments;            // after the command
};

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

class CliContext {
public:
    // Prepares the program folder (WARDBANK_PROGRAM_FOLDER takes the option's value, so the
    // registry root is the one the client of that folder computes).
    explicit CliContext(const TCliOptions& options);
    ~CliContext();

    // Takes the running-copy lock and opens the tables; on failure says why on the error
    // stream and returns false.
    [[nodiscard]] bool Start();

    const TPaths& Paths() const { return paths_; }
    Installation& Setup() { return *installation_; }
    TDM1& Data() { return data_; }
    CliMessages& Messages() { return messages_; }
    std::optional<Answer> FixedAnswer() const { return messages_.fixedAnswer; }
    TransferContext Transfer();

    // A line on the standard output (UTF-8).
    static void Print(const QString& line);
    static void PrintError(const QString& line);

private:
    TPaths paths_;
    std::unique_ptr<platform::registry::Store> registry_;
    std::unique_ptr<Installation> installation_;
    std::unique_ptr<LockFileMarker> lock_;
    TDM1 data_;
    CliMessages messages_;
};

// A command: its name, a line of usage, and what it does with its arguments.
struct TCliCommand {
    const char* name;
    const char* usage;
    int (*run)(CliContext& context, const QStringList& arguments);
};

}  // namespace wardbank::cli
