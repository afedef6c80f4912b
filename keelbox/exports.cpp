// The C exports of the library. Each one runs the frame and catches everything: no exception
// ever reaches the caller.

#include <cstring>
#include <string>

#include "keelbox/frame/export.h"
#include "keelbox/frame/frame.h"
#include "keelbox/frame/qt_view.h"
#include "keelbox/library.h"

using namespace keelbox;

// The caller's buffer must hold the login ID plus 22 bytes.
extern "C" KEELBOX_API int KEELBOX_CALL GetRegInfo(const char* root, char* out) {
    try {
        Library& library = TheLibrary();
        QtView view;
        Frame frame(library.state, view, library.thread, OpenUserRegistry);
        if (auto code = frame.EnterRoot(root)) return *code;
        std::string text;
        int result = RegInfoText(frame.CurrentSettings(), &text);
        if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
        return result;
    } catch (...) {
        return kRootEmpty;
    }
}
