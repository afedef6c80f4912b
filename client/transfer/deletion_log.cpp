#include "client/transfer/deletion_log.h"

#include <QVariant>
#include <array>

namespace wardbank {

QString DeletionLogLine(const QString& caption, const QSqlRecord& header) {
    // Header tables of several layouts share this routine; each contributes what it has.
    static constexpr std::array kFields = {
        "GiganID",   "Gigan_ID",   "Gygan_ID", "GiganCode",    "IcheDate",
        "SendDate",  "STime",      "RDate",    "Trade_Dt",     "Trans_Dt",
        "Trans_Ti",  "TotNo",      "TotMoney", "Tot_Ok_In_No", "Tot_Ok_In_Pay",
        "Pay_Ip_No", "Pay_Ip_Mon", "DataNo",   "State"};
    QString line = caption + QStringLiteral(" 자료삭제");
    for (const char* name : kFields) {
        const QString field = QString::fromLatin1(name);
        const int at = header.indexOf(field);  // case-insensitive
        if (at < 0) continue;
        // An empty field is written empty; a server gives it as a typed null, which would
        // read as 0.
        const QString value = header.isNull(at) ? QString() : header.value(at).toString();
        line += QStringLiteral(", ") + field + u' ' + value;
    }
    return line;
}

}  // namespace wardbank
