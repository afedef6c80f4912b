/*
 * Implements the rules every message service shares on top of the drawing hooks. Plain boxes close
 * the wait window first, and questions hide it and show it again once answered. Each wait call
 * updates the single WaitState and hands it to RenderWait. The created flag is true only on the
 * first show after a close, so a later step, hide or restore redraws the same window. Cancelling
 * is a flag: the implementation sets it through RequestWaitCancel, OfferWaitCancel clears it, and
 * WaitCancelled reads it after letting events run.
 */
#include "client/main/message_service.h"

#include <cmath>

#include "client/main/app_title.h"

namespace wardbank {

QString WaitState::CounterText() const {
    if (countMode) return QStringLiteral("%1/%2").arg(position).arg(maximum);
    // A range without a positive maximum has no meaningful share; show nothing done.
    if (maximum <= 0) return QStringLiteral("0 %");
    // The share is taken against the maximum, not the span from minimum: position 1 of maximum 3
    // gives 33.33, which rounds to "33 %", and position 2 gives "67 %".
    const long percent = std::lround(static_cast<double>(position) * 100.0 / maximum);
    return QStringLiteral("%1 %").arg(percent);
}

void MessageService::InfoBox(const QString& text) {
    // The box closes the wait window rather than hiding it, so the whole wait state is reset and
    // nothing comes back after OK.
    CloseWaitMessage();
    ShowBox(BoxKind::Information, AppTitle(), text, {{Answer::Ok}, Answer::Ok});
}

void MessageService::ErrorBox(const QString& text) {
    CloseWaitMessage();
    ShowBox(BoxKind::Error, AppTitle(), text, {{Answer::Ok}, Answer::Ok});
}

bool MessageService::AskYesNo(const QString& text, bool defaultIsYes) {
    HideWaitMessage();
    const Answer a = ShowBox(BoxKind::Question, AppTitle(), text, ButtonSet::YesNo(defaultIsYes));
    // Only a window that HideWaitMessage actually hid becomes visible again; with no wait window,
    // both calls do nothing.
    RestoreWaitMessage();
    return a == Answer::Yes;
}

Answer MessageService::AskOkCancel(const QString& text, const ButtonSet& buttons) {
    HideWaitMessage();
    const Answer a = ShowBox(BoxKind::Question, AppTitle(), text, buttons);
    RestoreWaitMessage();
    return a;
}

void MessageService::ShowWaitMessage(const QString& text) {
    // A second show without a close reuses the window, and keeps its place and its cancellable
    // flag.
    const bool created = !wait_.exists;
    wait_.exists = true;
    wait_.visible = true;
    wait_.progress = false;
    wait_.message = text;
    RenderWait(wait_, created);
    // Lets the new text paint before the caller goes on with blocking work.
    ProcessPendingEvents();
}

void MessageService::ShowWaitProgress(const QString& text, int minimum, int maximum,
                                      bool countMode) {
    const bool created = !wait_.exists;
    wait_.exists = true;
    wait_.visible = true;
    wait_.progress = true;
    wait_.message = text;
    wait_.minimum = minimum;
    wait_.maximum = maximum;
    wait_.position = minimum;
    wait_.countMode = countMode;
    RenderWait(wait_, created);
    ProcessPendingEvents();
}

void MessageService::StepWaitProgress() {
    if (!wait_.exists) return;
    // The bar stops at its maximum, as a progress bar does.
    if (wait_.position < wait_.maximum) ++wait_.position;
    RenderWait(wait_, false);
}

void MessageService::OfferWaitCancel() {
    // Cleared even when no wait window exists, so a press from an earlier wait never carries over.
    cancel_requested_ = false;
    if (!wait_.exists) return;
    wait_.cancellable = true;
    RenderWait(wait_, false);
}

bool MessageService::WaitCancelled() {
    // Pending events run first, so a press still in the queue reaches RequestWaitCancel before the
    // flag is read.
    ProcessPendingEvents();
    return cancel_requested_;
}

void MessageService::HideWaitMessage() {
    if (!wait_.exists || !wait_.visible) return;
    wait_.visible = false;
    RenderWait(wait_, false);
}

void MessageService::RestoreWaitMessage() {
    if (!wait_.exists || wait_.visible) return;
    wait_.visible = true;
    RenderWait(wait_, false);
}

void MessageService::CloseWaitMessage() {
    if (wait_.exists) DestroyWait();
    // The reset clears cancellable, the counters and the mode, so the next ShowWait call reports
    // created.
    wait_ = WaitState{};
    RestoreCursor();
    ProcessPendingEvents();
}

bool MessageService::PromptText(const QString& caption, const QString& label, QString& text) {
    // The entry is a copy that starts as the caller's text; text changes only once the prompt has
    // ended.
    QString entry = text;
    const bool ok = RunPrompt(
        {caption, label + QStringLiteral(" :"), false}, entry,
        [](const QString& e) { return e.isEmpty() ? EntryVerdict::Retry : EntryVerdict::Accept; });
    text = ok ? entry : QString();
    return ok;
}

bool MessageService::PromptChecked(const QString& caption, const QString& label,
                                   const std::function<EntryVerdict(const QString&)>& check) {
    // The prompt starts empty and masked; the caller sees the entry only inside check.
    QString entry;
    return RunPrompt({caption, label, true}, entry, check);
}

}  // namespace wardbank
