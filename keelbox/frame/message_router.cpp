/*
 * Routes notices and status text to the window and, when a daily log is attached, to its file. It
 * also colours progress lines by the words they contain, and formats printf-style text into a
 * string.
 */
#include "keelbox/frame/message_router.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "keelbox/frame/daily_log.h"

namespace keelbox {

ProgressColour ProgressLineColour(std::string_view text) {
    // Failure words are checked first, so a line with both "실패" and "완료" is red. The search is
    // case-sensitive: "error" matches "err", but "Error" does not.
    for (std::string_view word : {"실패", "오류", "중지", "err"})
        if (text.find(word) != std::string_view::npos) return ProgressColour::Red;
    for (std::string_view word : {"완료", "종료"})
        if (text.find(word) != std::string_view::npos) return ProgressColour::Blue;
    return ProgressColour::Black;
}

void MessageRouter::Announce(std::string_view text, MessageIcon icon) {
    // With messageCheck_ on, notices go into the progress list instead of a message box.
    if (messageCheck_)
        view_.AddProgressLine(std::string(text));
    else
        view_.ShowNotice(std::string(text), icon);
    if (log_) {
        log_->Write(text);
        log_->Write("\n");
    }
}

void MessageRouter::Notice(std::string_view text) {
    Announce(text, MessageIcon::Information);
}

void MessageRouter::ErrorNotice(std::string_view text) {
    Announce(text, MessageIcon::Stop);
}

void MessageRouter::Status(std::string_view text) {
    view_.AddProgressLine(std::string(text));
    if (log_) {
        log_->Write("MSG: ");
        log_->Write(text);
        log_->Write("\n");
    }
}

bool MessageRouter::AskYesNo(std::string_view text) {
    return view_.AskYesNo(std::string(text));
}

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // The first vsnprintf only measures, and it runs on a copy because it consumes the argument
    // list. A size of zero or less gives an empty string.
    int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    if (size > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(size) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        out.assign(buffer.data(), static_cast<std::size_t>(size));
    }
    va_end(args);
    return out;
}

}  // namespace keelbox
