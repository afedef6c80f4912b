#pragma once
// The message and wait services every client window and logic class talks to the user
// through: message boxes, questions, the one-line input prompt and the single floating
// wait/progress window. The rules every implementation shares (which box closes or hides the
// wait window, the counter text, the caption) live here; an implementation only draws. The
// program owns one Qt implementation; tests use ScriptedMessages.

#include <QString>
#include <functional>
#include <vector>

namespace wardbank {

enum class BoxKind { Information, Error, Question };

enum class Answer { Ok, Cancel, Yes, No };

// The buttons of a question box and the one that Enter chooses.
struct ButtonSet {
    std::vector<Answer> buttons;
    Answer defaultButton;

    static ButtonSet OkCancelDefaultCancel() {
        return {{Answer::Ok, Answer::Cancel}, Answer::Cancel};
    }
    static ButtonSet OkCancelDefaultOk() { return {{Answer::Ok, Answer::Cancel}, Answer::Ok}; }
    static ButtonSet YesNo(bool defaultYes) {
        return {{Answer::Yes, Answer::No}, defaultYes ? Answer::Yes : Answer::No};
    }
};

// What a checked prompt does with an entry confirmed by OK.
enum class EntryVerdict {
    Accept,  // the prompt closes confirmed
    Retry,   // the prompt stays, the field gets the focus with its text selected
    Refuse,  // the prompt closes as cancelled
};

// The state of the wait window; drawn by the implementation.
struct WaitState {
    bool exists = false;
    bool visible = false;
    bool progress = false;  // bar and counter shown (ShowWaitProgress) or not
    QString message;
    int minimum = 0;
    int maximum = 0;
    int position = 0;
    bool countMode = false;
    bool cancellable = false;  // a 취 소 button is offered (OfferWaitCancel)

    // "min/max"-style counter in count mode, else the rounded percentage of position
    // against the maximum followed by " %".
    QString CounterText() const;
};

class MessageService {
public:
    virtual ~MessageService() = default;

    // Close the wait window, then show a modal box with an OK button.
    void InfoBox(const QString& text);
    void ErrorBox(const QString& text);
    // Hide the wait window around a Yes/No question; true when Yes was chosen.
    bool AskYesNo(const QString& text, bool defaultIsYes);
    // Hide the wait window around a question with the given buttons.
    Answer AskOkCancel(const QString& text,
                       const ButtonSet& buttons = ButtonSet::OkCancelDefaultCancel());

    void ShowWaitMessage(const QString& text);
    void ShowWaitProgress(const QString& text, int minimum, int maximum, bool countMode);
    void StepWaitProgress();
    void HideWaitMessage();
    void RestoreWaitMessage();
    void CloseWaitMessage();
    const WaitState& Wait() const { return wait_; }

    // The wait window offers a 취 소 button until it closes, for work the user may stop.
    // WaitCancelled() lets pending window messages run and tells whether it was pressed.
    void OfferWaitCancel();
    bool WaitCancelled();

    // The one-line prompt: label + " :"; an empty entry is not accepted. On OK the entry is
    // returned in text, on Cancel text is cleared.
    bool PromptText(const QString& caption, const QString& label, QString& text);

    // A masked one-line prompt whose OK hands the entry to check; see EntryVerdict. True
    // when an entry was accepted.
    bool PromptChecked(const QString& caption, const QString& label,
                       const std::function<EntryVerdict(const QString&)>& check);

protected:
    // Shows a box captioned with the application title.
    virtual Answer ShowBox(BoxKind kind, const QString& caption, const QString& text,
                           const ButtonSet& buttons) = 0;
    struct PromptRequest {
        QString caption;
        QString label;  // as shown
        bool masked = false;
    };
    // Runs the modal input prompt: every OK hands the entry to check, which decides whether
    // the prompt closes. Returns true when it closed with Accept; entry holds the last entry.
    virtual bool RunPrompt(const PromptRequest& request, QString& entry,
                           const std::function<EntryVerdict(const QString&)>& check) = 0;
    // Draws the wait window as described (creating, showing, hiding it); centred when created.
    virtual void RenderWait(const WaitState& state, bool created) = 0;
    virtual void DestroyWait() = 0;
    // Lets pending window messages run and gives back the default mouse cursor.
    virtual void ProcessPendingEvents() {}
    virtual void RestoreCursor() {}
    // The implementation reports the wait window's 취 소 here.
    void RequestWaitCancel() { cancel_requested_ = true; }

private:
    WaitState wait_;
    bool cancel_requested_ = false;
};

}  // namespace wardbank
