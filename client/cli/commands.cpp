#include "client/cli/commands.h"

namespace wardbank::cli {

// Every command, in the order the usage text lists them. A command is added by giving it a
// file of its own and a line here.
std::span<const TCliCommand> Commands() {
    static const TCliCommand commands[] = {
        {"batches", "batches", &RunBatches},
    };
    return commands;
}

}  // namespace wardbank::cli
