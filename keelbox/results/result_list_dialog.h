#pragma once
// The window of CResultListDlg: a report list of nine columns with status icons, the totals
// and date lines, and the buttons "확인", "선택수신" and "전체수신".

#include <QDialog>
#include <optional>

#include "keelbox/frame/frame.h"
#include "keelbox/results/result_list_dlg.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace keelbox {

class ResultListDialog : public QDialog {
public:
    // The list is loaded by the window when it is built.
    explicit ResultListDialog(CResultListDlg& logic, QWidget* parent = nullptr);

    QTreeWidget* List() const { return list_; }
    QLabel* TotalsLabel() const { return totals_; }
    QLabel* DateLabel() const { return date_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* SelectButton() const { return select_; }
    QPushButton* AllButton() const { return all_; }

    // Shows what the logic holds now.
    void ShowRows();

private:
    CResultListDlg& logic_;
    QTreeWidget* list_;
    QLabel* totals_;
    QLabel* date_;
    QPushButton* ok_;
    QPushButton* select_;
    QPushButton* all_;
};

// What the exports ResultReceive and GetResultReceive do inside the frame: the window of the
// kind with its fetch buttons over the result folder of the settings. 0 once it has been
// shown; nothing when it could not be made.
std::optional<int> ShowResultListWindow(CallContext& context, ResultListKind kind,
                                        FetchRunner runner);

// The delivery results after a send, without fetch buttons.
void ShowDeliveryResults(View& view, const std::filesystem::path& resultDir, bool topMost,
                         QWidget* parent = nullptr);

}  // namespace keelbox
