#pragma once
// The contents of the batch reports: the detail rows of a batch as printing reads them (in the
// detail window's order, restricted to the chosen rows, with the names of their codes), the
// transfer-data report (summary, and the list for the full style), the short list report and
// the batch list report.

#include <QString>
#include <optional>
#include <vector>

#include "client/reports/report_model.h"
#include "client/transfer/batch_list.h"

namespace wardbank {

class TDM1;

enum class TReportStyle { Full = 0, Summary = 1, ShortList = 2 };
enum class TRowChoice { All = 0, Transferred = 1, NotTransferred = 2 };

// A detail row with what printing and the text file compute for it.
struct TReportRow {
    QString AptName, DanJi, Dong, Ho, NabBuName, Bigo, Kita, BankCode, BankNo, IcheDate, IcheYebu,
        ResultID, NapbuNo, Rdate, Sdate, Stime;
    qint64 IcheMoney = 0;
    int State = 0;
    // From the code tables; empty when a code has no name.
    QString BankName, YebuName, ResultName;
    // The account number as the account component shows it.
    QString MBankNo;
    // "미송신" before the send, else YebuName.
    QString Stat;
};

// The rows of a batch in the given order, restricted to the chosen rows. Nothing when the
// table cannot be read.
std::optional<std::vector<TReportRow>> ReadReportRows(TDM1& data, int aptId, TDetailSort order,
                                                      TRowChoice choice);

// "아파트뱅킹 - 아파트뱅킹 이체자료": the summary of the batch, and with withList the rows.
TReport TransferDataReport(TDM1& data, const TBatchRow& batch, const std::vector<TReportRow>& rows,
                           bool withList);
// The short list (style 2).
TReport ShortListReport(const std::vector<TReportRow>& rows);
// "아파트뱅킹 목록": every batch in the table's order.
TReport BatchListReport(TDM1& data);

}  // namespace wardbank
