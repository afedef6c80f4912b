#pragma once
// How the library talks to the user. Logic never opens a window itself: it goes through this
// interface, which the Qt windows implement and tests script (RecordingView). All texts are
// UTF-8.

#include <filesystem>
#include <string>
#include <string_view>

namespace keelbox {

class PasswordPrompt;

enum class MessageIcon { Information, Stop };

// Colour of a line in the progress list: red for failures, blue for endings, black otherwise.
enum class ProgressColour { Black, Red, Blue };
ProgressColour ProgressLineColour(std::string_view text);

class View {
public:
    virtual ~View() = default;

    // A message box of the export frame or a window; always shown.
    virtual void ShowMessageBox(const std::string& text, MessageIcon icon) = 0;

    // The notice route with "MESSAGECHECK" 0: a system-modal box, the pointer placed at
    // (width / 2, height / 14 + height / 2) of the screen.
    virtual void ShowNotice(const std::string& text, MessageIcon icon) = 0;

    // One line of the progress list.
    virtual void AddProgressLine(const std::string& text) = 0;

    // A question with the answers Yes and No; true for Yes.
    virtual bool AskYesNo(const std::string& text) = 0;

    // The error list window over the given error log file.
    virtual void ShowErrorList(const std::filesystem::path& errorLog) = 0;

    // Whether the library's windows and boxes stay above all other windows ("WNDTOPCHECK").
    virtual void SetTopMost(bool /*topMost*/) {}

    // The password prompt, run until the prompt is confirmed, refused or cancelled; true when
    // confirmed.
    virtual bool RunPasswordPrompt(PasswordPrompt& prompt) = 0;
};

}  // namespace keelbox
