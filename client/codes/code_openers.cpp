/*
 * Fills three openers of WindowOpeners with lambdas that run the code, institution and environment
 * windows. The first two copy context and the layouts pointer. The config opener binds
 * context.messages by reference and copies the settings file path and picture folder, building a
 * fresh FirmIni from that path on each call.
 */
#include "client/codes/code_openers.h"

#include "client/codes/code_window.h"
#include "client/codes/config_window.h"
#include "client/codes/institution_window.h"
#include "client/main/main_window.h"
#include "client/settings/paths.h"

namespace wardbank {

void WireCodeWindows(WindowOpeners& openers, const TransferContext& context,
                     GridLayoutStore* layouts, const TPaths& paths) {
    openers.codes = [context, layouts](QWidget* owner, int kind, bool editable,
                                       const QString& caption) {
        TfmCode2::Run(context, kind, editable, caption, layouts, owner);
    };
    openers.institutions = [context, layouts](QWidget* owner, bool editable,
                                              const QString& caption) {
        TfmCode1::Run(context, editable, caption, layouts, owner);
    };
    // messages is a reference capture, so the MessageService it names must outlive the opener.
    openers.config = [&messages = context.messages, settings = paths.SettingsFile,
                      pictures = paths.PictureFolder](QWidget* owner, int tag) {
        TfmConfig::Run(messages, FirmIni(settings), pictures, tag, owner);
    };
}

}  // namespace wardbank
