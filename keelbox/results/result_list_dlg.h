#pragma once
// CResultListDlg without its window: the rows, totals and date line of one result list, and
// the two fetch buttons that run the transfer window and reload. The Qt window
// (ResultListDialog) only shows what this holds.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "keelbox/frame/view.h"
#include "keelbox/results/result_list.h"

namespace keelbox {

// The transfer-window runs the fetch buttons start; the values are the operation kinds' codes.
enum class ListFetch { ResultSelect = 24, ResultAll = 25, ReceiptSelect = 26, ReceiptAll = 27 };

// Opens the transfer window for a fetch and returns when it has closed.
using FetchRunner = std::function<void(ListFetch)>;

enum class ColumnAlign { Centre, Right };

struct ResultColumn {
    std::string title;
    int width = 0;  // pixels
    ColumnAlign align = ColumnAlign::Centre;
};

class CResultListDlg {
public:
    static constexpr std::string_view kTitle = "EDI 배달확인 ";
    static constexpr std::string_view kReadError = "_lread(fd,..) error";

    CResultListDlg(View& view, std::filesystem::path resultDir, ResultListKind kind,
                   bool fetchButtons, FetchRunner runner = {});

    ResultListKind Kind() const { return kind_; }
    bool HasFetchButtons() const { return fetchButtons_; }
    std::vector<ResultColumn> Columns() const;

    // Loads the list file anew (when the window opens and after every fetch).
    void Load();

    // "선택수신" and "전체수신": the transfer window with conditions or for everything, then
    // the list again.
    void FetchSelected();
    void FetchAll();

    const std::vector<ResultRow>& Rows() const { return rows_; }
    const ResultTotals& Totals() const { return totals_; }
    std::string TotalsLine() const { return TotalsText(kind_, totals_); }
    const std::string& DateLine() const { return dateLine_; }

private:
    void Fetch(ListFetch fetch);

    View& view_;
    std::filesystem::path resultDir_;
    ResultListKind kind_;
    bool fetchButtons_;
    FetchRunner runner_;
    std::vector<ResultRow> rows_;
    ResultTotals totals_;
    std::string dateLine_;
};

}  // namespace keelbox
