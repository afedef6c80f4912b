#pragma once
// TfmHistory, "송수신 기록": the transfer runs of the office, newest first with their outcome in
// one line; the chosen run as a time line with every code explained and the refused
// households. A run whose batches are still unclear is shown in red with what to do. "자료
// 보기" closes the window on the batch of the chosen line, for the batch window to show it.

#include <QDialog>
#include <optional>
#include <vector>

#include "client/data/data_module.h"
#include "client/history/run_record.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace wardbank {

class TfmHistory : public QDialog {
    Q_OBJECT
public:
    explicit TfmHistory(TDM1& data, QWidget* parent = nullptr);

    // The runs read anew; the newest is chosen.
    void LoadRuns();
    // Shows the run of the list's row.
    void ShowRun(int row);
    // The batch of the chosen time-line line, when it names one.
    std::optional<int> ChosenBatch() const;
    // "자료 보기": closes the window on that batch.
    void BtnShowBatchClick();
    // The batch the window was closed on.
    std::optional<int> BatchToShow() const { return batch_to_show_; }

    QTableWidget* Runs() const { return runs_; }
    QListWidget* Steps() const { return steps_; }

private:
    TDM1& data_;
    std::vector<TRunSummary> shown_;
    QTableWidget* runs_;
    QListWidget* steps_;
    QLabel* step_text_;
    QPushButton* show_batch_;
    std::optional<int> batch_to_show_;
};

}  // namespace wardbank
