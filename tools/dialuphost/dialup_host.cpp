/*
 * Answers the sandbox dial-up protocol: Handle splits a request line, Dispatch chooses by verb and
 * returns reply fields, and these are joined back into one reply line for the client. Phonebook
 * entries live in a map keyed by name; Load fills it once and Save rewrites the whole file after
 * each change. A DIAL does not connect at once. It records a Conn with a queue of timed steps, and
 * Tick, called by the owner with the current time, applies the steps that are due and emits EVENT
 * lines to the dialing client. NextDue tells the owner when to call Tick next.
 */
#include "tools/dialuphost/dialup_host.h"

#include <fstream>
#include <sstream>

#include "platform/dialup/sandbox_service.h"
#include "platform/dialup/sandbox_wire.h"

namespace dialuphost {
namespace {

// The reply code for a handle that is missing, not a positive number, or not in conns_.
constexpr int kInvalidHandle = 6;

std::string Err(int code) {
    return std::to_string(code);
}

std::vector<std::string> Error(int code) {
    return {"ERR", Err(code)};
}

}  // namespace

bool ValidEntryName(const std::string& name) {
    if (name.empty() || name.size() > 256) return false;
    // Rejects names made only of spaces and dots, such as ".", ".." or "   ", while "a." passes.
    if (name.find_first_not_of(" .") == std::string::npos) return false;
    // Bytes from 0x80 up pass, so multibyte names are accepted; control bytes, DEL and both path
    // separators are refused.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') return false;
    return true;
}

bool ReadUsers(const std::filesystem::path& file, std::map<std::string, std::string>* users,
               std::string* error) {
    std::ifstream in(file);
    if (!in) {
        *error = "cannot read users file " + file.string();
        return false;
    }
    // A later line for the same user replaces the earlier password, and words after the password
    // are ignored. Users already in the map are kept unless a line overwrites them.
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string user, password;
        // A line with a single word fails the whole file, even though the lines before it were
        // already added to users.
        if (!(words >> user >> password)) {
            *error = "users file: a line without user and password";
            return false;
        }
        (*users)[user] = password;
    }
    return true;
}

DialupHost::DialupHost(Options options, Log log)
    : options_(std::move(options)), log_(std::move(log)) {
    // With no devices given, the only device is a modem named "Sandbox Modem", so an entry naming
    // that device can be dialed.
    if (options_.devices.empty()) options_.devices.push_back({"modem", "Sandbox Modem"});
}

bool DialupHost::Load(std::string* error) {
    // With no phonebook path, entries live only in memory for this run.
    if (!options_.phonebook) return true;
    std::ifstream in(*options_.phonebook, std::ios::binary);
    if (!in) return true;  // a phonebook not written yet is empty
    for (std::string line; std::getline(in, line);) {
        // Each line holds the entry name in field 0 and its properties from field 1 on, the same
        // layout Save writes. A repeated name takes the later line's properties.
        auto fields = pd::SplitLine(line);
        auto props =
            fields && fields->size() > 1 ? pd::PropertiesFromFields(*fields, 1) : std::nullopt;
        // One bad line stops loading and leaves the lines read before it in phonebook_.
        if (!props || !ValidEntryName((*fields)[0])) {
            *error = "phonebook: a malformed line";
            return false;
        }
        phonebook_[(*fields)[0]] = std::move(*props);
    }
    return true;
}

void DialupHost::Save() {
    if (!options_.phonebook) return;
    // The new content goes to a sibling ".new" file that is then renamed over the phonebook, so
    // the old file is replaced only by a complete one.
    const std::filesystem::path temp = options_.phonebook->string() + ".new";
    {
        // The inner scope closes the stream before the rename, so the data is flushed first.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        for (const auto& [name, props] : phonebook_) {
            std::vector<std::string> fields{name};
            const auto rest = pd::PropertyFields(props);
            fields.insert(fields.end(), rest.begin(), rest.end());
            out << pd::JoinLine(fields);
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, *options_.phonebook, ec);
    // A failed rename is only logged: the change stays in memory and the client still gets OK.
    if (ec) log_("phonebook not saved: " + ec.message());
}

void DialupHost::Handle(int client, const std::string& line, TimePoint now,
                        std::vector<Outgoing>* out) {
    auto fields = pd::SplitLine(line);
    // A line that does not split, or splits into no fields, gets ERR 87 without reaching Dispatch;
    // every request line yields exactly one reply line.
    std::vector<std::string> reply =
        fields && !fields->empty() ? Dispatch(client, *fields, now) : Error(87);
    out->push_back({client, pd::JoinLine(reply)});
}

