/*
 * Gives each test a program folder of its own, named after the test under WB_TEST_SCRATCH and
 * holding a copy of the staged Wardbank.db. Sql and Value open that copy under one fixed
 * connection name and remove the connection before they return, so the database is not held open
 * while wardbank-cli runs. Cli starts the program on that folder, with WARDBANK_REGISTRY pointing
 * at a registry file inside it. It returns the exit code and both outputs read as UTF-8.
 */
#pragma once
// wardbank-cli run as a process on a program folder of its own: a copy of the staged
// database, statements on it, files in the folder and the program's output and exit code.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace wbtest {

struct CliRun {
    int code;
    QString out, err;
};

class CliFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt's SQL drivers need an application object; the first test makes one and later tests in
        // the process reuse it.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_client_cli";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = qEnvironmentVariable("WB_TEST_SCRATCH") + "/" + info->name() + "/";
        // Removes whatever an earlier run of the same test left, so each run starts from the
        // staged database alone.
        QDir(folder_).removeRecursively();
        QDir().mkpath(folder_ + "Data");
        ASSERT_TRUE(QFile::copy(WB_PROGRAM_DIR "/Data/Wardbank.db", folder_ + "Data/Wardbank.db"));
        // Makes the copy readable and writable by its owner whatever permissions the staged file
        // has, so statements and the program can change it.
        QFile(folder_ + "Data/Wardbank.db").setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    void Sql(const QString& statement) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "cli_test");
            db.setDatabaseName(folder_ + "Data/Wardbank.db");
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(statement)) << statement.toStdString();
        }
        QSqlDatabase::removeDatabase("cli_test");
    }
    // The first value the statement reads; empty when it reads nothing.
    QString Value(const QString& statement) {
        QString value;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "cli_test");
            db.setDatabaseName(folder_ + "Data/Wardbank.db");
            QSqlQuery q(db);
            // A failed open or statement gives an empty string, the same as a statement that reads
            // no row.
            if (db.open() && q.exec(statement) && q.next()) value = q.value(0).toString();
        }
        QSqlDatabase::removeDatabase("cli_test");
        return value;
    }
    QString WriteFile(const QString& name, const QByteArray& bytes) {
        QFile f(folder_ + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    CliRun Cli(QStringList arguments) {
        QProcess p;
        p.setProgram(WB_PROGRAM_DIR "/wardbank-cli");
        p.setArguments(QStringList{"--program-folder", folder_} + arguments);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("WARDBANK_REGISTRY", folder_ + "registry.db");
        p.setProcessEnvironment(env);
        p.start();
        p.waitForFinished(60000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    QString folder_;
};

}  // namespace wbtest
