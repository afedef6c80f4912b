/*
 * Maps each script report kind onto one message route: errors go out as notices, icon errors as
 * error notices, information as status, and list lines straight onto the view's progress list.
 */
#include "keelbox/modem/script_host.h"

#include "keelbox/frame/message_router.h"

namespace keelbox {

void RouteScriptReport(MessageRouter& router, ScriptReport kind, const std::string& text) {
    switch (kind) {
        case ScriptReport::Error:
            router.Notice(text);
            break;
        case ScriptReport::ErrorWithIcon:
            router.ErrorNotice(text);
            break;
        case ScriptReport::Information:
            router.Status(text);
            break;
        case ScriptReport::ListLine:
            router.GetView().AddProgressLine(text);
            break;
    }
}

}  // namespace keelbox
