#pragma once
// A fresh folder under the test's scratch folder for each test, used as a program folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QString>

inline QString FreshFolder(const QString& name) {
    QString base = qEnvironmentVariable("WB_TEST_SCRATCH");
    if (base.isEmpty()) base = QDir::tempPath() + "/wb_client_settings";
    QString path = base + "/" + name;
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path + "/";
}

inline QString CurrentTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return QString::fromLatin1(info->test_suite_name()) + "_" + info->name();
}
