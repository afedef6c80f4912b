#pragma once
// The sandbox dial-up service: a phonebook, the devices, users, and dials that pass through
// their states on a schedule. It answers the requests of the protocol in
// platform/dialup/sandbox_wire.h; the program (main.cpp) owns the socket and the clock.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialup/dialup_service.h"

namespace dialuphost {

using TimePoint = std::chrono::steady_clock::time_point;
namespace pd = platform::dialup;

struct Options {
    std::vector<pd::Device> devices;                 // default: one modem "Sandbox Modem"
    std::map<std::string, std::string> users;        // user -> password
    int refuseDial = 0;                              // DIAL refused at once with this number
    int failAuth = 0;                                // authentication ends with this number
    std::chrono::milliseconds step{10};              // between two states of a dial
    std::optional<std::filesystem::path> phonebook;  // kept across runs when given
};

// A message for one client: its id and the line.
struct Outgoing {
    int client;
    std::string line;
};

class DialupHost {
public:
    using Log = std::function<void(const std::string&)>;
    DialupHost(Options options, Log log);

    // Loads the phonebook file when there is one; false with a reason when it is unreadable.
    bool Load(std::string* error);

    // One request line of a client; the reply (and later reports) go to out.
    void Handle(int client, const std::string& line, TimePoint now, std::vector<Outgoing>* out);
    // A client went away: its dials go on, their reports go nowhere.
    void Gone(int client);
    // The reports due by now.
    void Tick(TimePoint now, std::vector<Outgoing>* out);
    // When the next report is due.
    std::optional<TimePoint> NextDue() const;

private:
    struct Step {
        TimePoint due;
        pd::ConnState state;
        int error;
    };
    struct Conn {
        std::string entry;
        std::string device;
        int client = -1;
        pd::ConnState state = pd::ConnState::OpenPort;
        int error = 0;
        std::vector<Step> steps;
    };

    std::vector<std::string> Dispatch(int client, const std::vector<std::string>& f, TimePoint now);
    std::vector<std::string> Dial(int client, const std::vector<std::string>& f, TimePoint now);
    std::vector<std::string> SetProps(const std::vector<std::string>& f);
    bool DeviceBusy(const std::string& device) const;
    void Save();

    Options options_;
    Log log_;
    std::map<std::string, pd::EntryProperties> phonebook_;
    std::map<pd::Handle, Conn> conns_;
    pd::Handle nextHandle_ = 1;
};

// A valid entry name: 1 to 256 bytes, no control character, no path separator, not only
// blanks and dots.
bool ValidEntryName(const std::string& name);

// The users file: "user password" a line; blank lines and lines starting with '#' skipped.
bool ReadUsers(const std::filesystem::path& file, std::map<std::string, std::string>* users,
               std::string* error);

}  // namespace dialuphost
