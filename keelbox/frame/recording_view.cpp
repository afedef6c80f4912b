/*
 * Fakes the View for tests: each call appends an Event of a matching Kind with its text to events,
 * and questions take answers from the scripted queues, consuming one entry per answer. Texts and
 * AllTexts read the record back in call order.
 */
#include "keelbox/frame/recording_view.h"

#include "keelbox/frame/password_prompt.h"

namespace keelbox {

// The icon is dropped; a box records only its text.
void RecordingView::ShowMessageBox(const std::string& text, MessageIcon) {
    events.push_back({Kind::MessageBox, text});
}

void RecordingView::ShowNotice(const std::string& text, MessageIcon icon) {
    // Stop notices are told apart as ErrorNotice so tests can check error routing.
    events.push_back({icon == MessageIcon::Stop ? Kind::ErrorNotice : Kind::Notice, text});
}

void RecordingView::AddProgressLine(const std::string& text) {
    events.push_back({Kind::Progress, text});
}

// The question is recorded even when the script is empty and the answer is No.
bool RecordingView::AskYesNo(const std::string& text) {
    events.push_back({Kind::Question, text});
    if (yesNoAnswers.empty()) return false;
    bool answer = yesNoAnswers.front();
    yesNoAnswers.pop_front();
    return answer;
}

void RecordingView::ShowErrorList(const std::filesystem::path& errorLog) {
    // The path is recorded as its native string form.
    events.push_back({Kind::ErrorList, errorLog.string()});
}

bool RecordingView::RunPasswordPrompt(PasswordPrompt& prompt) {
    // Entries go through the real prompt, so failures count as in the window: with the entries
    // "a", "b", "c", "d" and then the right password, the fourth miss refuses and the right one is
    // never used.
    while (!passwordEntries.empty()) {
        std::optional<std::string> typed = passwordEntries.front();
        passwordEntries.pop_front();
        if (!typed) return false;
        PasswordPrompt::Outcome outcome = prompt.Submit(*typed);
        if (!outcome.message.empty()) events.push_back({Kind::PromptMessage, outcome.message});
        if (outcome.state == PasswordPrompt::State::Confirmed) return true;
        if (outcome.state == PasswordPrompt::State::Refused) return false;
    }
    return false;
}

std::vector<std::string> RecordingView::Texts(Kind kind) const {
    std::vector<std::string> out;
    for (const Event& e : events)
        if (e.kind == kind) out.push_back(e.text);
    return out;
}

std::vector<std::string> RecordingView::AllTexts() const {
    std::vector<std::string> out;
    for (const Event& e : events)
        out.push_back(e.text);
    return out;
}

}  // namespace keelbox