std::vector<std::string> DialupHost::Dispatch(int client, const std::vector<std::string>& f,
                                              TimePoint now) {
    const std::string& verb = f[0];
    // Takes the handle from a two-field request; a missing, extra, non-numeric, zero or negative
    // value yields no handle.
    auto handleOf = [&]() -> std::optional<pd::Handle> {
        const auto n = f.size() == 2 ? pd::FieldNumber(f[1]) : std::nullopt;
        if (!n || *n <= 0) return std::nullopt;
        return static_cast<pd::Handle>(*n);
    };
    if (verb == "VALIDATE" && f.size() == 2) {
        if (!ValidEntryName(f[1])) return Error(pd::kInvalidName);
        // OK only when the name is valid and not yet in the phonebook.
        return phonebook_.count(f[1]) ? Error(pd::kAlreadyExists) : std::vector<std::string>{"OK"};
    }
    if (verb == "GETPROPS" && f.size() == 2) {
        auto it = phonebook_.find(f[1]);
        if (it == phonebook_.end()) return Error(pd::kCannotFindEntry);
        std::vector<std::string> reply{"OK"};
        const auto fields = pd::PropertyFields(it->second);
        reply.insert(reply.end(), fields.begin(), fields.end());
        return reply;
    }
    if (verb == "SETPROPS") return SetProps(f);
    if (verb == "GETDIAL" && f.size() == 2) {
        auto it = phonebook_.find(f[1]);
        if (it == phonebook_.end()) return Error(pd::kCannotFindEntry);
        // The reply carries the entry's local phone number and an empty third field.
        return {"OK", it->second.localPhoneNumber, ""};
    }
    if (verb == "DELETE" && f.size() == 2) {
        // Save runs only when an entry was actually removed.
        if (phonebook_.erase(f[1]) == 0) return Error(pd::kCannotFindEntry);
        log_("entry deleted: " + f[1]);
        Save();
        return {"OK"};
    }
    // DIAL needs exactly four fields after the verb: entry, number, user and password.
    if (verb == "DIAL" && f.size() == 5) return Dial(client, f, now);
    if (verb == "STATUS") {
        const auto handle = handleOf();
        auto it = handle ? conns_.find(*handle) : conns_.end();
        // The state is sent as its integer value, followed by the connection's last error code.
        if (it == conns_.end()) return Error(kInvalidHandle);
        return {"OK", std::to_string(static_cast<int>(it->second.state)),
                std::to_string(it->second.error)};
    }
    if (verb == "HANGUP") {
        const auto handle = handleOf();
        // A well-formed handle that is not known still gets OK, so a second HANGUP is harmless.
        // Erasing the connection drops its pending steps and frees its device.
        if (!handle) return Error(kInvalidHandle);
        auto it = conns_.find(*handle);
        if (it != conns_.end()) {
            log_("hang-up: " + it->second.entry);
            conns_.erase(it);
        }
        return {"OK"};
    }
    if (verb == "CONNS" && f.size() == 1) {
        std::vector<std::string> reply{"OK"};
        // Handle and entry name pairs, in ascending handle order because conns_ is an ordered map.
        for (const auto& [handle, conn] : conns_) {
            reply.push_back(std::to_string(handle));
            reply.push_back(conn.entry);
        }
        return reply;
    }
    if (verb == "DEVICES" && f.size() == 1) {
        std::vector<std::string> reply{"OK"};
        for (const pd::Device& device : options_.devices) {
            reply.push_back(device.type);
            reply.push_back(device.name);
        }
        return reply;
    }
    if (verb == "ERRTEXT" && f.size() == 2) {
        const auto code = pd::FieldNumber(f[1]);
        // A code for which ServiceErrorText has no text is answered as an invalid parameter.
        auto text = code ? pd::ServiceErrorText(static_cast<int>(*code)) : std::nullopt;
        if (!text) return Error(pd::kInvalidParameter);
        return {"OK", *text};
    }
    // Unknown verbs end here, as do VALIDATE, GETPROPS, GETDIAL, DELETE, DIAL, CONNS, DEVICES and
    // ERRTEXT with the wrong number of fields.
    return Error(pd::kInvalidParameter);
}

std::vector<std::string> DialupHost::SetProps(const std::vector<std::string>& f) {
    // The fields from index 2 on are the properties; an existing entry is replaced whole, not
    // merged.
    if (f.size() < 2 || !ValidEntryName(f[1])) return Error(pd::kInvalidName);
    auto props = pd::PropertiesFromFields(f, 2);
    if (!props) return Error(pd::kInvalidParameter);
    // Checked before the assignment, because operator[] inserts the name.
    const bool created = phonebook_.count(f[1]) == 0;
    phonebook_[f[1]] = std::move(*props);
    log_(std::string(created ? "entry created: " : "entry updated: ") + f[1]);
    Save();
    return {"OK"};
}

bool DialupHost::DeviceBusy(const std::string& device) const {
    for (const auto& [handle, conn] : conns_)
        if (conn.device == device && conn.state != pd::ConnState::Disconnected) return true;
    return false;
}

