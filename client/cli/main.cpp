// wardbank-cli: the client's jobs without windows, for offices that schedule them. It works
// on the program folder of a client (its own folder by default) with that client's tables and
// settings, and never waits for a person: every question takes its default answer, or the one
// given with --yes or --no, and every message is written to the output.
//
//   wardbank-cli [--program-folder DIR] [--yes|--no] COMMAND [ARGUMENTS]
//   wardbank-cli --help

#include <QApplication>
#include <QStringList>

#include "client/cli/commands.h"
#include "platform/desktop/quiet_messages.h"

namespace {

using namespace wardbank::cli;

// The usage goes to the output when it was asked for, else with the error.
void PrintUsage(void (*print)(const QString&) = &CliContext::PrintError) {
    print(QStringLiteral("사용법: wardbank-cli [--program-folder 폴더] [--yes|--no] 명령 [인수]"));
    for (const TCliCommand& c : Commands())
        print(QStringLiteral("  wardbank-cli ") + QString::fromUtf8(c.usage));
}

// Reads the global options, before or after the command; nothing when they are malformed.
// Every other argument is the command's, in its order.
std::optional<TCliOptions> ParseOptions(const QStringList& args) {
    TCliOptions options;
    QStringList rest;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--program-folder")) {
            if (++i >= args.size() || args[i].isEmpty()) return std::nullopt;
            options.programFolder = args[i];
        } else if (a == QLatin1String("--yes")) {
            options.answer = wardbank::Answer::Yes;
        } else if (a == QLatin1String("--no")) {
            options.answer = wardbank::Answer::No;
        } else if (rest.isEmpty() && a.startsWith(QLatin1String("--"))) {
            return std::nullopt;  // an unknown option before the command
        } else {
            rest << a;
        }
    }
    if (rest.isEmpty()) return std::nullopt;
    options.command = rest.takeFirst();
    options.arguments = rest;
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    // The output is the program's own lines only: a scheduler's log is read by people.
    platform::desktop::InstallQuietQtMessages();
    // The library shows its windows even here; without a display they are drawn off screen,
    // and nobody waits for them.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The arguments are ours alone: Qt would take some of them for itself (--style among
    // them), so the application object sees only the program's name.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (args == QStringList{QStringLiteral("--help")}) {
        PrintUsage(&CliContext::Print);
        return 0;
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    const std::optional<TCliOptions> options = ParseOptions(args);
    const TCliCommand* command = nullptr;
    if (options)
        for (const TCliCommand& c : Commands())
            if (options->command == QLatin1String(c.name)) command = &c;
    if (!command) {
        PrintUsage();
        return kExitUsage;
    }
    CliContext context(*options);
    if (!context.Start()) return kExitFailed;
    const int code = command->run(context, options->arguments);
    if (code == kExitUsage) PrintUsage();
    return code;
}
