#pragma once
// Qt's own texts in Korean: the standard buttons of message boxes (예, 아니요, 확인, 취소), the
// print and file dialogs. The translations come with the system's Qt (Debian's
// qt6-translations-l10n). Captions a window sets itself are not touched.

class QCoreApplication;

namespace platform::desktop {

// Installs Qt's Korean translations on the application, once; false when the system has
// none (the standard texts then stay in English).
bool InstallKoreanTranslations(QCoreApplication& application);

}  // namespace platform::desktop
