// The run over the modem link.
#include "keelbox/flows/transfer_run.h"

namespace keelbox {

void TransferRun::RunOverModem() {
    RunLinkNotBuilt("모뎀");
}

}  // namespace keelbox
