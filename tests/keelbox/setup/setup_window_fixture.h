#pragma once
// The settings-window tests' base on the offscreen platform: the registry test with the
// application object, finding a window's children by name.

#include <QWidget>

#include "keelbox/frame/qt_application.h"
#include "tests/keelbox/setup/setup_fixture.h"

namespace keelbox::testing {

class SettingsWindowTest : public SettingsTestBase {
protected:
    void SetUp() override {
        SettingsTestBase::SetUp();
        ASSERT_TRUE(EnsureGuiApplication());
    }
    template <typename T>
    static T* Child(QWidget& window, const char* name) {
        T* child = window.findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
};

}  // namespace keelbox::testing
