#include "keelbox/modem/modem_driver.h"

namespace keelbox {

std::optional<int> DriveModemJob(ModemEngine& engine, ModemTask<int> job, ModemSide& side) {
    engine.Run(std::move(job));
    for (;;) {
        // A request may make the engine go on at once (a transfer refused at its start), and
        // that may queue more: the side is done only when none waits.
        while (engine.HasRequests())
            for (const PortRequest& request : engine.TakeRequests())
                side.Perform(request);
        if (engine.Finished()) return engine.Result();
        if (!side.Watch()) return std::nullopt;
    }
}

}  // namespace keelbox
