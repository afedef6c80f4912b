// modemhost: the sandbox modem with the EDI host behind it, on a pseudo-terminal.
//   modemhost --state DIR --users FILE [--link PATH] [--log FILE] [--protocol zmodem|kermit]
//             [--busy NUMBER]... [--no-carrier NUMBER]... [--max-upload BYTES]
//             [--drop-in-transfer] [--no-prompt]
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/modemhost/modem.h"

namespace {

// The address of this flag is handed to Modem::Serve, which checks it each turn; volatile
// sig_atomic_t lets the handler's write be seen there.
volatile std::sig_atomic_t g_running = 1;
void Stop(int) {
    g_running = 0;
}

// Bad arguments exit with 2, apart from the 1 used for failures after parsing.
int Usage() {
    std::fputs(
        "usage: modemhost --state DIR --users FILE [--link PATH] [--log FILE]\n"
        "                 [--protocol zmodem|kermit] [--busy NUMBER]... [--no-carrier NUMBER]...\n"
        "                 [--max-upload BYTES] [--drop-in-transfer] [--no-prompt]\n",
        stderr);
    return 2;
}

// The two flags without a value are matched first; every other key takes the next argument, so a
// key left last without one fails the parse, as does any unknown key. Repeated --busy and
// --no-carrier add to their sets, while other repeated keys keep the last value.
bool ParseArgs(int argc, char** argv, modemhost::ModemOptions& o, std::string& log) {
    for (int i = 1; i < argc; ++i) {
        const std::string key = argv[i];
        if (key == "--drop-in-transfer") {
            o.drop_in_transfer = true;
            continue;
        }
        if (key == "--no-prompt") {
            o.no_prompt = true;
            continue;
        }
        if (i + 1 >= argc) return false;
        const std::string value = argv[++i];
        if (key == "--state") {
            o.state = value;
        } else if (key == "--users") {
            o.users_file = value;
        } else if (key == "--link") {
            o.link = value;
        } else if (key == "--log") {
            log = value;
        } else if (key == "--busy") {
            o.busy.insert(value);
        } else if (key == "--no-carrier") {
            o.no_carrier.insert(value);
        } else if (key == "--protocol") {
            const auto protocol = platform::serial::ProtocolNamed(value);
            if (!protocol) return false;
            o.protocol = *protocol;
        } else if (key == "--max-upload") {
            char* end = nullptr;
            // "10k" stops end at 'k' and is refused, as are "", "0" and "-5".
            const long long n = std::strtoll(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || n <= 0) return false;
            o.max_upload = static_cast<std::uint64_t>(n);
        } else {
            return false;
        }
    }
    // --state and --users are required; everything else has a default.
    return !o.state.empty() && !o.users_file.empty();
}

}  // namespace

int main(int argc, char** argv) {
    modemhost::ModemOptions options;
    std::string log_file;
    if (!ParseArgs(argc, argv, options, log_file)) return Usage();
    std::string error;
    // The users are only checked here and then dropped: the modem rereads the file at each login
    // and upload, so edits need no restart.
    if (!edihost::LoadUsers(options.users_file, &error)) {
        std::fprintf(stderr, "modemhost: %s\n", error.c_str());
        return 1;
    }
    edihost::Store store(options.state);
    if (!store.Init(&error)) {
        std::fprintf(stderr, "modemhost: %s\n", error.c_str());
        return 1;
    }
    // SIGINT and SIGTERM only clear the flag. SIGPIPE is ignored, so a write to a line the caller
    // has closed fails with an error instead of ending the process.
    struct sigaction stop {};
    stop.sa_handler = Stop;  // no restart: the waits return and see the flag
    ::sigaction(SIGINT, &stop, nullptr);
    ::sigaction(SIGTERM, &stop, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    const edihost::Logger log(log_file);
    // The path is printed as "DEVICE <path>" and flushed at once, so a reader on a pipe sees it.
    // This happens at Start and again whenever a dropped carrier makes a new line.
    modemhost::Modem modem(options, store, log, [](const std::string& terminal) {
        std::printf("DEVICE %s\n", terminal.c_str());
        std::fflush(stdout);
    });
    if (!modem.Start(&error)) {
        std::fprintf(stderr, "modemhost: %s\n", error.c_str());
        return 1;
    }
    // Returns once a signal clears g_running.
    modem.Serve(&g_running);
    return 0;
}
