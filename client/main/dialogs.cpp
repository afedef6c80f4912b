/*
 * Builds the about box and the start-up wait window, each with a fixed size and the application
 * title as caption. The wait window starts a 120 ms timer; each tick moves the lit dot of an
 * eight-dot ring and repaints, so the ring turns only while events are being processed.
 */
#include "client/main/dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "client/main/app_title.h"
#include "client/main/pictures.h"

namespace wardbank {

TfmAbout::TfmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fmAbout"));
    setWindowTitle(AppTitle());
    setFont(KoreanFont());
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("ProgramIcon"));
    icon->setPixmap(AppIconPixmap(48));
    auto* text = new QLabel(QStringLiteral("누리은행 아파트뱅킹 서비스"), this);
    text->setObjectName(QStringLiteral("ProductName"));
    auto* ok = new QPushButton(QStringLiteral("  확 인"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addWidget(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    // The size follows the layout's hint but never drops below 300 by 130.
    setFixedSize(sizeHint().expandedTo(QSize(300, 130)));
}

TFmWait::TFmWait(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint) {
    setObjectName(QStringLiteral("FmWait"));
    setWindowTitle(AppTitle());
    setFont(KoreanFont());
    auto* line1 = new QLabel(QStringLiteral("프로그램 수행 준비중 입니다."), this);
    line1->setObjectName(QStringLiteral("Label1"));
    auto* line2 = new QLabel(QStringLiteral("잠시 기다려 주십시요..."), this);
    line2->setObjectName(QStringLiteral("Label2"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(64, 16, 16, 16);
    layout->addWidget(line1);
    layout->addWidget(line2);
    setFixedSize(320, 90);
    startTimer(120);
}

void TFmWait::timerEvent(QTimerEvent*) {
    // Frames run 0 to 7, one per dot; after 7 the next tick wraps to 0.
    frame_ = (frame_ + 1) % 8;
    update();
}

// The small animation: a ring of dots with one lit, turning.
void TFmWait::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(32, height() / 2.0);
    for (int i = 0; i < 8; ++i) {
        // Dot i sits at i times 45 degrees on a 14-pixel circle around (32, mid-height), inside
        // the 64-pixel left margin the labels leave free; i = 2 puts the dot straight below the
        // centre.
        const double a = i * 3.14159265358979 / 4;
        p.setBrush(i == frame_ ? QColor(0, 94, 160) : QColor(190, 200, 215));
        p.setPen(Qt::NoPen);
        p.drawEllipse(centre + QPointF(14 * std::cos(a), 14 * std::sin(a)), 3.5, 3.5);
    }
}

}  // namespace wardbank
