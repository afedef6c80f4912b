// edihost: the sandbox EDI host.
//   edihost --port N --state DIR --users FILE [--log FILE] [--timeout S] [--compress MODE]
//           [--max-upload BYTES] [--reply-full-name] [--refuse REQUEST]
//           [--drop-at STEP] [--drop-random PERCENT[:SEED]]
//   edihost post --state DIR --to USER --kind ap200|notice|upgrade|file --file F
//           [--docname NAME] [--from ID] [--compress]
#include <malloc.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tools/edihost/post.h"
#include "tools/edihost/server.h"

namespace {

// Cleared by the SIGINT/SIGTERM handler. Serve checks it between connections and every half
// second, so a stop takes effect once the current session ends.
volatile bool g_running = true;
// Installed through sigaction with no flags, so a poll in Serve that the signal interrupts returns
// and the loop sees the cleared flag.
void Stop(int) {
    g_running = false;
}

// Every parse or validation failure returns 2, kept apart from the 1 used when setup or posting
// fails.
int Usage() {
    std::fputs(
        "usage: edihost --port N --state DIR --users FILE [--log FILE] [--timeout SECONDS]\n"
        "               [--compress none|marked|all] [--max-upload BYTES] [--reply-full-name]\n"
        "               [--refuse SEND_MSG|RECEIVE_MSG|GET_SENDRSLT|GET_RECEIVERSLT]\n"
        "               [--drop-at upload-begun|upload-stored|batch-sent|receipt-confirmed]\n"
        "               [--drop-random PERCENT[:SEED]]\n"
        "       edihost post --state DIR --to USER --kind ap200|notice|upgrade|file --file F\n"
        "               [--docname NAME] [--from ID] [--compress]\n",
        stderr);
    return 2;
}

// "--name value" pairs; the flags listed take no value.
bool ParseArgs(int argc, char** argv, int first, const std::vector<std::string>& flags,
               std::map<std::string, std::string>& out) {
    // Every token from `first` on must start with "--". A listed flag stores "1", and any other
    // key takes the next argument as its value, even if that begins with "--". A repeated key
    // keeps its last value, and a key at the very end with no value fails. Example: "--port 0
    // --reply-full-name" gives port "0" and reply-full-name "1".
    for (int i = first; i < argc; ++i) {
        std::string key = argv[i];
        if (!key.starts_with("--")) return false;
        key = key.substr(2);
        if (std::find(flags.begin(), flags.end(), key) != flags.end()) {
            out[key] = "1";
            continue;
        }
        if (i + 1 >= argc) return false;
        out[key] = argv[++i];
    }
    return true;
}

// Accepts only a whole non-negative decimal: strtoll must consume the entire text, so "12x" and ""
// fail, and "-3" parses but fails the sign check.
bool Number(const std::string& text, long long& out) {
    char* end = nullptr;
    out = std::strtoll(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && out >= 0;
}

// argv[1] is "post", so options start at index 2, and only --compress takes no value.
int RunPost(int argc, char** argv) {
    std::map<std::string, std::string> a;
    if (!ParseArgs(argc, argv, 2, {"compress"}, a)) return Usage();
    for (const char* need : {"state", "to", "kind", "file"})
        if (!a.count(need)) return Usage();
    const auto kind = edihost::ParsePostKind(a["kind"]);
    if (!kind) return Usage();
    edihost::PostRequest r{
        a["state"], a["to"], *kind, a["file"], a["docname"], a["from"], a.count("compress") > 0};
    std::string error;
    const auto doc = edihost::PostDocument(r, &error);
    if (!doc) {
        std::fprintf(stderr, "edihost post: %s\n", error.c_str());
        return 1;
    }
    std::printf("POSTED %s %s %s -> %s %llu\n", doc->id.c_str(), doc->document.c_str(),
                doc->sender.c_str(), doc->owner.c_str(),
                static_cast<unsigned long long>(doc->size));
    return 0;
}

int RunHost(int argc, char** argv) {
    std::map<std::string, std::string> a;
    if (!ParseArgs(argc, argv, 1, {"reply-full-name"}, a)) return Usage();
    // Defaults: a 30-second time-out and a 64 MiB upload limit (64 << 20 = 67108864 bytes). Port 0
    // is allowed and lets the kernel choose.
    long long port = 0, timeout = 30, max_upload = 64ll << 20;
    if (!a.count("port") || !a.count("state") || !a.count("users") || !Number(a["port"], port) ||
        port > 65535 || (a.count("timeout") && (!Number(a["timeout"], timeout) || timeout < 1)) ||
        (a.count("max-upload") && !Number(a["max-upload"], max_upload)))
        return Usage();
    edihost::HostOptions options;
    options.state = a["state"];
    options.users_file = a["users"];
    // The 3600 cap keeps the millisecond time-out that Serve computes (at most 3,600,000) within
    // an int.
    options.timeout_seconds = static_cast<int>(std::min(timeout, 3600ll));
    options.max_upload = static_cast<std::uint64_t>(max_upload);
    options.reply_full_name = a.count("reply-full-name") > 0;
    // Only the four exact request names are accepted. The session also refuses names that carry a
    // suffix on them, such as SEND_MSG_X.
    if (a.count("refuse")) {
        const std::string& refuse = a["refuse"];
        if (refuse != "SEND_MSG" && refuse != "RECEIVE_MSG" && refuse != "GET_SENDRSLT" &&
            refuse != "GET_RECEIVERSLT")
            return Usage();
        options.refuse = refuse;
    }
    if (a.count("drop-at")) {
        const auto& steps = edihost::DropSteps();
        // Checked against the same list the session uses, so every accepted step can actually
        // fire.
        if (std::find(steps.begin(), steps.end(), a["drop-at"]) == steps.end()) return Usage();
        options.drop_at = a["drop-at"];
    }
    if (a.count("drop-random")) {
        // PERCENT or PERCENT:SEED
        const std::string given = a["drop-random"];
        // Without a colon, substr(0, npos) takes the whole text and the seed stays 1. Example:
        // "25:7" gives 25 percent with seed 7, and "25" gives seed 1.
        const auto colon = given.find(':');
        long long percent = 0, seed = 1;
        if (!Number(given.substr(0, colon), percent) || percent > 100 ||
            (colon != std::string::npos && !Number(given.substr(colon + 1), seed)))
            return Usage();
        options.drop_percent = static_cast<int>(percent);
        options.drop_seed = static_cast<std::uint32_t>(seed);
    }
    const std::string compress = a.count("compress") ? a["compress"] : "none";
    if (compress == "marked")
        options.compress = edihost::CompressMode::Marked;
    else if (compress == "all")
        options.compress = edihost::CompressMode::All;
    else if (compress != "none")
        return Usage();

    // An empty path sends log lines to stderr.
    edihost::Logger log(a.count("log") ? std::filesystem::path(a["log"]) : std::filesystem::path());
    // The store, the users file and the key are all checked before the port opens, so a bad setup
    // never accepts a connection.
    edihost::Store store(options.state);
    std::string error;
    if (!store.Init(&error)) {
        std::fprintf(stderr, "edihost: %s\n", error.c_str());
        return 1;
    }
    // Only checks that the file loads; the result is dropped. Each login reads the file again, so
    // edits apply without a restart.
    if (!edihost::LoadUsers(options.users_file, &error)) {
        std::fprintf(stderr, "edihost: %s\n", error.c_str());
        return 1;
    }
    auto key = edihost::HostKey::LoadOrCreate(options.state, &error);
    if (!key) {
        std::fprintf(stderr, "edihost: %s\n", error.c_str());
        return 1;
    }
    // Uploads and batches run to tens of megabytes and the host serves one session after
    // another: freed buffers stay in the heap for the next session instead of going back to
    // the system, which would have each upload fault all its pages in afresh.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    // Together these keep allocations under 32 MiB in the heap and trim the heap only when 256 MiB
    // lies free at its top. Allocations of 32 MiB or more still use mmap.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    edihost::Listener listener;
    if (!listener.Open(static_cast<int>(port), &error)) {
        std::fprintf(stderr, "edihost: %s\n", error.c_str());
        return 1;
    }
    // A write to a peer that has gone fails with EPIPE instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    struct sigaction stop {};
    stop.sa_handler = Stop;
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);
    // Flushed right away, so a parent that started the host with --port 0 can read the chosen port
    // before connecting.
    std::printf("PORT %d\n", listener.port());
    std::fflush(stdout);
    log.Line("listening on 127.0.0.1:" + std::to_string(listener.port()) + " state " +
             options.state.string());
    // One generator, seeded once, serves all sessions, so with the same seed and the same requests
    // the drops repeat across runs.
    std::mt19937 drop_chance(options.drop_seed);
    // The context holds pointers to these locals, which live until Serve returns.
    edihost::HostContext host{options, &*key, &store, &log, &drop_chance};
    listener.Serve(host, &g_running);
    log.Line("stopped");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // "post" must come first to select posting; anything else runs the host.
    if (argc >= 2 && std::string(argv[1]) == "post") return RunPost(argc, argv);
    return RunHost(argc, argv);
}
