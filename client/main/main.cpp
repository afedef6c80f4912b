// The program entry of the apartment-banking client.
//
// Environment variables read here (besides WARDBANK_PROGRAM_FOLDER and WARDBANK_REGISTRY,
// which the settings and the registry read):
//   WARDBANK_NOTICE_URL    the notice page shown in the main window; empty for none.
//   WARDBANK_AUTOQUIT_MS   unattended run for scripts and tests: no box waits for a person
//                          (each is written to the standard error stream and takes its
//                          default button; the S/W password prompt gets one empty entry,
//                          which passes only when no password is stored), and the main
//                          window closes the ordinary way that many milliseconds after it
//                          was shown. Once shown it says so on the standard error stream
//                          as "[window] " followed by its caption.

#include <QDir>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <variant>

#include "client/data/data_module.h"
#include "client/edi/send_journal.h"
#include "client/log/log.h"
#include "client/main/app_title.h"
#include "client/main/application.h"
#include "client/main/choosers.h"
#include "client/main/dialogs.h"
#include "client/main/main_window.h"
#include "client/main/pictures.h"
#include "client/main/qt_message_service.h"
#include "client/main/scripted_messages.h"
#include "client/main/startup.h"
#include "client/main/upgrade_check.h"
#include "client/main/upgrade_guard.h"
#include "client/program/program_windows.h"
#include "client/settings/edi_config.h"
#include "client/settings/firm_ini.h"
#include "client/settings/office_folder.h"
#include "client/settings/paths.h"
#include "interfaces/patchline.h"
#include "platform/clock/clock.h"
#include "platform/registry/registry.h"

