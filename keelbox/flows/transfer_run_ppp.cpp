// The run over the PPP dial-up link.
#include "keelbox/flows/transfer_run.h"

namespace keelbox {

void TransferRun::RunOverPpp() {
    RunLinkNotBuilt("PPP");
}

}  // namespace keelbox
