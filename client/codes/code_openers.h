#pragma once
// How the main window opens the institution, code and environment windows: one call gives
// its openers the three windows, each shown modally and freed when closed.

#include "client/transfer/transfer_context.h"

namespace wardbank {

class GridLayoutStore;
struct TPaths;
struct WindowOpeners;

// The windows keep their grid layouts in layouts (may be null) and the environment in the
// settings file and picture folder of paths; everything must outlive the openers.
void WireCodeWindows(WindowOpeners& openers, const TransferContext& context,
                     GridLayoutStore* layouts, const TPaths& paths);

}  // namespace wardbank
