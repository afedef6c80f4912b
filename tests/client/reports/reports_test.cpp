// The batch reports, the text file of the rows and the print flow, over the transfer
// fixture's database and an output that keeps what it was given.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <optional>
#include <utility>

#include "client/main/pictures.h"
#include "client/reports/batch_print.h"
#include "client/reports/print_options_window.h"
#include "client/reports/report_output.h"
#include "client/reports/report_renderer.h"
#include "client/reports/tally_export.h"
#include "client/transfer/batch_window.h"
#include "platform/text/cp949.h"
#include "tests/client/transfer/transfer_fixture.h"

namespace wardbank {
namespace {

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct KeptOutput : ReportOutput {
    bool printer = true;
    std::vector<TReport> previewed, printed;
    bool HasPrinter() const override { return printer; }
    void Preview(const TReport& r) override { previewed.push_back(r); }
    bool Print(const TReport& r) override {
        printed.push_back(r);
        return true;
    }
    bool SavePdf(const TReport&, const QString&) override { return false; }
};

class ReportsTest : public wbtest::TransferFixture {
protected:
    TBatchRow Batch(int aptId) {
        BatchList list(Context());
        list.Open();
        for (const TBatchRow& r : list.Rows())
            if (r.AptID == aptId) return r;
        return {};
    }
    TPrintOutcome PrintBatch(int aptId, TPrintOptions options) {
        return BatchPrint(Context(), output_).PrintBatch(Batch(aptId), TDetailSort::None, options);
    }
    static TPrintOptions Options(TPrintTarget target, TReportStyle style,
                                 TRowChoice rows = TRowChoice::All) {
        TPrintOptions o;
        o.target = target;
        o.style = style;
        o.rows = rows;
        return o;
    }
    KeptOutput output_;
};

TEST_F(ReportsTest, TheTextFileHasFixedColumnsInTheCodePage) {
    const int id = AddBatch(3, "2026-12-13", {{"35", 1234567}, {"11", 5000}});
    Exec(QStringLiteral("UPDATE Apt2 SET Bigo = 'ABCDEFGHIJKLMNOPQRSTUVWXY', IcheYebu = 'Y', "
                        "ResultID = '0000' WHERE AptID = %1 AND DataNo = 1")
             .arg(id));
    Exec(
        QStringLiteral("UPDATE Apt2 SET Bigo = '김철수김철수김철수김철수', State = 1 WHERE "
                       "DataNo = 2"));
    const auto rows = ReadReportRows(dm_, id, TDetailSort::None, TRowChoice::All);
    ASSERT_TRUE(rows && rows->size() == 2u);
    const QByteArray bytes = TallyFileBytes(*rows);
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 4);  // header, two rows, nothing after the last CR LF
    EXPECT_TRUE(lines[0].startsWith(QByteArray::fromStdString(platform::text::ToCp949("동")) +
                                    "        ;" +
                                    QByteArray::fromStdString(platform::text::ToCp949("호"))));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(lines[i].endsWith('\r'));
        // 18 columns of 259 bytes and 17 separators, whatever the texts.
        EXPECT_EQ(lines[i].size(), 259 + 17 + 1) << i;
        EXPECT_EQ(lines[i].count(';'), 17);
    }
    const QList<QByteArray> first = lines[1].chopped(1).split(';');
    EXPECT_EQ(first[2], "ABCDEFGHIJKLMNOPQRST");  // 25 characters cut to 20
    EXPECT_EQ(first[8], "      1234567");         // no separators, right-aligned in 13
    EXPECT_EQ(first[17].trimmed(), QByteArray::fromStdString(platform::text::ToCp949(
                                       Context().data.FlagName("Y").toStdString())));
    // A two-byte name is cut between characters, never inside one.
    const QList<QByteArray> second = lines[2].chopped(1).split(';');
    EXPECT_EQ(platform::text::FromCp949(second[2].toStdString()), "김철수김철수김철수김");
    EXPECT_EQ(second[17].trimmed(), QByteArray::fromStdString(platform::text::ToCp949("미송신")));
}

