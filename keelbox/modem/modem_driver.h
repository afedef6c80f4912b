#pragma once
// The one loop that runs a job of the modem engine, for the serial line (modem_line.h) and for
// the tests' stand-in modem alike, so the two cannot differ. Every request the engine queued is
// performed, in order, before the side is asked to wait for more and before the run reports
// its result: the hang-up that a job asks for in its last step reaches the port, the text of
// a script's last line is written, and nothing is left over for the next call.

#include <optional>

#include "keelbox/modem/modem_engine.h"

namespace keelbox {

// What a job runs against: something that carries out port requests and, between them, waits
// for what may come (bytes, a transfer's end, time passing) and hands it to the engine.
class ModemSide {
public:
    virtual ~ModemSide() = default;
    virtual void Perform(const PortRequest& request) = 0;
    // One wait; false when nothing can come any more.
    virtual bool Watch() = 0;
};

// Runs the job to its end: its result, or nothing when the side gave up first.
std::optional<int> DriveModemJob(ModemEngine& engine, ModemTask<int> job, ModemSide& side);

}  // namespace keelbox
