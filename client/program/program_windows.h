#pragma once
// The parts behind the main window, wired the way the program runs them: the data module, the
// users' grid layouts, the communications library and the opener of every window. The program
// entry builds them once; the window tour builds the very same, so its pictures show what a
// clerk gets.

#include <QString>
#include <memory>
#include <optional>

#include "client/data/data_module.h"
#include "client/edi/edi_calls.h"
#include "client/main/main_window.h"
#include "client/transfer/grid_layout.h"
#include "client/transfer/transfer_context.h"

namespace platform::registry {
class Store;
}

namespace wardbank {

class Installation;
class MessageService;
struct TPaths;

class ProgramWindows {
public:
    // The communications library is looked for in libraryFolder; LibraryLoaded says whether
    // it was found, and LibraryFailure why not.
    ProgramWindows(platform::registry::Store& registry, Installation& installation, TPaths& paths,
                   MessageService& messages, LogWriter log, const QString& libraryFolder);
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    bool LibraryLoaded() const { return edi_ != nullptr; }
    const QString& LibraryFailure() const { return libraryFailure_; }

    TDM1& Data() { return data_; }
    // The openers for the main window; empty when the library is missing.
    const WindowOpeners& Openers() const { return openers_; }

private:
    void WireOpeners(Installation& installation, TPaths& paths, MessageService& messages);

    TDM1 data_;
    RegistryGridLayouts gridLayouts_;
    AmountLimitSource amountLimit_;
    TransferContext transfer_;
    // Before the library: loading it writes why it failed.
    QString libraryFailure_;
    std::optional<KeelboxApi> keelbox_;
    std::unique_ptr<EdiCalls> edi_;
    WindowOpeners openers_;
};

}  // namespace wardbank