TEST_F(ReportsTest, NothingToPrintAndOverwriting) {
    const int id = AddBatch(3, "2026-12-13", {{"35", 1000}});  // no row transferred
    TPrintOptions file = Options(TPrintTarget::File, TReportStyle::Full, TRowChoice::Transferred);
    file.fileName = folder_ + "Tallyout.txt";
    EXPECT_EQ(PrintBatch(id, file), TPrintOutcome::NothingToPrint);
    EXPECT_EQ(messages_.Texts().back(), QStringLiteral("출력할 내용이 없습니다."));
    EXPECT_FALSE(QFile::exists(file.fileName));
    EXPECT_EQ(PrintBatch(id, Options(TPrintTarget::Printer, TReportStyle::ShortList,
                                     TRowChoice::Transferred)),
              TPrintOutcome::NothingToPrint);

    file.rows = TRowChoice::All;
    EXPECT_EQ(PrintBatch(id, file), TPrintOutcome::Saved);
    EXPECT_EQ(messages_.Texts().back(),
              QStringLiteral("파일 \"%1\"에 저장했습니다.").arg(file.fileName));
    const QByteArray saved = ReadFile(file.fileName);
    messages_.answers = {Answer::No};
    const TPrintOutcome kept = PrintBatch(id, file);
    EXPECT_EQ(kept, TPrintOutcome::NotOverwritten);
    EXPECT_EQ(
        messages_.Texts().back(),
        QStringLiteral("파일 \"%1\"가 이미 존재합니다.\r\r덮어 쓰시겠습니까 ?").arg(file.fileName));
    file.fileName = folder_ + "no/such/folder/Tallyout.txt";
    EXPECT_EQ(PrintBatch(id, file), TPrintOutcome::Failed);
    EXPECT_EQ(messages_.Texts().back(), QStringLiteral("파일 저장에 실패했습니다."));
    EXPECT_FALSE(saved.isEmpty());
}

TEST_F(ReportsTest, TheStylesOfTheTransferReport) {
    const int empty = AddBatch(1, "2026-12-13");
    EXPECT_EQ(PrintBatch(empty, Options(TPrintTarget::Printer, TReportStyle::Summary)),
              TPrintOutcome::Printed);
    ASSERT_EQ(output_.printed.size(), 1u);
    const QStringList summary = output_.printed.back().Texts();
    EXPECT_TRUE(summary.contains("이용기관 정보"));
    EXPECT_TRUE(summary.contains("[APT0001] 푸른마을관리사무소"));
    EXPECT_FALSE(summary.contains("입 주 자"));  // no list in the summary style
    EXPECT_EQ(summary.back(), "[끝]");

    // The full style lists every row over as many pages as it takes, each with its header
    // and page number.
    std::vector<std::pair<QString, qint64>> rows(60, {"35", 1000});
    const int full = AddBatch(3, "2026-12-13", rows);
    Exec("UPDATE Apt2 SET IcheYebu = 'Y', ResultID = '9999' WHERE AptID = " +
         QString::number(full));
    TPrintOptions preview = Options(TPrintTarget::Printer, TReportStyle::Full);
    preview.preview = true;
    EXPECT_EQ(PrintBatch(full, preview), TPrintOutcome::Previewed);
    const TReport& report = output_.previewed.back();
    EXPECT_EQ(report.title, "아파트뱅킹 - 아파트뱅킹 이체자료");
    ASSERT_GE(report.pages.size(), 3u);
    for (std::size_t p = 0; p < report.pages.size(); ++p) {
        TReport one;
        one.pages = {report.pages[p]};
        EXPECT_TRUE(one.Texts().contains("아 파 트 뱅 킹  이 체 자 료")) << p;
        EXPECT_TRUE(one.Texts().contains(QStringLiteral("- %1 -").arg(p + 1))) << p;
        for (const TReportItem& item : report.pages[p].items)
            EXPECT_LE(item.box.bottom(), kPageHeightMm - kMarginMm + 1e-6) << p;
    }
    const QStringList texts = report.Texts();
    EXPECT_EQ(texts.count("1,000"), 60);
    EXPECT_EQ(texts.count("9999"), 60);  // a result code without a name is printed as is
    EXPECT_EQ(texts.back(), "[끝]");

    // Without a printer the report is shown on screen.
    output_.printer = false;
    EXPECT_EQ(PrintBatch(full, Options(TPrintTarget::Printer, TReportStyle::ShortList)),
              TPrintOutcome::Previewed);
    EXPECT_TRUE(output_.previewed.back().Texts().contains("아파트뱅킹 이체 자료"));
}

