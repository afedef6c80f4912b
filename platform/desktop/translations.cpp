/*
 * Loads Qt's own qtbase catalog for Korean from Qt's translations folder and installs it on the
 * application. The translator is a named child of the application, so a second call finds it and
 * returns at once, and it is destroyed with the application.
 */
#include "platform/desktop/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace platform::desktop {

bool InstallKoreanTranslations(QCoreApplication& application) {
    // The lookup by object name makes the call idempotent: an already installed translator counts
    // as success.
    auto* translator = application.findChild<QTranslator*>(QStringLiteral("koreanQtTexts"));
    if (translator) return true;
    translator = new QTranslator(&application);
    translator->setObjectName(QStringLiteral("koreanQtTexts"));
    if (!translator->load(QLocale(QLocale::Korean, QLocale::SouthKorea), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // A translator that failed to load is deleted, so the next call's findChild cannot find it
        // and report success.
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

}  // namespace platform::desktop
