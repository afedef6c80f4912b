// upgradehost: the sandbox upgrade server.
//   upgradehost --folder DIR --manifest FILE [--ports A,B] [--log FILE]
//               [--announce-extra N] [--silent] [--refuse] [--deny-user ID]
//               [--sign PRIVATE [--serial N]]
// Serves the files of DIR named in the manifest ("name version" lines) to clients whose
// installed versions are older, on 127.0.0.1 ports A and B (default 7400,7401; 0 picks a
// free one). Prints "PORT n" for each port once it listens. --announce-extra announces more
// files than it sends, --silent never answers a login, --refuse listens on nothing so every
// connection is refused, --deny-user answers that user with "N". --sign signs the manifest with
// the vendor's private key at start (the serial: N, or the time of the start in seconds, which
// only grows) and sends UPGRADE.SIG as one more file of every download.

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tools/upgradehost/server.h"

namespace {

volatile std::sig_atomic_t g_running = 1;
void Stop(int) {
    g_running = 0;
}

int Usage() {
    std::fputs(
        "usage: upgradehost --folder DIR --manifest FILE [--ports A,B] [--log FILE]\n"
        "                   [--announce-extra N] [--silent] [--refuse] [--deny-user ID]\n"
        "                   [--sign PRIVATE [--serial N]]\n",
        stderr);
    return 2;
}

bool ParseArgs(int argc, char** argv, std::map<std::string, std::string>& out) {
    const std::vector<std::string> flags = {"silent", "refuse"};
    for (int i = 1; i < argc; ++i) {
        std::string key = argv[i];
        if (!key.starts_with("--")) return false;
        key = key.substr(2);
        if (std::find(flags.begin(), flags.end(), key) != flags.end()) {
            out[key] = "1";
        } else if (i + 1 < argc) {
            out[key] = argv[++i];
        } else {
            return false;
        }
    }
    return true;
}

bool ParsePorts(const std::string& text, std::uint16_t ports[2]) {
    unsigned a = 0, b = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%u,%u%c", &a, &b, &tail) != 2 || a > 65535 || b > 65535)
        return false;
    ports[0] = static_cast<std::uint16_t>(a);
    ports[1] = static_cast<std::uint16_t>(b);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> args;
    if (!ParseArgs(argc, argv, args) || !args.count("folder") || !args.count("manifest"))
        return Usage();
    std::uint16_t ports[2] = {7400, 7401};
    if (args.count("ports") && !ParsePorts(args["ports"], ports)) return Usage();
    upgradehost::ServerOptions options;
    std::string error;
    if (!upgradehost::ReadManifest(args["manifest"], args["folder"], &options.offers, &error)) {
        std::fprintf(stderr, "upgradehost: %s\n", error.c_str());
        return 1;
    }
    options.announceExtra =
        args.count("announce-extra") ? std::atoi(args["announce-extra"].c_str()) : 0;
    options.silent = args.count("silent") > 0;
    if (args.count("sign")) {
        std::ifstream in(args["sign"], std::ios::binary);
        const std::string key((std::istreambuf_iterator<char>(in)), {});
        const std::uint64_t serial = args.count("serial")
                                         ? std::strtoull(args["serial"].c_str(), nullptr, 10)
                                         : static_cast<std::uint64_t>(std::time(nullptr));
        options.signedManifest = upgradehost::SignOffers(options.offers, key, serial, &error);
        if (options.signedManifest.empty()) {
            std::fprintf(stderr, "upgradehost: cannot sign: %s\n", error.c_str());
            return 1;
        }
    }
    options.deniedUser = args.count("deny-user") ? args["deny-user"] : "";
    std::FILE* log = args.count("log") ? std::fopen(args["log"].c_str(), "a") : stdout;
    if (log == nullptr) {
        std::fprintf(stderr, "upgradehost: cannot open the log %s\n", args["log"].c_str());
        return 1;
    }
    std::signal(SIGTERM, Stop);
    std::signal(SIGINT, Stop);
    std::signal(SIGPIPE, SIG_IGN);

    platform::net::TcpListener listeners[2];
    const bool refuse = args.count("refuse") > 0;
    for (int i = 0; i < 2; ++i) {
        if (!refuse && !listeners[i].Listen(ports[i])) {
            std::fprintf(stderr, "upgradehost: cannot listen on port %u\n", ports[i]);
            return 1;
        }
        std::printf("PORT %u\n", refuse ? ports[i] : listeners[i].Port());
    }
    std::fflush(stdout);
    std::fprintf(log, "serving %zu file(s)%s\n", options.offers.size(), refuse ? ", refusing" : "");
    std::fflush(log);
    // Refusing, there is nothing to accept: the program only waits for its end.
    while (refuse && g_running)
        pause();
    while (g_running) {
        for (platform::net::TcpListener& listener : listeners) {
            platform::net::TcpSocket client = listener.Accept(100);
            if (!client.IsOpen()) continue;
            std::fprintf(log, "connection on port %u\n", listener.Port());
            upgradehost::Conversation(std::move(client), options, log).Run();
        }
    }
    return 0;
}
