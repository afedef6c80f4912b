#pragma once
// Shared bits of the client main tests: the scratch folder, one application object per test
// program, and small fakes of the machine.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdlib>
#include <functional>
#include <map>

#include "client/main/choosers.h"
#include "client/main/startup.h"

namespace wbtest {

// A fresh folder under the test's scratch folder.
inline QString FreshFolder(const QString& name) {
    const char* base = std::getenv("WB_TEST_SCRATCH");
    QString root = base ? QString::fromLocal8Bit(base) : QDir::tempPath() + "/wb_client_main";
    QDir dir(root + "/" + name);
    dir.removeRecursively();
    dir.mkpath(".");
    return dir.absolutePath() + "/";
}

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    // Left alive to the end: destroying it among the static objects at exit is
    // too late for the platform objects it owns.
    static auto* app = new QApplication(argc, argv);
    return *app;
}

inline QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A process list given by the test: how many times each (upper-cased) path runs, and a
// number of duplicate answers to give before reporting none.
class FakeProcesses : public wardbank::ProcessProbe {
public:
    int dataManagerChecksRunning = 0;  // the next this many checks find it running
    int duplicateChecks = 0;           // the next this many checks find a duplicate
    int runningChecks = 0;
    bool IsProcessRunning(const QString&) override {
        ++runningChecks;
        if (dataManagerChecksRunning > 0) {
            --dataManagerChecksRunning;
            return true;
        }
        return false;
    }
    bool IsDuplicateInstance() override {
        if (duplicateChecks > 0) {
            --duplicateChecks;
            return true;
        }
        return false;
    }
};

class FakeMarker : public wardbank::InstanceMarker {
public:
    bool free = true;
    bool Claim() override { return free; }
};

// Choosers that answer from fields instead of showing dialogs.
class FakeChoosers : public wardbank::Choosers {
public:
    QString openAnswer, saveAnswer;
    QString lastOpenFolder, lastSaveStart;
    bool printAnswer = false;
    std::function<void(QPrinter&)> preparePrinter;
    int printDialogs = 0;
    QString OpenFile(QWidget*, const QString& folder, const QString&) override {
        lastOpenFolder = folder;
        return openAnswer;
    }
    QString SaveFile(QWidget*, const QString& start) override {
        lastSaveStart = start;
        return saveAnswer;
    }
    bool ChooseFont(QWidget*, QFont&) override { return false; }
    bool PrinterSetup(QWidget*, QPrinter&) override { return false; }
    bool Print(QWidget*, QPrinter& printer, bool) override {
        ++printDialogs;
        if (printAnswer && preparePrinter) preparePrinter(printer);
        return printAnswer;
    }
};

}  // namespace wbtest
