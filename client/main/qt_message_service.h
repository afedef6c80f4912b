#pragma once
// The message service with real windows: message boxes, the one-line input prompt
// TfrmUserInput and the floating wait window TfrmWaitMsg. A "next answer" hook lets window
// tests drive code that asks questions without a modal box ever blocking.

#include <QDialog>
#include <QPointer>
#include <deque>
#include <optional>

#include "client/main/message_service.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace wardbank {

// The borderless, always-on-top wait window (301 by 63), draggable by any point.
class TfrmWaitMsg : public QWidget {
    Q_OBJECT
public:
    explicit TfrmWaitMsg(QWidget* parent = nullptr);
    void Render(const WaitState& state);
    // What the 취 소 button of a cancellable wait does.
    std::function<void()> onCancel;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QLabel* icon_;
    QLabel* message_;
    QProgressBar* bar_;
    QLabel* counter_;
    QPushButton* cancel_;
    QPoint drag_offset_;
};

// The one-line input prompt. OK hands the entry to the check; Retry keeps the prompt open
// with the entry selected.
class TfrmUserInput : public QDialog {
    Q_OBJECT
public:
    TfrmUserInput(const QString& caption, const QString& label, bool masked,
                  std::function<EntryVerdict(const QString&)> check, QWidget* parent = nullptr);
    QString Entry() const;
    void SetEntry(const QString& text);
    // What OK does; public so tests can press it through the button as well.
    void OkClicked();

private:
    QLineEdit* edit_;
    std::function<EntryVerdict(const QString&)> check_;
};

class QtMessageService : public MessageService {
public:
    explicit QtMessageService(QWidget* owner = nullptr) : owner_(owner) {}
    ~QtMessageService() override;
    void SetOwner(QWidget* owner) { owner_ = owner; }

    // Test hook: the next box is not shown but answered with this (OK for plain boxes).
    void SetNextAnswer(Answer answer) { next_answers_.push_back(answer); }
    // Test hook: the next prompt takes these entries in turn (nullopt = Cancel), each as if
    // typed and confirmed with OK, without showing the dialog.
    void SetNextEntries(std::deque<std::optional<QString>> entries) {
        next_entries_ = std::move(entries);
        prompt_scripted_ = true;
    }
    // The last box texts shown or answered (for tests of the hook).
    const QString& LastText() const { return last_text_; }
    TfrmWaitMsg* WaitWindow() const { return wait_window_; }

protected:
    Answer ShowBox(BoxKind kind, const QString& caption, const QString& text,
                   const ButtonSet& buttons) override;
    bool RunPrompt(const PromptRequest& request, QString& entry,
                   const std::function<EntryVerdict(const QString&)>& check) override;
    void RenderWait(const WaitState& state, bool created) override;
    void DestroyWait() override;
    void ProcessPendingEvents() override;
    void RestoreCursor() override;

private:
    QWidget* owner_;
    QPointer<TfrmWaitMsg> wait_window_;
    std::deque<Answer> next_answers_;
    std::deque<std::optional<QString>> next_entries_;
    bool prompt_scripted_ = false;
    QString last_text_;
};

// The texts of the first platform use a lone CR as a line break; boxes show it as one.
QString DisplayText(const QString& text);

}  // namespace wardbank
