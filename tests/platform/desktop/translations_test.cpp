// Qt's standard texts in Korean: message-box buttons speak Korean once the translations are
// installed, and a caption a window sets itself is left as it is.
#include "platform/desktop/translations.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>

namespace {

TEST(KoreanTranslations, StandardButtonsSpeakKoreanAndOwnCaptionsStay) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    if (!platform::desktop::InstallKoreanTranslations(app))
        GTEST_SKIP() << "no Korean translations of Qt in "
                     << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString();
    EXPECT_TRUE(platform::desktop::InstallKoreanTranslations(app));  // once is enough

    QMessageBox box(QMessageBox::Question, QStringLiteral("제목"), QStringLiteral("질문"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_TRUE(box.button(QMessageBox::Yes)->text().contains(QStringLiteral("예")));
    EXPECT_TRUE(box.button(QMessageBox::No)->text().contains(QStringLiteral("아니요")));
    EXPECT_TRUE(box.button(QMessageBox::Ok)->text().contains(QStringLiteral("확인")));
    EXPECT_TRUE(box.button(QMessageBox::Cancel)->text().contains(QStringLiteral("취소")));
    box.button(QMessageBox::Ok)->setText(QStringLiteral("확 인"));
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("확 인"));
}

}  // namespace
