/*
 * Builds the program's shared services and the functions that open its windows. The constructor
 * sets up grid layouts, the amount limit, the transfer context and the communications library.
 * Only when the library loads are the EDI calls created and the openers wired; otherwise every
 * opener stays empty. Each opener either returns a new window or runs a modal dialog to
 * completion.
 */
#include "client/program/program_windows.h"

#include "client/codes/code_openers.h"
#include "client/edi/edi_window.h"
#include "client/edi/send_result/send_result_window.h"
#include "client/history/history_window.h"
#include "client/main/startup.h"
#include "client/settings/edi_config.h"
#include "client/settings/firm_ini.h"
#include "client/settings/paths.h"
#include "client/transfer/batch_detail.h"
#include "client/transfer/batch_window.h"
#include "client/transfer/group_window.h"
#include "platform/clock/clock.h"

namespace wardbank {

ProgramWindows::ProgramWindows(platform::registry::Store& registry, Installation& installation,
                               TPaths& paths, MessageService& messages, LogWriter log,
                               const QString& libraryFolder)
    : gridLayouts_(registry, RegistryRoot()),
      // Read again whenever a detail window opens.
      amountLimit_([settings = paths.SettingsFile] {
          // Each call reads the settings file again, so a limit changed between openings takes
          // effect without a restart.
          return FirmIni(settings).AptLimitMillions() * kAmountLimitUnit;
      }),
      transfer_{data_, messages, platform::clock::SystemClock(), std::move(log)},
      keelbox_(LoadKeelbox(libraryFolder, &libraryFailure_)) {
    // Without the communications library the program cannot do its work and does not start.
    if (!keelbox_) return;
    edi_ = std::make_unique<EdiCalls>(*keelbox_, RegistryRoot());
    WireOpeners(installation, paths, messages);
}

void ProgramWindows::WireOpeners(Installation& installation, TPaths& paths,
                                 MessageService& messages) {
    openers_.batchList = [this]() -> QWidget* {
        // The new window has no parent here; the caller receives it.
        return new TfmApt1(transfer_, amountLimit_, &gridLayouts_);
    };
    openers_.groupList = [this]() -> QWidget* {
        return new TfmGroupApt1(transfer_, amountLimit_, &gridLayouts_);
    };
    openers_.sendResult = [this, &messages, &paths](QWidget* owner) {
        // edi_ is not null here, because openers are wired only after the library loaded.
        EdiCalls& edi = *edi_;
        TfmSendResult window(
            data_, messages, paths.ResultFolder, [&edi] { return edi.EdiResultReceive(); }, owner);
        window.ShowUnclearSends(data_, messages);
        window.exec();
    };
    openers_.history = [this](QWidget* owner) {
        TfmHistory window(data_, owner);
        window.exec();
        // The batch picked in the history window is handed back once the dialog closes.
        return window.BatchToShow();
    };
    openers_.showBatch = [](QWidget* batchWindow, int aptId) {
        // A widget that is not a batch list is ignored.
        if (auto* batches = qobject_cast<TfmApt1*>(batchWindow)) batches->ShowBatch(aptId);
    };
    openers_.ediTransfer = [this, &installation, &paths](QWidget* owner, int mode) {
        // Fault mode counts as off when the owner is null or is not the main frame.
        auto* frame = qobject_cast<TfmMain*>(owner);
        TfmEdi window(transfer_, edi_.get(), paths, ReadLoginId(installation),
                      frame && frame->FaultMode(), mode, owner);
        window.Flow().linkName = ReadLinkName(installation);
        window.exec();
    };
    // The library's settings window; a library without it leaves the menu item disabled.
    if (edi_->HasEnvSetup()) {
        // Without the settings window in the library, envSetup stays empty.
        openers_.envSetup = [this] {
            edi_->EdiEnvSetup();
            return edi_->LastOpResult();
        };
    }
    WireCodeWindows(openers_, transfer_, &gridLayouts_, paths);
}

}  // namespace wardbank
