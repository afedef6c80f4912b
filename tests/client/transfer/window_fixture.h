#pragma once
// The transfer fixture for windows shown offscreen: their commands by object name, and a
// window shown and made active so that keys reach its focus.

#include <QAction>
#include <QTest>

#include "tests/client/transfer/transfer_fixture.h"

namespace wbtest {

class WindowFixture : public TransferFixture {
protected:
    QAction* Command(QWidget* window, const char* name) {
        auto* action = window->findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_TRUE(action) << name;
        return action;
    }
    void Activate(QWidget* window) {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
};

}  // namespace wbtest
