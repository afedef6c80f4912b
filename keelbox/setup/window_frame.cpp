/*
 * Gives every settings window the same frame: PrepareSettingsWindow sets the caption, modality
 * and, from the user settings, the stay-on-top flag; AddOkCancel adds the two buttons wired to the
 * dialog's accept and reject; ShowLimited and Utf8Of move field text in and out.
 * PrepareSettingsWindow belongs before the window is shown, because in Qt, changing a window's
 * flags on a visible widget hides it again.
 */
#include "keelbox/setup/window_frame.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "keelbox/frame/qt_text.h"

namespace keelbox {

void PrepareSettingsWindow(QDialog& window, const Settings& settings, std::string_view caption) {
    window.setWindowTitle(Q(caption));
    window.setModal(true);
    if (settings.Flag(kUserInfo, "WNDTOPCHECK"))
        window.setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

OkCancelButtons AddOkCancel(QDialog& window, QBoxLayout* row) {
    auto* ok = new QPushButton(QStringLiteral("확인"), &window);
    ok->setObjectName("ok");
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("취소"), &window);
    cancel->setObjectName("cancel");
    row->addWidget(ok);
    row->addWidget(cancel);
    QObject::connect(ok, &QPushButton::clicked, &window, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &window, &QDialog::reject);
    return {ok, cancel};
}

void ShowLimited(QLineEdit* field, const QString& text, int limit) {
    // The limit is set before the text, so setText never truncates: with limit 8 and a stored
    // 12-character value, the maximum becomes 12 and the whole value shows, but typing can only
    // keep it at or below that length.
    field->setMaxLength(std::max(limit, static_cast<int>(text.size())));
    field->setText(text);
}

std::string Utf8Of(const QString& text) {
    // The string is built from the byte count, not read as a C string, so a NUL inside the text
    // does not cut it short.
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace keelbox
