/*
 * Runs the upgrade engine inside a modal Qt dialog. Each socket signal, timer tick or button press
 * is passed to the engine as an event, and then Pump is called. Pump sends the engine's pending
 * bytes, schedules any connect the engine asks for, copies its progress and calls Finish once the
 * engine is closed. RunUpgrade builds the engine options from the registry store and runs the
 * window until it accepts. It then writes the log and the ini file into the engine's work folder.
 */
#include "upgrade/fetch/upgrade_window.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdio>
#include <ctime>

#include "platform/desktop/translations.h"
#include "platform/registry/registry.h"
#include "upgrade/fetch/installed_files.h"

namespace patchline {
namespace {

// The socket layer's numbering of the first platform, which the status texts use.
int SocketErrorNumber(QAbstractSocket::SocketError error) {
    // Only the listed errors have their own number; every other error, an unknown one included,
    // comes back as 10057.
    switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            return 10061;
        case QAbstractSocket::SocketTimeoutError:
            return 10060;
        case QAbstractSocket::NetworkError:
            return 10051;
        case QAbstractSocket::HostNotFoundError:
            return 11001;
        case QAbstractSocket::AddressInUseError:
            return 10048;
        case QAbstractSocket::SocketAddressNotAvailableError:
            return 10049;
        case QAbstractSocket::SocketResourceError:
            return 10055;
        default:
            return 10057;
    }
}

QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// A display counts as present when any of the three variables is non-empty, so a platform the
// caller chose through QT_QPA_PLATFORM is never overridden below.
bool HasDisplay() {
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

// Windows need a widgets application on the calling thread; a caller without one gets ours.
bool EnsureGuiApplication() {
    QCoreApplication* existing = QCoreApplication::instance();
    if (existing == nullptr) {
        // Without a display the offscreen platform is forced, so the window can still be created
        // and run.
        if (!HasDisplay()) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "patchline";
        static char* argv[] = {name, nullptr};
        existing = new QApplication(argc, argv);  // lives as long as the process
        platform::desktop::InstallKoreanTranslations(*existing);
    }
    // A caller's QCoreApplication that is not a widgets application, or one living on another
    // thread, makes this false, and RunUpgrade then returns kFailed without opening anything.
    return qobject_cast<QApplication*>(existing) != nullptr &&
           existing->thread() == QThread::currentThread();
}

std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

}  // namespace

void ShowLibraryMessage(QWidget* parent, const QString& text) {
    // With the variable set to any value, the text goes to standard error and nothing waits for
    // the user.
    if (qEnvironmentVariableIsSet("WARDBANK_AUTOQUIT_MS")) {
        std::fprintf(stderr, "[patchline] %s\n", text.toUtf8().constData());
        return;
    }
    QMessageBox::information(parent, QStringLiteral("자동 업그레이드"), text);
}

UpgradeWindow::UpgradeWindow(UpgradeEngine& engine, QString host, QWidget* parent)
    : QDialog(parent),
      engine_(engine),
      host_(std::move(host)),
      socket_(new QTcpSocket(this)),
      timer_(new QTimer(this)),
      cancel_(new QPushButton(QStringLiteral("취 소"), this)),
      progress_(new QProgressBar(this)),
      status_(new QLabel(this)),
      list_(new QTreeWidget(this)) {
    setWindowTitle(QStringLiteral("자동 업그레이드"));
    setObjectName(QStringLiteral("UpgradeWindow"));
    cancel_->setObjectName(QStringLiteral("btnCancel"));
    progress_->setObjectName(QStringLiteral("ProgressBar"));
    status_->setObjectName(QStringLiteral("lblStatus"));
    list_->setObjectName(QStringLiteral("lstStatus"));
    progress_->setRange(0, 100);
    progress_->setValue(0);
    // One column, twice as wide as the list, so long lines are read by scrolling sideways.
    list_->setHeaderLabels({QStringLiteral("Status Message View")});
    list_->setRootIsDecorated(false);
    list_->header()->setStretchLastSection(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(progress_);
    layout->addWidget(status_);
    layout->addWidget(list_);
    layout->addWidget(cancel_, 0, Qt::AlignRight);
    resize(420, 300);

    // The observer captures this window; the destructor clears it because in RunUpgrade the engine
    // outlives the window.
    engine_.SetStatusObserver([this](const std::string& line) { AddStatusLine(line); });
    connect(cancel_, &QPushButton::clicked, this, &UpgradeWindow::OnCancelClicked);
    connect(timer_, &QTimer::timeout, this, [this] {
        engine_.OnTick();
        Pump();
    });
    connect(socket_, &QTcpSocket::connected, this, [this] {
        engine_.OnConnected();
        Pump();
    });
    connect(socket_, &QTcpSocket::readyRead, this, &UpgradeWindow::OnReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, &UpgradeWindow::OnDisconnected);
    connect(socket_, &QTcpSocket::errorOccurred, this, &UpgradeWindow::OnSocketError);
    // Start is queued, so it runs only after exec has entered the event loop and every signal
    // above is connected.
    QTimer::singleShot(0, this, &UpgradeWindow::StartConversation);
}

UpgradeWindow::~UpgradeWindow() {
    engine_.SetStatusObserver({});
}

void UpgradeWindow::AddStatusLine(const std::string& line) {
    status_->setText(Text(line));
    list_->addTopLevelItem(new QTreeWidgetItem({QStringLiteral(" ") + Text(line)}));
    list_->setColumnWidth(0, 2 * list_->viewport()->width());
    list_->scrollToBottom();
}

void UpgradeWindow::StartConversation() {
    engine_.Start();
    timer_->start(1000);
    Pump();
}

void UpgradeWindow::Connect(std::uint16_t port) {
    // abort drops whatever is left of the previous attempt, so each connect starts from an
    // unconnected socket.
    socket_->abort();
    socket_->connectToHost(host_, port);
}

void UpgradeWindow::OnSocketError() {
    // Only failures while the engine is still connecting are reported to it; the number is read
    // now, while the socket still holds the error.
    if (engine_.state() == UpgradeEngine::State::Connecting) {
        const int number = SocketErrorNumber(socket_->error());
        // A new attempt starts once the socket has left this failure behind.
        QTimer::singleShot(0, this, [this, number] {
            engine_.OnConnectFailed(number);
            Pump();
        });
    }
    // Errors of an open connection end it; the disconnected signal reports that.
}

void UpgradeWindow::OnReadyRead() {
    const QByteArray bytes = socket_->readAll();
    // The bytes go over as they arrived; packets split across reads are the engine's concern.
    engine_.OnData(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    Pump();
}

void UpgradeWindow::OnDisconnected() {
    // Once the engine is closed, the disconnect that Finish itself causes is ignored.
    if (engine_.Finished()) return;
    // Whatever arrived with the close is read first.
    if (socket_->bytesAvailable() > 0) OnReadyRead();
    engine_.OnPeerClosed();
    Pump();
}

void UpgradeWindow::OnCancelClicked() {
    // After the conversation the button only closes the dialog; before that it asks the engine to
    // cancel, and the dialog stays open until Finish accepts it.
    if (engine_.Finished()) {
        accept();
        return;
    }
    engine_.OnCancel();
    Pump();
}

void UpgradeWindow::reject() {
    if (engine_.Finished()) {
        QDialog::reject();
        return;
    }
    engine_.OnCancel();
    Pump();
}

void UpgradeWindow::Pump() {
    const std::string out = engine_.TakeOutput();
    if (!out.empty() && socket_->state() == QAbstractSocket::ConnectedState)
        socket_->write(out.data(), static_cast<qint64>(out.size()));
    // The connect runs later from the event loop rather than inside the current handler, which may
    // be a signal of this same socket.
    if (std::optional<std::uint16_t> port = engine_.TakeConnectRequest())
        QTimer::singleShot(0, this, [this, p = *port] { Connect(p); });
    progress_->setValue(engine_.Progress());
    if (engine_.Finished()) Finish();
}

void UpgradeWindow::Finish() {
    // Pump can still run after the engine closed, for instance from a later readyRead, so the
    // close-down happens once.
    if (finishing_) return;
    finishing_ = true;
    timer_->stop();
    // Only a complete receipt relabels the button; any other result keeps the cancel text.
    if (engine_.Result() == result::kAllReceived) cancel_->setText(QStringLiteral("확 인"));
    // Pending bytes (an acknowledgement, the abort) still go out before the socket closes.
    if (socket_->state() == QAbstractSocket::ConnectedState) {
        socket_->flush();
        socket_->disconnectFromHost();
    } else {
        socket_->abort();
    }
    if (std::optional<std::string> message = engine_.TakeMessage())
        ShowLibraryMessage(this, Text(*message));
    // accept is queued, so it runs after the handler that called Pump has returned.
    QTimer::singleShot(0, this, &QDialog::accept);
}

int RunUpgrade(bool checkOnly, const std::string& productCode, const std::string& userId) {
    if (!EnsureGuiApplication()) return result::kFailed;
    std::unique_ptr<platform::registry::Store> store = platform::registry::Store::OpenDefault();
    EngineOptions options;
    options.checkOnly = checkOnly;
    options.productCode = productCode;
    options.userId = userId;
    // Each run starts at one of the two ports, chosen with equal chance.
    options.firstPort = QRandomGenerator::global()->bounded(2) == 0 ? kFirstPort : kSecondPort;
    std::error_code ec;
    options.startFolder = std::filesystem::current_path(ec);
    // Without a registry store the host stays the loopback address and the installed list stays
    // unset.
    QString host = QStringLiteral("127.0.0.1");
    if (store) {
        options.installed = ReadInstalledFiles(*store, productCode);
        host = QString::fromStdString(ServerHost(*store));
    }
    UpgradeEngine engine(std::move(options));
    {
        // The inner scope destroys the window, which clears the status observer, before the log is
        // written from the engine.
        UpgradeWindow window(engine, host);
        window.exec();
    }
    const std::tm now = LocalNow();
    AppendUpgradeLog(engine.WorkFolder(), now, engine.StatusLines());
    // The log is appended for every outcome; only a failed ini write replaces the engine's result.
    if (!WriteUpgradeIni(engine.WorkFolder(), engine.Received())) return result::kIniNotWritten;
    return engine.Result();
}

}  // namespace patchline
