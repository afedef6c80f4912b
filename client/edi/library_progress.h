#pragma once
// Follows the progress list of the library's transfer window while a library call runs: each
// line as it is added ("고객ID와 비밀번호를 확인하고 있습니다.", "EDI파일 수신시작..."), for the
// run's record and for wardbank-cli's output. The window is the library's own; it is found among
// the top-level windows by its name.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

class QListWidget;
class QWidget;

namespace wardbank {

class LibraryProgress : public QObject {
public:
    explicit LibraryProgress(std::function<void(const QString&)> line);

private:
    void Poll();
    void Follow(QWidget* transferWindow);

    std::function<void(const QString&)> line_;
    QTimer timer_;
    QPointer<QWidget> window_;
    int told_ = 0;
};

}  // namespace wardbank
