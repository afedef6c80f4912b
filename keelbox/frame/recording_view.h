#pragma once
// A view that records what the library would have shown and answers from a script, so whole
// operations run headless in tests.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "keelbox/frame/view.h"

namespace keelbox {

class RecordingView : public View {
public:
    enum class Kind {
        MessageBox,
        Notice,
        ErrorNotice,
        Progress,
        Question,
        ErrorList,
        PromptMessage
    };
    struct Event {
        Kind kind;
        std::string text;
    };

    // Answers for AskYesNo, used in order; an empty script answers No.
    std::deque<bool> yesNoAnswers;
    // What the user types into the password prompt, in order; nothing stands for Cancel, and
    // a script that runs out cancels too.
    std::deque<std::optional<std::string>> passwordEntries;

    std::vector<Event> events;
    // The last SetTopMost the view was given.
    bool topMost = false;

    void ShowMessageBox(const std::string& text, MessageIcon icon) override;
    void ShowNotice(const std::string& text, MessageIcon icon) override;
    void AddProgressLine(const std::string& text) override;
    bool AskYesNo(const std::string& text) override;
    void ShowErrorList(const std::filesystem::path& errorLog) override;
    bool RunPasswordPrompt(PasswordPrompt& prompt) override;
    void SetTopMost(bool value) override { topMost = value; }

    // The texts of all events of one kind, in order.
    std::vector<std::string> Texts(Kind kind) const;
    // Every recorded text, in order, whatever its kind.
    std::vector<std::string> AllTexts() const;
};

}  // namespace keelbox