TEST_F(ReportsTest, TheBatchListReport) {
    AddBatch(1, "2026-12-13", {{"35", 1000}, {"11", 2500}});
    AddBatch(-1, "2026-12-14");
    EXPECT_EQ(BatchPrint(Context(), output_).PrintList(), TPrintOutcome::Printed);
    const QStringList texts = output_.printed.back().Texts();
    EXPECT_EQ(output_.printed.back().title, "아파트뱅킹 목록");
    for (const char* t : {"기관코드", "의뢰건수", "APT0001", "3,500", "송신대기", "-1-", "[끝]"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t;
    EXPECT_FALSE(texts.contains(StateText(-1)));  // -1 has no state text in the list
}

TEST(PrintOptions, WhatTheOptionsWindowEnables) {
    struct Case {
        TPrintTarget target;
        bool preview, hasPrinter;
        TPrintOptionEnables expected;
    };
    const Case cases[] = {
        {TPrintTarget::Printer, false, true, {true, false, true, true}},
        {TPrintTarget::File, false, true, {true, true, false, false}},
        {TPrintTarget::Pdf, false, true, {true, true, true, false}},
        // No printer: the file is the target, and the preview still shows the report.
        {TPrintTarget::File, false, false, {false, true, false, true}},
        {TPrintTarget::File, true, false, {false, false, true, true}},
    };
    for (const Case& c : cases) {
        const TPrintOptionEnables e = PrintOptionEnables(c.target, c.preview, c.hasPrinter);
        EXPECT_EQ(e.printer, c.expected.printer);
        EXPECT_EQ(e.fileName, c.expected.fileName);
        EXPECT_EQ(e.style, c.expected.style);
        EXPECT_EQ(e.preview, c.expected.preview);
    }
}

TEST_F(ReportsTest, TheOptionsWindowAndAPdfFile) {
    TfmPrintOptions window(folder_, false, nullptr);
    EXPECT_EQ(window.windowTitle(), "프린터 출력 설정");
    EXPECT_FALSE(window.PrinterChoice()->isEnabled());
    EXPECT_TRUE(window.FileChoice()->isChecked());
    EXPECT_EQ(window.FileName()->text(), folder_ + "Tallyout.txt");
    window.PdfChoice()->click();
    EXPECT_EQ(window.FileName()->text(), folder_ + "Tallyout.pdf");
    window.chooseFile = [this](const QString&) { return folder_ + "report.pdf"; };
    window.BrowseButton()->click();
    window.BtnOkClick();
    EXPECT_EQ(SharedPrintOptions().target, TPrintTarget::Pdf);
    EXPECT_EQ(SharedPrintOptions().fileName, folder_ + "report.pdf");

    const int id = AddBatch(1, "2026-12-13", {{"35", 1000}});
    QtReportOutput real(nullptr);
    EXPECT_EQ(
        BatchPrint(Context(), real).PrintBatch(Batch(id), TDetailSort::None, SharedPrintOptions()),
        TPrintOutcome::Saved);
    const QByteArray pdf = ReadFile(folder_ + "report.pdf");
    EXPECT_TRUE(pdf.startsWith("%PDF")) << pdf.left(10).toStdString();
    EXPECT_GT(pdf.size(), 1000);
}

// The batch window's two print commands reach the options window and the list.
TEST_F(ReportsTest, TheBatchWindowPrintsThroughTheOptionsWindow) {
    AddBatch(1, "2026-12-13", {{"35", 1000}});
    TfmApt1 window(Context(), FixedAmountLimit(5000000));
    auto output = std::make_unique<KeptOutput>();
    KeptOutput* kept = output.get();
    window.SetReportOutput(std::move(output));
    window.show();
    // The options window comes up modal; a user picks the summary style and confirms.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* options = qobject_cast<TfmPrintOptions*>(w)) {
                options->Styles()->setCurrentIndex(int(TReportStyle::Summary));
                options->BtnOkClick();
            }
    });
    window.BtnPrintClick();
    ASSERT_EQ(kept->printed.size(), 1u);
    EXPECT_FALSE(kept->printed.back().Texts().contains("입 주 자"));
    window.ListPrintClick();
    ASSERT_EQ(kept->printed.size(), 2u);
    EXPECT_EQ(kept->printed.back().title, "아파트뱅킹 목록");
    window.close();
}

