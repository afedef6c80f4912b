#include "client/reports/tally_export.h"

#include <QSaveFile>
#include <QStringList>

#include "client/log/text.h"
#include "client/main/message_service.h"
#include "platform/text/cp949.h"

namespace wardbank {

namespace {

struct Column {
    const char* caption;
    int width;
    QString (*value)(const TReportRow&);
    bool right = false;
};

const Column kColumns[] = {
    {"동", 10, [](const TReportRow& r) { return r.Dong; }},
    {"호", 10, [](const TReportRow& r) { return r.Ho; }},
    {"입주자명", 20, [](const TReportRow& r) { return r.Bigo; }},
    {"예금주명", 20, [](const TReportRow& r) { return r.Kita; }},
    {"은행코드", 8, [](const TReportRow& r) { return r.BankCode; }},
    {"은행명", 20, [](const TReportRow& r) { return r.BankName; }},
    {"계좌번호", 18, [](const TReportRow& r) { return r.MBankNo; }},
    {"이체일자", 10, [](const TReportRow& r) { return r.IcheDate; }},
    {"이체금액", 13, [](const TReportRow& r) { return QString::number(r.IcheMoney); }, true},
    {"이체여부", 8, [](const TReportRow& r) { return r.IcheYebu; }},
    {"이체여부", 20, [](const TReportRow& r) { return r.YebuName; }},
    {"처리결과", 8, [](const TReportRow& r) { return r.ResultID; }},
    {"처리결과", 20, [](const TReportRow& r) { return r.ResultName; }},
    {"납부자번호", 24, [](const TReportRow& r) { return r.NapbuNo; }},
    {"수신일자", 10, [](const TReportRow& r) { return r.Rdate; }},
    {"송신일자", 10, [](const TReportRow& r) { return r.Sdate; }},
    {"송신시각", 10, [](const TReportRow& r) { return r.Stime; }},
    {"상태", 20, [](const TReportRow& r) { return r.Stat; }},
};

QByteArray Line(const QStringList& cells) {
    const std::string bytes = platform::text::ToCp949(cells.join(u';').toStdString());
    return QByteArray(bytes.data(), qsizetype(bytes.size())) + "\r\n";
}

QByteArray HeaderLine() {
    QStringList cells;
    for (const Column& c : kColumns)
        cells << PadText(QString::fromUtf8(c.caption).remove(u' '), c.width, true);
    return Line(cells);
}

QByteArray RowLine(const TReportRow& row) {
    QStringList cells;
    for (const Column& c : kColumns)
        cells << PadText(c.value(row), c.width, !c.right);
    return Line(cells);
}

}  // namespace

QByteArray TallyFileBytes(const std::vector<TReportRow>& rows) {
    QByteArray bytes = HeaderLine();
    for (const TReportRow& r : rows)
        bytes += RowLine(r);
    return bytes;
}

bool WriteTallyFile(const QString& path, const std::vector<TReportRow>& rows,
                    MessageService& messages) {
    messages.ShowWaitProgress(QStringLiteral("파일에 저장중..."), 0, int(rows.size()), true);
    QByteArray bytes = HeaderLine();
    for (const TReportRow& r : rows) {
        bytes += RowLine(r);
        messages.StepWaitProgress();
    }
    // Written whole and put in place at the end: a failure leaves no half file.
    QSaveFile file(path);
    const bool ok =
        file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    messages.CloseWaitMessage();
    return ok;
}

}  // namespace wardbank
