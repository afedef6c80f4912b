#pragma once
// A message service without windows: it records every box and prompt and answers from a
// script. Tests use it to assert the exact texts and to choose the user's answers; the
// program uses it for unattended runs, where every question takes its default button and
// every prompt is left with an empty entry (see main.cpp).

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "client/main/message_service.h"

namespace wardbank {

class ScriptedMessages : public MessageService {
public:
    struct Box {
        BoxKind kind;
        QString caption;
        QString text;
        ButtonSet buttons;
        Answer answer;
        bool waitVisible;  // whether the wait window was showing while the box was up
    };
    struct Prompt {
        QString caption;
        QString label;
        bool masked;
        std::vector<QString> entries;  // every entry confirmed with OK
        bool confirmed;
    };

    // Answers for the next questions, in order; when none is left the default button is taken.
    std::deque<Answer> answers;
    // Entries for the next OKs of prompts, in order; nullopt stands for Cancel. When none is
    // left an open prompt is cancelled, so a test never hangs on a prompt it did not expect.
    std::deque<std::optional<QString>> entries;
    // When set and the script is used up, a prompt gets this entry once before it is
    // cancelled (unattended runs: an empty S/W password entry).
    std::optional<QString> fallbackEntry;
    // When set, every box and prompt is also reported here as one line.
    std::function<void(const QString&)> echo;

    std::vector<Box> boxes;
    std::vector<Prompt> prompts;
    std::vector<WaitState> waitRenders;
    // Unattended runs keep no history of the wait window (a long run steps it many times).
    bool recordWaits = true;
    // When set, a cancellable wait window is cancelled as soon as this says so of it.
    std::function<bool(const WaitState&)> cancelWhen;
    int waitDestroyed = 0;

    // Texts of the recorded boxes, in order.
    std::vector<QString> Texts() const;

protected:
    Answer ShowBox(BoxKind kind, const QString& caption, const QString& text,
                   const ButtonSet& buttons) override;
    bool RunPrompt(const PromptRequest& request, QString& entry,
                   const std::function<EntryVerdict(const QString&)>& check) override;
    void RenderWait(const WaitState& state, bool created) override;
    void DestroyWait() override { ++waitDestroyed; }
};

}  // namespace wardbank
