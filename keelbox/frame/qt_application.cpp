#include "keelbox/frame/qt_application.h"

#include <QApplication>
#include <QThread>
#include <cstdlib>

#include "platform/desktop/translations.h"

namespace keelbox {
namespace {

bool HasDisplay() {
#if defined(__linux__)
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
#else
    return true;
#endif
}

}  // namespace

bool EnsureGuiApplication() {
    QCoreApplication* existing = QCoreApplication::instance();
    if (existing == nullptr) {
        if (!HasDisplay()) qputenv("QT_QPA_PLATFORM", "offscreen");
        // The application object lives as long as the process: windows of later calls use it.
        static int argc = 1;
        static char name[] = "keelbox";
        static char* argv[] = {name, nullptr};
        existing = new QApplication(argc, argv);
        platform::desktop::InstallKoreanTranslations(*existing);
    }
    // Windows need a widgets application and must be made on its thread.
    return qobject_cast<QApplication*>(existing) != nullptr &&
           existing->thread() == QThread::currentThread();
}

}  // namespace keelbox
