/*
 * Holds one result list without any window. Load reads the list file for the kind from the result
 * folder into rows and per-status totals, and reports a missing or unreadable file through the
 * view. For delivery lists it also takes the date line from the write time of the RPTEDI file. The
 * fetch buttons run the runner with the operation that matches the kind, then call Load again, so
 * rows and totals reflect the list after the transfer window has closed.
 */
#include "keelbox/results/result_list_dlg.h"

#include "keelbox/frame/message_router.h"
#include "platform/fs/fs.h"

namespace keelbox {

CResultListDlg::CResultListDlg(View& view, std::filesystem::path resultDir, ResultListKind kind,
                               bool fetchButtons, FetchRunner runner)
    : view_(view),
      resultDir_(std::move(resultDir)),
      kind_(kind),
      fetchButtons_(fetchButtons),
      runner_(std::move(runner)) {}

std::vector<ResultColumn> CResultListDlg::Columns() const {
    // Only the partner column depends on the kind: delivery lists title it with the recipient,
    // every other kind with the sender.
    const char* partner = kind_ == ResultListKind::Delivery ? "수신자ID" : "송신자ID";
    return {{"상 태", 65},
            {"정보명", 55},
            {"형 태", 55},
            {partner, 70},
            {"송신시각", 110},
            {"수신시각", 110},
            {"횟수", 40, ColumnAlign::Right},
            {"화일크기", 80, ColumnAlign::Right},
            {"오류내역", 100}};
}

void CResultListDlg::Load() {
    // All three results are cleared first, so a missing or unreadable file leaves an empty list
    // and no date line rather than the previous contents.
    rows_.clear();
    totals_ = {};
    dateLine_.clear();
    std::filesystem::path file = ResultListFile(resultDir_, kind_);
    // Each row's status is counted into the totals in the same callback that appends it, so the
    // totals match the stored rows.
    ListRead read = ReadResultList(file, [&](const ResultRow& row) {
        totals_.Count(row.status);
        rows_.push_back(row);
    });
    if (read == ListRead::Missing) {
        std::u8string path = file.u8string();
        view_.ShowMessageBox(
            Format("해당자료가없습니다.(open:%s)", std::string(path.begin(), path.end()).c_str()),
            MessageIcon::Information);
        return;
    }
    if (read == ListRead::ReadError) {
        view_.ShowMessageBox(std::string(kReadError), MessageIcon::Stop);
        return;
    }
    // The date line is set only for delivery lists; if no RPTEDI file is found or it has no write
    // time, the line stays empty.
    if (kind_ == ResultListKind::Delivery) {
        if (auto list = platform::fs::FindFileNoCase(resultDir_, "RPTEDI"))
            if (auto written = LastWriteTime(*list)) dateLine_ = DateLineText(*written);
    }
}

void CResultListDlg::FetchSelected() {
    Fetch(kind_ == ResultListKind::Delivery ? ListFetch::ResultSelect : ListFetch::ReceiptSelect);
}

void CResultListDlg::FetchAll() {
    Fetch(kind_ == ResultListKind::Delivery ? ListFetch::ResultAll : ListFetch::ReceiptAll);
}

void CResultListDlg::Fetch(ListFetch fetch) {
    // Without fetch buttons this does nothing, not even a reload; with an empty runner it only
    // reloads.
    if (!fetchButtons_) return;
    if (runner_) runner_(fetch);
    Load();
}

}  // namespace keelbox