// The text of a PDF file as pdftotext reads it back line by line, without any white space.
// Text copied out of the file holds no control characters where the page shows blanks.
QString PdfText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_FALSE(text.contains(QRegularExpression("[\\x{0}-\\x{8}\\x{e}-\\x{1f}]")))
        << path.toStdString();
    return QString(text).remove(QRegularExpression("\\s"));
}

// Whether the parts appear in this order (white space ignored).
::testing::AssertionResult InOrder(const QString& text, const QStringList& parts) {
    qsizetype at = 0;
    for (const QString& part : parts) {
        const QString bare = QString(part).remove(QRegularExpression("\\s"));
        const qsizetype found = text.indexOf(bare, at);
        if (found < 0)
            return ::testing::AssertionFailure()
                   << "missing after " << at << ": " << part.toStdString() << "\n"
                   << text.toStdString();
        at = found + bare.size();
    }
    return ::testing::AssertionSuccess();
}

// Every style written as PDF carries its captions, values, page footers and end mark in order.
TEST_F(ReportsTest, EachStyleAsAPdfReadsBackInOrder) {
    std::vector<std::pair<QString, qint64>> rows(40, {"35", 12345});
    const int id = AddBatch(3, "2026-12-13", rows);
    Exec("UPDATE Apt2 SET IcheYebu = 'Y', AptName = '푸른마을', DanJi = '1단지' WHERE AptID = " +
         QString::number(id));
    Exec(
        "UPDATE Apt1 SET E1TotNo = 40, E1TotMon = 493800, E1JunNo = 40, E1JunMon = 493800 "
        "WHERE AptID = " +
        QString::number(id));
    QtReportOutput pdf(nullptr);
    struct Case {
        TReportStyle style;
        QStringList order;
    };
    const Case cases[] = {
        {TReportStyle::Full,
         {"아 파 트 뱅 킹  이 체 자 료", "이용기관 정보", "[APT0001] 푸른마을관리사무소",
          "2026-12-13", "상태 정보", "전     체", "40", "493,800", "아파트명", "입 주 자",
          "푸른마을", "1단지", "101", "12,345", "- 1 -", "아 파 트 뱅 킹  이 체 자 료", "- 2 -",
          "[끝]"}},
        {TReportStyle::Summary, {"이용기관 정보", "상태 정보", "이체불능", "[끝]", "- 1 -"}},
        {TReportStyle::ShortList,
         {"eCommerce", "아파트뱅킹 이체 자료", "- 1 -", "아파트명", "이체여부", "푸른마을",
          "12,345", "[끝]"}},
    };
    for (const Case& c : cases) {
        TPrintOptions o = Options(TPrintTarget::Pdf, c.style);
        o.fileName = folder_ + QStringLiteral("style%1.pdf").arg(int(c.style));
        ASSERT_EQ(BatchPrint(Context(), pdf).PrintBatch(Batch(id), TDetailSort::None, o),
                  TPrintOutcome::Saved);
        EXPECT_TRUE(InOrder(PdfText(o.fileName), c.order)) << int(c.style);
    }
    ASSERT_TRUE(pdf.SavePdf(BatchListReport(dm_), folder_ + "list.pdf"));
    EXPECT_TRUE(InOrder(PdfText(folder_ + "list.pdf"),
                        {"아파트뱅킹 목록", "기관코드", "비        고", "APT0001", "40", "493,800",
                         "2026-12-13", "수신완료", "[끝]"}));
}

