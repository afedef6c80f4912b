/*
 * Stands in for the message service in tests without showing any window. ShowBox answers from a
 * queue, or else with the default button, and records each box with whether the wait window was
 * visible. RunPrompt feeds queued entries, then at most one fallback entry, through the check.
 * RenderWait can record wait states and can simulate a 취 소 press. An optional echo callback
 * receives one line per box or prompt.
 */
#include "client/main/scripted_messages.h"

namespace wardbank {
namespace {

QString KindName(BoxKind kind) {
    switch (kind) {
        case BoxKind::Information:
            return QStringLiteral("information");
        case BoxKind::Error:
            return QStringLiteral("error");
        case BoxKind::Question:
            return QStringLiteral("question");
    }
    // Reached only for a value outside the listed enumerators.
    return {};
}

QString AnswerName(Answer a) {
    switch (a) {
        case Answer::Ok:
            return QStringLiteral("OK");
        case Answer::Cancel:
            return QStringLiteral("Cancel");
        case Answer::Yes:
            return QStringLiteral("Yes");
        case Answer::No:
            return QStringLiteral("No");
    }
    return {};
}

}  // namespace

std::vector<QString> ScriptedMessages::Texts() const {
    std::vector<QString> out;
    for (const Box& b : boxes)
        out.push_back(b.text);
    return out;
}

Answer ScriptedMessages::ShowBox(BoxKind kind, const QString& caption, const QString& text,
                                 const ButtonSet& buttons) {
    // With the queue empty, YesNo(false) is answered No and an OK box is answered Ok.
    Answer answer = buttons.defaultButton;
    if (!answers.empty()) {
        answer = answers.front();
        answers.pop_front();
    }
    // The visible flag lets tests check the rules: AskYesNo hides the wait window before asking,
    // and InfoBox closes it.
    boxes.push_back({kind, caption, text, buttons, answer, Wait().exists && Wait().visible});
    if (echo)
        echo(QStringLiteral("[%1] %2: %3 -> %4")
                 .arg(KindName(kind), caption, text, AnswerName(answer)));
    return answer;
}

bool ScriptedMessages::RunPrompt(const PromptRequest& request, QString& entry,
                                 const std::function<EntryVerdict(const QString&)>& check) {
    Prompt record{request.caption, request.label, request.masked, {}, false};
    bool fallbackUsed = false;
    for (;;) {
        if (entries.empty()) {
            // The fallback is used at most once per prompt, so Retry on it ends the prompt as
            // cancelled instead of looping.
            if (!fallbackEntry || fallbackUsed) break;
            fallbackUsed = true;
            entry = *fallbackEntry;
        } else {
            std::optional<QString> next = entries.front();
            entries.pop_front();
            // A nullopt entry acts as Cancel.
            if (!next) break;
            entry = *next;
        }
        // Every entry tried is recorded, including those that got Retry.
        record.entries.push_back(entry);
        const EntryVerdict verdict = check(entry);
        if (verdict == EntryVerdict::Accept) {
            record.confirmed = true;
            break;
        }
        if (verdict == EntryVerdict::Refuse) break;
    }
    if (echo)
        echo(QStringLiteral("[prompt] %1: %2 -> %3")
                 .arg(request.caption, request.label,
                      record.confirmed ? QStringLiteral("OK") : QStringLiteral("Cancel")));
    prompts.push_back(record);
    return record.confirmed;
}

void ScriptedMessages::RenderWait(const WaitState& state, bool) {
    if (recordWaits) waitRenders.push_back(state);
    // Only cancellable waits can be cancelled here; the flag set is what WaitCancelled later
    // reports.
    if (cancelWhen && state.cancellable && cancelWhen(state)) RequestWaitCancel();
}

}  // namespace wardbank
