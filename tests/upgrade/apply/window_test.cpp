// The applier's window offscreen: status line, progress bar and the About entry.

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QtTest>

#include "upgrade/apply/applier_window.h"

// The widgets are found by their object names ("ProgressBar", "lblStatus", "actAbout"), so
// renaming them breaks this test.
class ApplierWindowTest : public QObject {
    Q_OBJECT

private slots:
    void showsStatusProgressAndOffersAbout() {
        patchapply::ApplierWindow window;
        window.show();
        // The updates go through the ApplierView interface, the same calls the applier uses to
        // report.
        patchapply::ApplierView& view = window;
        view.SetProgress(97);
        view.SetStatus("버전업된 파일을 모두 복사 하였습니다.");
        QCOMPARE(window.findChild<QProgressBar*>("ProgressBar")->value(), 97);
        QCOMPARE(window.findChild<QLabel*>("lblStatus")->text(),
                 QStringLiteral("버전업된 파일을 모두 복사 하였습니다."));
        auto* about = window.findChild<QAction*>("actAbout");
        QVERIFY(about != nullptr);
        QCOMPARE(about->text(), QStringLiteral("Patchapply 정보(&A)..."));
        // With ActionsContextMenu, the About action is shown in the right-click menu.
        QCOMPARE(window.contextMenuPolicy(), Qt::ActionsContextMenu);
    }
};

QTEST_MAIN(ApplierWindowTest)
#include "window_test.moc"