// A text wider than its box is drawn whole in a smaller font, down to three quarters of its
// size; beyond that it is cut with "…", an amount (right-aligned) on the left so that its last
// digits stay, a name on the right.
TEST(ReportText, FitsItsBoxWholeOrCutOnTheSideAwayFromItsAlignment) {
    wbtest::EnsureApplication();
    QFont font = KoreanFont();
    font.setPointSizeF(9.5);
    const QString amount = QStringLiteral("12,345,678,900");
    const QString name = QStringLiteral("푸른마을아파트입주자대표회의관리사무소");
    struct Case {
        const char* what;
        QString text;
        double share;  // the box's width as a share of the text's width in the font
        int align;
        QString shown;  // "" when only its start ("…" + ...) or end is known
        double fontScale;
    };
    const Case cases[] = {
        {"fits", amount, 1.2, Qt::AlignRight, amount, 1.0},
        {"a little too wide", amount, 0.9, Qt::AlignRight, amount, 0.9},
        {"far too wide, right-aligned", amount, 0.5, Qt::AlignRight, {}, 0.75},
        {"far too wide, left-aligned", name, 0.5, Qt::AlignLeft, {}, 0.75},
        {"far too wide, centred", name, 0.5, Qt::AlignHCenter, {}, 0.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double width = QFontMetricsF(font).horizontalAdvance(c.text) * c.share;
        const TFittedText fitted = FitTextToWidth(font, c.text, width, c.align);
        EXPECT_LE(QFontMetricsF(fitted.font).horizontalAdvance(fitted.text), width);
        EXPECT_LE(fitted.font.pointSizeF(), font.pointSizeF() * c.fontScale + 1e-9);
        EXPECT_GE(fitted.font.pointSizeF(), font.pointSizeF() * 0.75 - 1e-9);
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(fitted.text.toStdString(), c.shown.toStdString());
        } else if (c.align & Qt::AlignRight) {
            EXPECT_TRUE(fitted.text.startsWith(QStringLiteral("…"))) << fitted.text.toStdString();
            EXPECT_TRUE(c.text.endsWith(fitted.text.mid(1))) << fitted.text.toStdString();
        } else {
            EXPECT_TRUE(fitted.text.endsWith(QStringLiteral("…"))) << fitted.text.toStdString();
            EXPECT_TRUE(c.text.startsWith(fitted.text.chopped(1))) << fitted.text.toStdString();
        }
    }
}

// Where a word of the first page of a PDF stands, in millimetres from the page's left edge.
std::optional<std::pair<double, double>> WordSpan(const QString& path, const QString& word) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-l"),
                                          QStringLiteral("1"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QRegularExpression pattern(
        QStringLiteral("xMin=\"([0-9.]+)\"[^>]*xMax=\"([0-9.]+)\"[^>]*>%1</word>")
            .arg(QRegularExpression::escape(word)));
    const QRegularExpressionMatch m = pattern.match(QString::fromUtf8(p.readAllStandardOutput()));
    if (!m.hasMatch()) return std::nullopt;
    constexpr double kMmPerPoint = 25.4 / 72;
    return std::pair{m.captured(1).toDouble() * kMmPerPoint,
                     m.captured(2).toDouble() * kMmPerPoint};
}

// An amount wider than its column on paper is printed whole inside the column, in a smaller
// font: the column once clipped its first digits.
TEST_F(ReportsTest, ALargeAmountPrintsWholeInsideItsColumn) {
    const int id = AddBatch(3, "2026-12-13", {{"35", 12345}});
    Exec(QStringLiteral("UPDATE Apt1 SET TotMoney = 9000000000000000 WHERE AptID = %1").arg(id));
    QtReportOutput pdf(nullptr);
    ASSERT_TRUE(pdf.SavePdf(BatchListReport(dm_), folder_ + "list.pdf"));
    const auto span = WordSpan(folder_ + "list.pdf", QStringLiteral("9,000,000,000,000,000"));
    ASSERT_TRUE(span);
    // "의 뢰 금 액" is the third column (after 28 and 22 mm), 36 mm wide, right of the margin.
    const double left = kMarginMm + 28 + 22, right = left + 36;
    EXPECT_GE(span->first, left);
    EXPECT_LE(span->second, right);
}

}  // namespace
}  // namespace wardbank