namespace {

using namespace wardbank;

constexpr const char* kDefaultNoticeUrl = "http://127.0.0.1:8050/notice/nuriapt.html";
constexpr qint64 kMaxAutoQuitMs = 24LL * 60 * 60 * 1000;

// The auto-quit delay, when the variable holds a whole number of milliseconds in range.
std::optional<int> AutoQuitMs() {
    if (!qEnvironmentVariableIsSet("WARDBANK_AUTOQUIT_MS")) return std::nullopt;
    bool ok = false;
    const qint64 ms = qEnvironmentVariable("WARDBANK_AUTOQUIT_MS").trimmed().toLongLong(&ok);
    if (!ok || ms < 0 || ms > kMaxAutoQuitMs) {
        std::fprintf(stderr, "WARDBANK_AUTOQUIT_MS must be a number of milliseconds\n");
        return std::nullopt;
    }
    return int(ms);
}

QString NoticeUrl() {
    if (qEnvironmentVariableIsSet("WARDBANK_NOTICE_URL"))
        return qEnvironmentVariable("WARDBANK_NOTICE_URL").trimmed();
    return QString::fromLatin1(kDefaultNoticeUrl);
}

// The upgrade client works relative to the working folder until it knows the main folder, so
// the check runs in the program folder.
// Versions kept only in memory cannot reach the upgrade client: that counts as a failed
// registration, and no check is made.
bool CheckForUpgrade(platform::registry::Store& registry, bool registryKept,
                     const Installation& installation, const TPaths& paths,
                     MessageService& messages) {
    // Program files the package manager installed are replaced by the package manager only.
    if (RunningFromPackage()) {
        WriteLog(paths.ProgramFolder, platform::clock::SystemClock(), PackagedUpgradeSkippedText(),
                 false);
        return false;
    }
    const QString programFile = QCoreApplication::applicationFilePath();
    const VersionFiles files{paths.ProgramFolder, programFile,
                             QCoreApplication::applicationDirPath()};
    if (!RegisterVersions(registry, files) || !registryKept) return false;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(paths.ProgramFolder);
    const UpgradeGuardContext guard{
        registry, messages, paths.ProgramFolder, [&paths](const QString& line, bool error) {
            WriteLog(paths.ProgramFolder, platform::clock::SystemClock(), line, error);
        }};
    const bool started = RunUpgradeCheck(messages, &StartUpgrade, ReadLoginId(installation), [&] {
        // Only a download the office's key confirms is installed.
        return AcceptDownload(guard) && LaunchApplier(programFile, paths.ProgramFolder);
    });
    QDir::setCurrent(previous);
    return started;
}

int Run(WardbankApplication& app) {
    // Steps 1 and 2: registry root and communication configuration, then the paths.
    // A registry that cannot be used does not end the program: it runs on with the defaults
    // held in memory and tells the user, once the start-up checks have passed, that settings
    // made now will not be kept.
    std::string registryError;
    std::unique_ptr<platform::registry::Store> registry =
        platform::registry::Store::OpenDefault(&registryError);
    const bool settingsKept = registry != nullptr;
    if (!settingsKept) {
        std::fprintf(stderr, "registry: %s\n", registryError.c_str());
        registry = platform::registry::Store::OpenInMemory(&registryError);
        if (!registry) {
            std::fprintf(stderr, "registry: %s\n", registryError.c_str());
            return 1;
        }
    }
    Installation installation(*registry, RegistryRoot(), ProgramFolder());
    EnsureEdiConfig(installation);
    TPaths paths = InitPaths(ProgramFolder());
    LoadFolderPaths(installation, paths);

    const std::optional<int> autoQuit = AutoQuitMs();
    QtMessageService windowed;
    ScriptedMessages unattended;
    MessageService& messages = autoQuit ? static_cast<MessageService&>(unattended)
                                        : static_cast<MessageService&>(windowed);
    if (autoQuit) {
        unattended.echo = [](const QString& line) {
            std::fprintf(stderr, "%s\n", line.toUtf8().constData());
        };
        unattended.fallbackEntry = QString();
        unattended.recordWaits = false;
    }

    // An installed program's first start makes the user's office folder.
    QString officeFailure;
    if (!PrepareProgramFolder(&officeFailure)) {
        messages.ErrorBox(officeFailure);
        return 1;
    }

    // Steps 4 to 7: another copy, the data-management program, a second process, password.
    LockFileMarker marker(paths.ProgramFolder);
    SystemProcessProbe processes;
    switch (RunStartupChecks(messages, processes, marker, paths.ProgramFolder,
                             FirmIni(paths.SettingsFile).ReadSwPassword())) {
        case StartVerdict::Proceed:
            break;
        case StartVerdict::EndSilently:
        case StartVerdict::End:
            return 0;
    }
    if (!settingsKept) messages.ErrorBox(SettingsNotKeptText());

    auto wait = std::make_unique<TFmWait>();
    if (!autoQuit) wait->show();
    QCoreApplication::processEvents();

    // Steps 8 and 9: the installed versions for the upgrade client, then the upgrade check.
    // An applier that started is about to replace the program files: this copy ends at once.
    if (CheckForUpgrade(*registry, settingsKept, installation, paths, messages)) return 0;

    const QString programFolder = paths.ProgramFolder;
    LogWriter log = [programFolder](const QString& message, bool error) {
        WriteLog(programFolder, platform::clock::SystemClock(), message, error);
    };
    app.SetErrorHandler(MakeErrorHandler(messages, log));

    QtChoosers choosers;
    QStringList arguments = app.arguments();
    arguments.removeFirst();
    // The data module is opened after the main window; the working windows reach it then.
    // The communications library beside the program file; without it the program cannot do
    // its work and does not start.
    ProgramWindows parts(*registry, installation, paths, messages, log,
                         QCoreApplication::applicationDirPath() + QDir::separator());
    if (!parts.LibraryLoaded()) {
        messages.ErrorBox(parts.LibraryFailure());
        return 1;
    }
    TDM1& dataModule = parts.Data();
    TfmMain main({messages, choosers, processes, installation, paths, log, arguments, NoticeUrl(),
                  SystemProfileFolder()},
                 parts.Openers());
    windowed.SetOwner(&main);

    if (!dataModule.OpenConfigured(paths.DataFolder, ReadDatabaseConnection(installation))) {
        messages.ErrorBox(dataModule.ConnectError());
        return 1;
    }
    if (!dataModule.MissingTables().isEmpty())
        messages.ErrorBox(QString::fromUtf8(kTablesUnusableMessage));
    else
        RecoverInterruptedSends(dataModule, messages);

    wait.reset();
    main.show();
    if (autoQuit) {
        QTimer::singleShot(0, &main, [&main] {
            if (main.isVisible())
                std::fprintf(stderr, "[window] %s\n", main.windowTitle().toUtf8().constData());
        });
        QTimer::singleShot(*autoQuit, &main, &QWidget::close);
    }
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    wardbank::WardbankApplication app(argc, argv);
    app.setFont(wardbank::KoreanFont(13));
    app.setWindowIcon(wardbank::AppIcon());
    return Run(app);
}
