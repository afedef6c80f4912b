#pragma once
// A scratch result folder, a copy of the staged database with two institutions and scripted
// messages, for the send-result logic and its window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <ostream>

#include "client/data/data_module.h"
#include "client/main/scripted_messages.h"

// Failures show texts, not their bytes.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace wbtest {

class SendResultFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_client_send_result";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);  // left alive to the end
        }
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        QString base = qEnvironmentVariable("WB_TEST_SCRATCH");
        if (base.isEmpty()) base = QDir::tempPath() + "/wb_client_send_result";
        folder_ = base + "/" + info->test_suite_name() + "_" + info->name() + "/";
        QDir(folder_).removeRecursively();
        QDir().mkpath(folder_ + "Result");
        resultFolder_ = folder_ + "Result/";
    }

    // Opens a copy of the staged database with two institutions sharing one send-document
    // name (the first in table order is the one the list names).
    void OpenDatabase() {
        const QString copy = folder_ + wardbank::kDatabaseFileName;
        ASSERT_TRUE(QFile::copy(QStringLiteral(WB_PROGRAM_DIR "/Data/Wardbank.db"), copy));
        QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_TRUE(dm_.Open(folder_)) << dm_.ConnectError().toStdString();
        QSqlQuery q(dm_.Database());
        ASSERT_TRUE(q.exec(
            "INSERT INTO UserCode (Name, APID, APIN, APOUT, APPASS, APBCODE, BankNoApt) VALUES "
            "('푸른마을관리사무소', 'APT0001', 'AP400', 'AP300', 'pw12', 'NRB0000', '351-22'), "
            "('둘째관리사무소', 'APT0002', 'AP401', 'AP300', 'pw34', 'NRB0001', '351-23')"));
    }

    // Writes the list file with the given bytes and modification time.
    void WriteList(const QByteArray& bytes, const QDateTime& modified,
                   const QString& name = QStringLiteral("RptEDI")) {
        QFile f(resultFolder_ + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
        ASSERT_TRUE(f.flush());  // written before the time is set, or closing moves it on
        ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    QString folder_;
    QString resultFolder_;
    wardbank::TDM1 dm_;
    wardbank::ScriptedMessages messages_;
};

// The messages as the user reads them.
inline QString NoFileText() {
    return QStringLiteral(
        "현재 수신되어 있는 송신 결과 파일이 없습니다.\r\r가장 최신의 송신 결과 내역을 "
        "조회하시려면 \"재수신\" 버튼을 눌러 재수신하시기 바랍니다.\r");
}
inline QString FileTimeText(const QString& time) {
    return QStringLiteral("이 자료는 ") + time +
           QStringLiteral(
               " 현재의 송신 결과 내역입니다.\r\r가장 최신의 송신 결과 내역을 조회하시려면 "
               "\"재수신\" 버튼을 눌러 재수신하시기 바랍니다.\r");
}
inline QString ReReceiveFailedText() {
    return QStringLiteral(
        "수신한 송신 결과 파일이 없습니다.\r\r가장 최신의 송신 결과 내역을 조회하시려면 "
        "\"재수신\" 버튼을 눌러 재수신하시기 바랍니다.\r");
}

}  // namespace wbtest
