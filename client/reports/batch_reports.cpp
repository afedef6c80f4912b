/*
 * Turns batches into report bands laid out in millimetres from each band's top-left corner, which
 * ReportLayout stacks onto pages. ReadReportRows reads a batch's detail rows from Apt2 and
 * resolves the names of their codes; TransferDataReport and ShortListReport draw those rows, while
 * BatchListReport reads Apt1 itself. Each report starts its pages with a header band, may add a
 * page-number footer, and ends with the end mark after its last band.
 */
#include "client/reports/batch_reports.h"

#include <QSqlQuery>
#include <unordered_map>

#include "client/data/codes.h"
#include "client/data/data_module.h"
#include "client/data/store_engine.h"
#include "client/transfer/account_check.h"
#include "client/transfer/batch_detail.h"
#include "client/transfer/money.h"

namespace wardbank {

namespace {

// Alignment flags for the items' align field; kCenter combines two bits.
constexpr int kLeft = 0x0001, kRight = 0x0002, kCenter = 0x0004 | 0x0080;

QString ReportTitle() {
    return QStringLiteral("아파트뱅킹 - 아파트뱅킹 이체자료");
}

// Takes the item by value so a Text call can be wrapped inline; bold and italic are always
// overwritten, so leaving them out clears them.
TReportItem Styled(TReportItem item, TTextSize size, bool bold = false, bool italic = false) {
    item.size = size;
    item.bold = bold;
    item.italic = italic;
    return item;
}

TReportItem Framed(TReportItem item) {
    item.frame = true;
    return item;
}

// A zero-height rule across the content width; TReport::Texts skips it because its line flag is
// set.
TReportItem Line(double y) {
    TReportItem item;
    item.box = QRectF(0, y, kContentWidthMm, 0);
    item.line = true;
    return item;
}

// Falls back to the raw code when the code table has no name for it, so a flag without a name
// prints as the flag itself.
QString CodeOrName(const QString& name, const QString& code) {
    return name.isEmpty() ? code : name;
}

// "- n -" centred at the foot of the page.
TReportBand PageNumberFooter(int page, const QString& format) {
    return {8, {Text(0, 2, kContentWidthMm, 5, format.arg(page), kCenter)}};
}

// The page number is ignored: every page gets the same 22 mm band, with its rule at 18 mm.
TReportBand TransferHeader(int) {
    TReportBand band{22, {}};
    band.items.push_back(
        Styled(Text(0, 2, 120, 12, QStringLiteral("아 파 트 뱅 킹  이 체 자 료"), kLeft | 0x0080),
               TTextSize::Large, true));
    band.items.push_back(
        Styled(Text(kContentWidthMm - 70, 2, 70, 5, QStringLiteral("eCommerce"), kRight),
               TTextSize::Small, false, true));
    band.items.push_back(
        Text(kContentWidthMm - 70, 8, 70, 6, QStringLiteral("누리은행 아파트뱅킹 서비스"), kRight));
    band.items.push_back(Line(18));
    return band;
}

TReportBand Summary(TDM1& data, const TBatchRow& batch) {
    TReportBand band{74, {}};
    band.items.push_back(
        Styled(Text(0, 2, 80, 7, QStringLiteral("이용기관 정보")), TTextSize::Normal, true));
    const QString name = data.InstitutionName(batch.GiganID);
    // Without a name the institution shows only as its bracketed code.
    const QString institution = name.isEmpty() ? u'[' + batch.GiganID + u']'
                                               : u'[' + batch.GiganID + QStringLiteral("] ") + name;
    const std::pair<QString, QString> fields[] = {
        {QStringLiteral("기  관  명"), institution},
        {QStringLiteral("이 체 일 자"), batch.IcheDate},
        {QStringLiteral("송 신 일 자"), batch.SDate()},
        {QStringLiteral("비      고"), batch.Bigo},
        {QStringLiteral("상      태"), batch.Stat()},
        {QStringLiteral("수 신 일 자"), batch.Rdate},
    };
    // Six framed rows of 6 mm from y = 10: the fields end at 46, the second caption sits at 49 and
    // the column heads at 57.
    double y = 10;
    for (const auto& [caption, value] : fields) {
        band.items.push_back(Framed(Text(0, y, 32, 6, caption, kCenter)));
        band.items.push_back(Framed(Text(32, y, kContentWidthMm - 32, 6, value, kLeft | 0x0080)));
        y += 6;
    }
    y += 3;
    band.items.push_back(
        Styled(Text(0, y, 80, 7, QStringLiteral("상태 정보")), TTextSize::Normal, true));
    y += 8;
    const TBatchTotals& t = batch.Results;
    // One result line: caption 26 mm, count 22 mm and amount 36 mm, so a block is 84 mm wide and
    // the second block at x = 90 leaves a 6 mm gap.
    auto cells = [&](double x, const QString& caption, qint64 count, qint64 amount, double row) {
        band.items.push_back(Framed(Text(x, row, 26, 6, caption, kCenter)));
        band.items.push_back(Framed(Text(x + 26, row, 22, 6, GroupedNumber(count), kRight)));
        band.items.push_back(Framed(Text(x + 48, row, 36, 6, GroupedNumber(amount), kRight)));
    };
    // Both blocks get count and amount heads; the right block fills only the lower row, leaving
    // its upper row empty.
    for (double x : {0.0, 90.0}) {
        band.items.push_back(Framed(Text(x + 26, y, 22, 6, QStringLiteral("건  수"), kCenter)));
        band.items.push_back(
            Framed(Text(x + 48, y, 36, 6, QStringLiteral("금        액"), kCenter)));
    }
    cells(0, QStringLiteral("전     체"), t.TotNo, t.TotMon, y + 6);
    cells(0, QStringLiteral("정상이체"), t.JunNo, t.JunMon, y + 12);
    cells(90, QStringLiteral("이체불능"), E1ErrNo(t), E1ErrMon(t), y + 12);
    return band;
}

// Two caption lines: four 25 mm columns on top, then four columns of 100, 30, 20 and 36 mm below;
// ListRow places its cells under these.
TReportBand ListHeader() {
    TReportBand band{14, {}};
    const QString top[] = {QStringLiteral("아파트명"), QStringLiteral("단지"), QStringLiteral("동"),
                           QStringLiteral("호")};
    for (int i = 0; i < 4; ++i)
        band.items.push_back(
            Styled(Text(i * 25, 1, 25, 5, top[i], kCenter), TTextSize::Normal, true));
    const std::pair<QString, double> bottom[] = {{QStringLiteral("입 주 자"), 100},
                                                 {QStringLiteral("이 체 금 액"), 30},
                                                 {QStringLiteral("이체 여부"), 20},
                                                 {QStringLiteral("수 납 처 리 결 과"), 36}};
    double x = 0;
    for (const auto& [caption, width] : bottom) {
        band.items.push_back(
            Styled(Text(x, 7, width, 5, caption, kCenter), TTextSize::Normal, true));
        x += width;
    }
    band.items.push_back(Line(13));
    return band;
}

// Each detail takes 12 mm in two lines matching ListHeader; the amount is 28 mm wide and
// right-aligned, so it ends 2 mm before the flag column at 130.
TReportBand ListRow(const TReportRow& r) {
    TReportBand band{12, {}};
    const QString top[] = {r.AptName, r.DanJi, r.Dong, r.Ho};
    for (int i = 0; i < 4; ++i)
        band.items.push_back(Text(i * 25, 0.5, 25, 5, top[i], kCenter));
    band.items.push_back(Text(0, 6, 100, 5, r.NabBuName, kCenter));
    band.items.push_back(Text(100, 6, 28, 5, GroupedNumber(r.IcheMoney), kRight));
    band.items.push_back(Text(130, 6, 20, 5, CodeOrName(r.YebuName, r.IcheYebu), kCenter));
    band.items.push_back(Text(150, 6, 36, 5, CodeOrName(r.ResultName, r.ResultID), kCenter));
    band.items.push_back(Line(11.5));
    return band;
}

// Every report adds this after its last band, so it lands on the last page, or on a new page when
// that one is full.
TReportBand EndMark() {
    return {8, {Text(0, 1, kContentWidthMm, 5, QStringLiteral("[끝]"), kRight)}};
}

}  // namespace

std::optional<std::vector<TReportRow>> ReadReportRows(TDM1& data, int aptId, TDetailSort order,
                                                      TRowChoice choice) {
    // The bound AptID is the only parameter; Transferred keeps rows flagged 'Y', and
    // NotTransferred needs the IS NULL test because IcheYebu <> 'Y' is not true for a NULL flag.
    QString where = QStringLiteral("AptID = ?");
    if (choice == TRowChoice::Transferred) where += QStringLiteral(" AND IcheYebu = 'Y'");
    // A row without a flag is not transferred either.
    if (choice == TRowChoice::NotTransferred)
        where += QStringLiteral(" AND (IcheYebu IS NULL OR IcheYebu <> 'Y')");
    QSqlQuery q(data.Database());
    ReadForwardOnly(q);
    q.prepare(QStringLiteral("SELECT AptName, DanJi, Dong, Ho, NabBuName, Bigo, Kita, BankCode, "
                             "BankNo, IcheDate, IcheYebu, ResultID, NapbuNo, Rdate, Sdate, Stime, "
                             "IcheMoney, State FROM Apt2 WHERE ") +
              where + QStringLiteral(" ORDER BY ") + DetailOrderBy(order));
    q.addBindValue(aptId);
    // A failed query gives nullopt, while a batch with no matching rows gives an empty vector;
    // PrintBatch reports the first as a failure and the second as nothing to print.
    if (!q.exec()) return std::nullopt;
    std::vector<TReportRow> rows;
    // A batch uses few distinct codes: each name is looked up once.
    std::unordered_map<QString, QString> banks, flags, results;
    // Returns a reference into the map, which stays valid when later insertions rehash; each code,
    // the empty one included, is looked up once per call.
    auto cached = [](std::unordered_map<QString, QString>& names, const QString& code,
                     auto lookup) -> const QString& {
        auto it = names.find(code);
        if (it == names.end()) it = names.emplace(code, lookup(code)).first;
        return it->second;
    };
    while (q.next()) {
        TReportRow r;
        // The sixteen text fields follow the SELECT's first sixteen columns in order, and
        // IcheMoney and State are columns 16 and 17, so changing the column list means changing
        // these indices too.
        QString* texts[] = {&r.AptName,   &r.DanJi,    &r.Dong,     &r.Ho,
                            &r.NabBuName, &r.Bigo,     &r.Kita,     &r.BankCode,
                            &r.BankNo,    &r.IcheDate, &r.IcheYebu, &r.ResultID,
                            &r.NapbuNo,   &r.Rdate,    &r.Sdate,    &r.Stime};
        for (int i = 0; i < 16; ++i)
            *texts[i] = q.value(i).toString();
        r.IcheMoney = q.value(16).toLongLong();
        r.State = q.value(17).toInt();
        r.BankName = cached(banks, r.BankCode, [&](const QString& c) { return data.BankName(c); });
        r.YebuName = cached(flags, r.IcheYebu, [&](const QString& c) { return data.FlagName(c); });
        r.ResultName =
            cached(results, r.ResultID, [&](const QString& c) { return data.ResultCodeName(c); });
        // No account number gives an empty display form without calling AccountDisplayForm.
        r.MBankNo = r.BankNo.isEmpty() ? QString() : AccountDisplayForm(r.BankCode, r.BankNo);
        // Stat takes YebuName as it is, so a sent row whose flag has no name gets an empty Stat,
        // unlike the printed flag column, which falls back to the code.
        r.Stat = r.State < kStateSent ? QStringLiteral("미송신") : r.YebuName;
        rows.push_back(std::move(r));
    }
    return rows;
}

TReport TransferDataReport(TDM1& data, const TBatchRow& batch, const std::vector<TReportRow>& rows,
                           bool withList) {
    // Header on every page and a "- n -" footer; the list header is added once as an ordinary
    // band, so later pages of the list carry no captions.
    ReportLayout layout(ReportTitle(), TransferHeader,
                        [](int page) { return PageNumberFooter(page, QStringLiteral("- %1 -")); });
    layout.Add(Summary(data, batch));
    // withList is true only for the full style; the summary style stops after the summary band.
    if (withList) {
        layout.Add(ListHeader());
        for (const TReportRow& r : rows)
            layout.Add(ListRow(r));
    }
    layout.Add(EndMark());
    return layout.Finish();
}

TReport ShortListReport(const std::vector<TReportRow>& rows) {
    // Seven column widths in millimetres, shared by the header captions and each 6 mm row; the
    // header lambda copies the array.
    const double widths[] = {34, 20, 20, 20, 30, 28, 34};
    // The captions and the page number are in the header, so they repeat on every page; this
    // report has no footer.
    auto header = [widths](int page) {
        TReportBand band{22, {}};
        band.items.push_back(Styled(Text(0, 2, 40, 8, QStringLiteral("eCommerce"), kLeft | 0x0080),
                                    TTextSize::Small, false, true));
        band.items.push_back(Styled(
            Text(40, 1, kContentWidthMm - 80, 10, QStringLiteral("아파트뱅킹 이체 자료"), kCenter),
            TTextSize::Large, true));
        band.items.push_back(Text(kContentWidthMm - 40, 2, 40, 8,
                                  QStringLiteral("- %1 -").arg(page), kRight | 0x0080));
        const QString captions[] = {QStringLiteral("아파트명"), QStringLiteral("단지"),
                                    QStringLiteral("동"),       QStringLiteral("호"),
                                    QStringLiteral("입 주 자"), QStringLiteral("이 체 금 액"),
                                    QStringLiteral("이체여부")};
        double x = 0;
        for (int i = 0; i < 7; ++i) {
            band.items.push_back(
                Styled(Text(x, 14, widths[i], 6, captions[i], kCenter), TTextSize::Normal, true));
            x += widths[i];
        }
        band.items.push_back(Line(21));
        return band;
    };
    ReportLayout layout(ReportTitle(), header);
    for (const TReportRow& r : rows) {
        TReportBand band{6, {}};
        const std::pair<QString, int> cells[] = {{r.AptName, kCenter},
                                                 {r.DanJi, kCenter},
                                                 {r.Dong, kCenter},
                                                 {r.Ho, kCenter},
                                                 {r.NabBuName, kCenter},
                                                 {GroupedNumber(r.IcheMoney), kRight},
                                                 {CodeOrName(r.YebuName, r.IcheYebu), kCenter}};
        double x = 0;
        for (int i = 0; i < 7; ++i) {
            band.items.push_back(Text(x, 0.5, widths[i], 5, cells[i].first, cells[i].second));
            x += widths[i];
        }
        layout.Add(band);
    }
    layout.Add(EndMark());
    return layout.Finish();
}

TReport BatchListReport(TDM1& data) {
    // Six column widths; each data cell is inset 1 mm on both sides.
    const double widths[] = {28, 22, 36, 26, 22, 52};
    ReportLayout layout(
        QStringLiteral("아파트뱅킹 목록"),
        [widths](int) {
            TReportBand band{26, {}};
            band.items.push_back(
                Styled(Text(0, 2, 100, 12, QStringLiteral("아파트뱅킹 목록"), kLeft | 0x0080),
                       TTextSize::Large, true));
            band.items.push_back(
                Styled(Text(kContentWidthMm - 70, 2, 70, 5, QStringLiteral("eCommerce"), kRight),
                       TTextSize::Small, false, true));
            band.items.push_back(Text(kContentWidthMm - 70, 8, 70, 6,
                                      QStringLiteral("누리은행 아파트뱅킹 서비스"), kRight));
            const QString captions[] = {
                QStringLiteral("기관코드"),    QStringLiteral("의뢰건수"),
                QStringLiteral("의 뢰 금 액"), QStringLiteral("이체일자"),
                QStringLiteral("상  태"),      QStringLiteral("비        고")};
            double x = 0;
            for (int i = 0; i < 6; ++i) {
                band.items.push_back(Framed(Text(x, 18, widths[i], 7, captions[i], kCenter)));
                x += widths[i];
            }
            return band;
        },
        [](int page) { return PageNumberFooter(page, QStringLiteral("-%1-")); });
    QSqlQuery q(data.Database());
    ReadForwardOnly(q);
    // When exec fails, next finds no rows and the report holds only the header and the end mark.
    q.exec(QStringLiteral(
        "SELECT GiganID, TotNo, TotMoney, IcheDate, State, Bigo FROM Apt1 ORDER BY AptID"));
    while (q.next()) {
        TReportBand band{6, {}};
        const int state = q.value(4).toInt();
        // States outside 0 to 3 print as an empty cell, and StateText is only called within that
        // range.
        const std::pair<QString, int> cells[] = {
            {q.value(0).toString(), kCenter},
            {GroupedNumber(q.value(1).toLongLong()), kRight},
            {GroupedNumber(q.value(2).toLongLong()), kRight},
            {q.value(3).toString(), kCenter},
            {state >= 0 && state <= 3 ? StateText(state) : QString(), kCenter},
            {q.value(5).toString(), kLeft | 0x0080}};
        double x = 0;
        for (int i = 0; i < 6; ++i) {
            band.items.push_back(
                Text(x + 1, 0.5, widths[i] - 2, 5, cells[i].first, cells[i].second));
            x += widths[i];
        }
        layout.Add(band);
    }
    layout.Add(EndMark());
    return layout.Finish();
}

}  // namespace wardbank
