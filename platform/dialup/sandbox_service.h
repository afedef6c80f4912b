#pragma once
// The dial-up service played by the sandbox program tools/dialuphost, reached over a local
// (unix) socket with the protocol of sandbox_wire.h. One connection per service object; the
// service's dials and connections outlive it, as the platform's would.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialup/dialup_service.h"

namespace platform::dialup {

class SandboxService : public DialupService {
public:
    // Connects to the socket; nothing, with the system's error number, when nobody listens.
    static std::unique_ptr<SandboxService> Connect(const std::string& socketPath, int* systemError);
    ~SandboxService() override;

    int ValidateEntryName(const std::string& name) override;
    int GetEntryProperties(const std::string& name, EntryProperties* out) override;
    int SetEntryProperties(const std::string& name, const EntryProperties& props) override;
    int GetEntryDialParams(const std::string& name, DialParams* out) override;
    int DeleteEntry(const std::string& name) override;
    int Dial(const DialParams& params, DialNotify notify, Handle* handle) override;
    int GetConnectStatus(Handle handle, ConnectionStatus* out) override;
    int EnumConnections(std::vector<Connection>* out) override;
    int HangUp(Handle handle) override;
    int EnumDevices(std::vector<Device>* out) override;
    std::optional<std::string> ErrorText(int code) override;
    void Poll(int timeoutMs) override;

private:
    explicit SandboxService(int fd) : fd_(fd) {}
    // Sends one request and reads up to its reply; reports read on the way are kept for
    // Poll(). The reply's code (0 for OK) and its fields after OK or the code.
    int Request(const std::vector<std::string>& fields, std::vector<std::string>* reply);
    // Reads what the socket has within timeoutMs into complete lines; false when it is gone.
    bool ReadLines(int timeoutMs, std::vector<std::string>* lines);
    // A report line kept; false when the line is no report.
    bool KeepReport(const std::vector<std::string>& fields);
    void Lost();
    bool Deliver();

    struct Report {
        Handle handle;
        ConnState state;
        int error;
    };
    int fd_ = -1;
    std::string buffer_;
    std::vector<Report> reports_;
    std::map<Handle, DialNotify> dials_;
};

// The properties as fields of the protocol, and back (nothing when malformed).
std::vector<std::string> PropertyFields(const EntryProperties& props);
std::optional<EntryProperties> PropertiesFromFields(const std::vector<std::string>& fields,
                                                    std::size_t first);

}  // namespace platform::dialup
