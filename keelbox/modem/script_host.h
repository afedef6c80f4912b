#pragma once
// What a script run needs of the transfer window around it: its report channels, its
// questions, its progress bar, and the file-transfer commands that belong to the call.

#include <optional>
#include <string>

#include "keelbox/modem/modem_task.h"
#include "keelbox/modem/script_table.h"

namespace keelbox {

class MessageRouter;

enum class ScriptReport {
    Error,          // a box (or the message list when boxes are off), then the daily log
    ErrorWithIcon,  // the same with the error icon
    Information,    // the message list and the daily log as "MSG: ..."
    ListLine,       // the message list only
};

class ScriptHost {
public:
    virtual ~ScriptHost() = default;

    // Texts are UTF-8.
    virtual void Report(ScriptReport kind, const std::string& text) = 0;
    virtual bool AskYesNo(const std::string& text) = 0;
    // The one-time-password window, showing the challenge (CP949 as received). The result
    // typed (CP949, 1 to 6 characters), or nothing when the user cancelled.
    virtual std::optional<std::string> AskOneTimePassword(const std::string& challenge) = 0;
    virtual void SetProgress(int percent) = 0;
};

// The report channels over the library's message routes: errors as notices (a box, or the
// message list when boxes are off) that the daily log keeps, information on the list and in
// the log as "MSG: ...", list lines on the list alone.
void RouteScriptReport(MessageRouter& router, ScriptReport kind, const std::string& text);

// The commands that move files (SNDFILE, RCVFILE, RCVRSLT, INFORMA) and their exchanges with
// the host. The interpreter has already moved the dial state; the result is the line's.
class ScriptTransfers {
public:
    virtual ~ScriptTransfers() = default;
    virtual ModemTask<int> Run(const ScriptLine& line) = 0;
};

}  // namespace keelbox
