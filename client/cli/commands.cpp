#include "client/cli/commands.h"

namespace wardbank::cli {

// Every command, in the order the usage text lists them. A command is added by giving it a
// file of its own and a line here.
std::span<const TCliCommand> Commands() {
    static const TCliCommand commands[] = {
        {"batches", "batches", &RunBatches},
        {"new", "new [--from-group GROUP] [--date YYYYMMDD]", &RunNew},
        {"rows", "rows BATCH-AptID", &RunRows},
        {"hold", "hold BATCH-AptID", &RunHold},
        {"release", "release BATCH-AptID", &RunRelease},
        {"copy", "copy BATCH-AptID [--failed]", &RunCopy},
        {"delete", "delete BATCH-AptID", &RunDelete},
        {"import", "import BATCH-AptID FILE --layout NAME", &RunImport},
        {"send", "send [TEST]", &RunSend},
        {"receive", "receive [TEST]", &RunReceive},
        {"sendreceive", "sendreceive [TEST]", &RunSendReceive},
        {"rereceive", "rereceive [TEST]", &RunReReceive},
        {"results", "results", &RunResults},
        {"export", "export BATCH-AptID FILE [--rows 0|1|2]", &RunExport},
        {"report", "report BATCH-AptID|list FILE.pdf [--style 0|1|2] [--rows 0|1|2]", &RunReport},
        {"unclear", "unclear", &RunUnclear},
        {"resolve", "resolve BATCH-AptID delivered|undelivered", &RunResolve},
        {"history", "history [--last N] [--run ID] [--json] [--bundle FILE.zip]", &RunHistory},
        {"migrate", "migrate --to CONNECTION", &RunMigrate},
        {"connect", "connect --to CONNECTION", &RunConnect},
    };
    return commands;
}

}  // namespace wardbank::cli
