#pragma once
// The three routes by which a running operation reports to the user (notice, error notice,
// status) plus its questions. Every route also writes to the daily log when one is open.

#include <string>
#include <string_view>

#include "keelbox/frame/view.h"

namespace keelbox {

class DailyLog;

class MessageRouter {
public:
    // messageCheck: "MESSAGECHECK" 1 sends notices to the progress list instead of a box.
    MessageRouter(View& view, bool messageCheck, DailyLog* log = nullptr)
        : view_(view), messageCheck_(messageCheck), log_(log) {}

    void SetLog(DailyLog* log) { log_ = log; }
    View& GetView() { return view_; }

    void Notice(std::string_view text);
    void ErrorNotice(std::string_view text);
    void Status(std::string_view text);
    bool AskYesNo(std::string_view text);

private:
    void Announce(std::string_view text, MessageIcon icon);

    View& view_;
    bool messageCheck_;
    DailyLog* log_;
};

// printf-style formatting into a std::string for the messages that carry a name or a number.
#if defined(__GNUC__)
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
#else
std::string Format(const char* format, ...);
#endif

}  // namespace keelbox
