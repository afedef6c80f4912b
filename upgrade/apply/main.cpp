// patchapply: installs what the upgrade client downloaded, records the date of the upgrade
// and starts the program again. Command line: the product code and the program file name.
// Its working folder is the program folder.

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "platform/desktop/translations.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "upgrade/apply/applier.h"
#include "upgrade/apply/applier_window.h"

namespace {

using namespace patchapply;

// The program to start: a bare name beside this program first, then in the working folder.
QString ResolveProgram(const QString& name) {
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QFileInfo(name).absoluteFilePath();
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    if (QFileInfo(beside).isFile()) return beside;
    return QDir::current().absoluteFilePath(name);
}

// The program ends itself right after starting us; its files are replaced only once it has
// gone. Waits as long as it runs, at most a few seconds.
void WaitForProgramEnd(const QString& program) {
    constexpr int kMaxWaitMs = 10000;
    QElapsedTimer waited;
    waited.start();
    while (platform::process::IsProcessRunning(program.toStdString()) &&
           waited.elapsed() < kMaxWaitMs)
        QThread::msleep(100);
}

bool StartProgram(const QString& path) {
    return QFileInfo(path).isExecutable() && QProcess::startDetached(path, {}, QDir::currentPath());
}

std::vector<std::string> Arguments(const QStringList& all) {
    std::vector<std::string> arguments;
    for (qsizetype i = 1; i < all.size(); ++i)
        arguments.push_back(all[i].toStdString());
    return arguments;
}

int Run(QApplication& app) {
    const CommandLine line = ParseCommandLine(Arguments(app.arguments()));
    if (line.verdict == CommandLine::Verdict::EndSilently) return 0;
    if (line.verdict == CommandLine::Verdict::EndWithMessage) {
        ShowMessage(nullptr, QString::fromStdString(line.message));
        return 0;
    }
    const QString program = ResolveProgram(QString::fromStdString(line.program));
    WaitForProgramEnd(program);

    std::unique_ptr<platform::registry::Store> registry = platform::registry::Store::OpenDefault();
    std::optional<std::vector<RegisteredFile>> registered;
    if (registry) registered = ReadRegisteredFiles(*registry, line.productCode);
    if (!registered) {
        ShowMessage(nullptr, QString::fromUtf8(kRegistryErrorText));
        return 0;
    }

    ApplierSetup setup;
    setup.programFolder = std::filesystem::current_path();
    setup.productCode = line.productCode;
    setup.program = line.program;
    setup.registered = std::move(*registered);
    setup.registry = registry.get();
    setup.today = [] {
        return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toStdString();
    };
    setup.startProgram = [program](const std::string&) { return StartProgram(program); };

    ApplierWindow window;
    window.show();
    QTimer::singleShot(1000, &window, [&] {
        RunApplier(setup, window);
        window.close();
        app.quit();
    });
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    platform::desktop::InstallKoreanTranslations(app);
    const int code = Run(app);
    // Every end discards the downloaded files.
    std::error_code ec;
    patchapply::CleanUpDownloads(std::filesystem::current_path(ec));
    return code;
}
