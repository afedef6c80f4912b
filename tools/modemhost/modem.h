#pragma once
// The sandbox modem and the host behind it on one pseudo-terminal: Hayes commands while no
// call is up ("OK", "CONNECT 9600", "BUSY", "NO CARRIER"), then a login dialogue and the host's
// text exchanges with the files moved by sz/rz or gkermit. The host keeps its state where the
// TCP host does, with the same users, mailboxes and bank.

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/serial/file_transfer.h"
#include "tools/edihost/log.h"
#include "tools/edihost/session.h"
#include "tools/edihost/store.h"
#include "tools/edihost/users.h"
#include "tools/modemhost/pty.h"
#include "tools/modemhost/requests.h"

namespace modemhost {

// The login dialogue: the banner, then these prompts; the answers that end it.
inline constexpr const char* kBanner = "EDI HOST";
inline constexpr const char* kIdPrompt = "USERID:";
inline constexpr const char* kPasswordPrompt = "PASSWORD:";
inline constexpr const char* kLoginOk = "LOGIN OK";
inline constexpr const char* kLoginFailed = "LOGIN FAILED";

struct ModemOptions {
    std::filesystem::path state, users_file;
    std::filesystem::path link;  // empty: no link
    std::uint64_t max_upload = 64ull << 20;
    platform::serial::Protocol protocol = platform::serial::Protocol::Zmodem;
    std::set<std::string> busy, no_carrier;  // numbers answered "BUSY" / "NO CARRIER"
    bool drop_in_transfer = false;           // the first transfer loses the carrier
    bool no_prompt = false;                  // after CONNECT the host stays silent
};

class Modem {
public:
    // `announce` hears the terminal end's path whenever a new line is made.
    Modem(ModemOptions options, edihost::Store& store, const edihost::Logger& log,
          std::function<void(const std::string&)> announce);

    [[nodiscard]] bool Start(std::string* error);
    // Serves callers one after another until `keep_going` turns false.
    void Serve(const volatile std::sig_atomic_t* keep_going);

private:
    enum class Mode { Command, Escaped, Silent, AskId, AskPassword, Ready };
    struct PendingFile {
        std::filesystem::path file;
        std::vector<edihost::StoredDocument> fetched;  // counted as fetched once it arrived
        std::string what;
    };

    ModemOptions options_;
    edihost::Store& store_;
    const edihost::Logger& log_;
    std::function<void(const std::string&)> announce_;
    edihost::HostContext context_;
    Pty pty_;
    Mode mode_ = Mode::Command;
    Mode online_ = Mode::Silent;  // the dialogue's place while "+++" left it
    std::string line_;
    std::string user_, id_typed_;
    std::optional<std::string> upload_answer_;
    std::optional<PendingFile> pending_;
    bool dropped_ = false;
    const volatile std::sig_atomic_t* keep_going_ = nullptr;
    // A transfer ended or the line was made anew: the rest of what was read is dropped.
    bool line_changed_ = false;
    int checks_ = 0;         // line checks heard, their "NAK" not yet given
    bool blank_cr_ = false;  // the last byte ended a blank line

    void Log(const std::string& text) const;
    void Say(std::string_view text);
    void EndCall(const std::string& why);
    void Feed(std::string_view bytes);
    void OnlineByte(char c);
    void CommandLine(const std::string& line);
    void Dial(const std::string& number);
    void DialogueLine(const std::string& line);
    void CheckLogin(const std::string& password);
    void Request(const std::string& line);
    void AnswerLineCheck();
    void ReceiveUpload();
    // The upload's result: "UPLOADOK", "UPLOADFAIL1" (no file came) or "UPLOADFAIL2" (refused).
    std::string TakeUpload();
    void AnswerUpload();
    void OfferBatch(const HostRequest& request);
    void OfferList(const HostRequest& request, bool pipe);
    void OfferNotice();
    // Leaves the file ready for the caller's "ACK" and gives the go-ahead ("ACK" or "|").
    void Offer(const std::string& name, std::string_view bytes,
               std::vector<edihost::StoredDocument> fetched, const std::string& what,
               const std::string& go_ahead);
    void SendPending();
    std::filesystem::path WorkFolder(const char* name) const;
    platform::serial::TransferProgress Transfer(bool send, const std::filesystem::path& path);
    void DropCarrier(platform::serial::FileTransfer& transfer);
};

}  // namespace modemhost