std::vector<std::string> DialupHost::Dial(int client, const std::vector<std::string>& f,
                                          TimePoint now) {
    const std::string& entry = f[1];
    const std::string& number = f[2];
    const std::string& user = f[3];
    const std::string& password = f[4];
    auto it = phonebook_.find(entry);
    if (it == phonebook_.end()) return Error(pd::kCannotFindEntry);
    // The log shows what was dialed and by whom, never the password.
    log_("dial " + entry + " number " + number + " user " + user + " device " +
         it->second.deviceName);
    // The entry's device must be listed under that name with the type "modem"; a device of any
    // other type with the same name is refused.
    bool known = false;
    for (const pd::Device& device : options_.devices)
        known = known || (device.name == it->second.deviceName && device.type == "modem");
    if (!known) return Error(pd::kDeviceNotFound);
    // One live dial per device: a second DIAL on a modem that is still connecting or connected
    // gets port-not-available.
    if (DeviceBusy(it->second.deviceName)) return Error(pd::kPortNotAvailable);
    // Handles count up from 1 and are not reused within a run, not even those of refused dials.
    const pd::Handle handle = nextHandle_++;
    Conn conn{entry, it->second.deviceName, client, pd::ConnState::OpenPort, 0, {}};
    // A refused dial is still stored under a new handle as Disconnected, so STATUS and HANGUP work
    // on it. Its ERR reply carries the handle as a third field.
    if (options_.refuseDial != 0) {
        conn.state = pd::ConnState::Disconnected;
        conn.error = options_.refuseDial;
        conns_[handle] = conn;
        log_("dial refused: " + std::to_string(options_.refuseDial));
        return {"ERR", Err(options_.refuseDial), std::to_string(handle)};
    }
    // A configured authentication failure code overrides the user check. Otherwise an unknown user
    // or a wrong password gives the authentication-failure code.
    int error = options_.failAuth;
    const auto known_user = options_.users.find(user);
    if (error == 0 && (known_user == options_.users.end() || known_user->second != password))
        error = pd::kAuthenticationFailure;
    // Steps are spaced one options_.step apart from now. With 10 ms, OpenPort is due at +10 and
    // Authenticate at +50, then either a failed Authenticate at +60, or Authenticated at +60 and
    // Connected at +70.
    TimePoint due = now;
    for (pd::ConnState state :
         {pd::ConnState::OpenPort, pd::ConnState::PortOpened, pd::ConnState::ConnectDevice,
          pd::ConnState::DeviceConnected, pd::ConnState::Authenticate}) {
        conn.steps.push_back({due += options_.step, state, 0});
    }
    if (error != 0) {
        conn.steps.push_back({due += options_.step, pd::ConnState::Authenticate, error});
    } else {
        conn.steps.push_back({due += options_.step, pd::ConnState::Authenticated, 0});
        conn.steps.push_back({due += options_.step, pd::ConnState::Connected, 0});
    }
    conns_[handle] = std::move(conn);
    // OK only means the dial was accepted; its progress reaches the client later as EVENT lines
    // from Tick.
    return {"OK", std::to_string(handle)};
}

// The connections are kept, so they can still be queried or hung up by handle; a client of -1
// makes Tick send no reports.
void DialupHost::Gone(int client) {
    for (auto& [handle, conn] : conns_)
        if (conn.client == client) conn.client = -1;
}

void DialupHost::Tick(TimePoint now, std::vector<Outgoing>* out) {
    for (auto& [handle, conn] : conns_) {
        // When Tick runs late, several steps of a connection may be due; they are applied in
        // order, each with its own EVENT. The queue stays sorted because Dial appends steps with
        // rising due times.
        while (!conn.steps.empty() && conn.steps.front().due <= now) {
            const Step step = conn.steps.front();
            conn.steps.erase(conn.steps.begin());
            // A step with an error ends the dial as Disconnected, but its EVENT still reports the
            // step's own state along with the code.
            conn.state = step.error != 0 ? pd::ConnState::Disconnected : step.state;
            conn.error = step.error;
            if (step.error != 0)
                log_("dial failed: " + conn.entry + " " + std::to_string(step.error));
            else if (step.state == pd::ConnState::Connected)
                log_("connected: " + conn.entry);
            if (conn.client >= 0)
                out->push_back({conn.client, pd::JoinLine({"EVENT", std::to_string(handle),
                                                           std::to_string(int(step.state)),
                                                           std::to_string(step.error)})});
        }
    }
}

// Each connection's first step is its earliest, so the minimum over those fronts is the next due
// time. Nothing is returned when no dial has pending steps.
std::optional<TimePoint> DialupHost::NextDue() const {
    std::optional<TimePoint> next;
    for (const auto& [handle, conn] : conns_)
        if (!conn.steps.empty() && (!next || conn.steps.front().due < *next))
            next = conn.steps.front().due;
    return next;
}

}  // namespace dialuphost
