// The upgrade window over a real socket on the fixed ports (this test runs in a network
// namespace of its own): its caption and controls, status lines with their leading blank,
// the cancel button and closing the window, which both end the run with 15 and the abort.

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTreeWidget>
#include <QtTest>

#include "upgrade/fetch/upgrade_engine.h"
#include "upgrade/fetch/upgrade_window.h"

using namespace patchline;

// Each slot runs a real engine and its window against localhost, over the fixed ports named by
// kFirstPort and kSecondPort.
class UpgradeWindowTest : public QObject {
    Q_OBJECT

private:
    // One installed file, SETUP.EXE at version 1, in the temporary folder. The client sends this
    // as NB<SETUP.EXE:1>, which the cancel test waits for.
    EngineOptions Options() {
        EngineOptions options;
        options.productCode = "NB";
        options.userId = "abc";
        options.installed =
            std::vector<InstalledFile>{{"SETUP.EXE", dir.path().toStdString(), "1"}};
        options.startFolder = dir.path().toStdString();
        return options;
    }

    // A server on both ports that reads what arrives and never answers.
    struct SilentServer {
        QTcpServer first, second;
        QTcpSocket* client = nullptr;
        QByteArray received;
        // Each server keeps the latest connection it accepted and adds every byte that arrives to
        // received. Listen succeeds only when both ports are bound.
        bool Listen() {
            for (QTcpServer* s : {&first, &second}) {
                QObject::connect(s, &QTcpServer::newConnection, [this, s] {
                    client = s->nextPendingConnection();
                    QObject::connect(client, &QTcpSocket::readyRead,
                                     [this] { received += client->readAll(); });
                });
            }
            return first.listen(QHostAddress::LocalHost, kFirstPort) &&
                   second.listen(QHostAddress::LocalHost, kSecondPort);
        }
    };

    QTemporaryDir dir;

private slots:
    // No server listens here, so the connection is refused. The window then finishes on its own
    // within ten seconds with the unreachable result.
    void refusedConnectionsAreListed() {
        UpgradeEngine engine(Options());
        UpgradeWindow window(engine, QStringLiteral("127.0.0.1"));
        QSignalSpy finished(&window, &QDialog::finished);
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("자동 업그레이드"));
        QCOMPARE(window.findChild<QPushButton*>("btnCancel")->text(), QStringLiteral("취 소"));
        QVERIFY(finished.wait(10000));
        QCOMPARE(engine.Result(), result::kUnreachable);
        auto* list = window.findChild<QTreeWidget*>("lstStatus");
        QCOMPARE(list->headerItem()->text(0), QStringLiteral("Status Message View"));
        QCOMPARE(list->columnCount(), 1);
        // Every row in the list starts with a blank, while the label at the bottom shows the same
        // message without it.
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral(" 서버와 연결중입니다."));
        QCOMPARE(list->topLevelItem(list->topLevelItemCount() - 1)->text(0),
                 QStringLiteral(" 서버에 연결할수 없습니다."));
        // The list holds exactly one row per status line the engine recorded.
        QCOMPARE(int(engine.StatusLines().size()), list->topLevelItemCount());
        QCOMPARE(window.findChild<QLabel*>("lblStatus")->text(),
                 QStringLiteral("서버에 연결할수 없습니다."));
    }

    void cancelButtonAndClosingEndTheRunWith15() {
        // The loop runs once with the cancel button and once with reject(), which is what closing
        // a dialog calls.
        for (bool byButton : {true, false}) {
            SilentServer server;
            QVERIFY(server.Listen());
            UpgradeEngine engine(Options());
            UpgradeWindow window(engine, QStringLiteral("127.0.0.1"));
            QSignalSpy finished(&window, &QDialog::finished);
            window.show();
            // Waits until the installed-file list has been sent, so the cancel happens mid-run
            // while the server stays silent.
            QTRY_VERIFY(server.received.contains("NB<SETUP.EXE:1>"));
            if (byButton)
                QTest::mouseClick(window.findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
            else
                window.reject();
            // finished may already have fired during the click, so a count of one is accepted
            // before waiting.
            QVERIFY(finished.count() == 1 || finished.wait(5000));
            QCOMPARE(engine.Result(), result::kCancelled);
            // After a cancel, the last bytes the server sees are the abort packet.
            QTRY_VERIFY(server.received.endsWith(QByteArray::fromStdString(PackAbort())));
        }
    }
};

QTEST_MAIN(UpgradeWindowTest)
#include "window_test.moc"
