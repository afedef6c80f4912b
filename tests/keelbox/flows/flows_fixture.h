#pragma once
// Headless transfer runs for the tests: a registry with the library's settings, the folders of
// one user, a display that records what the window would show, and a run of one kind from
// opening to closing.

#include <functional>
#include <string>
#include <vector>

#include "interfaces/crunchlib.h"
#include "keelbox/flows/transfer_run.h"
#include "keelbox/frame/recording_view.h"
#include "keelbox/frame/stored_password.h"
#include "tests/keelbox/frame/frame_fixture.h"

namespace keelbox::testing {

inline constexpr const char* kRoot = "Wardbank";

class RecordingDisplay : public TransferDisplay {
public:
    void Pump() override {
        ++pumps;
        if (onPump) onPump();
    }
    void Percent(int percent) override { percents.push_back(percent); }
    void FileTransferBegin(bool sending, std::uint64_t) override { fileWindows.push_back(sending); }
    void ShowDeliveryResults(const std::filesystem::path&) override { ++deliveryLists; }
    void ShowNoticeFile(const std::filesystem::path& file) override { notices.push_back(file); }
    void CloseWindow() override { closed = true; }

    int pumps = 0;
    std::function<void()> onPump;
    std::vector<int> percents;
    std::vector<bool> fileWindows;
    int deliveryLists = 0;
    std::vector<std::filesystem::path> notices;
    bool closed = false;
};

struct RunOutcome {
    bool opened = false;
    int send = 0;
    int receive = 0;
    bool stopFlag = false;
};

class FlowsTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        dir_ = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        for (const char* sub : {"send", "recv", "result", "marker"})
            std::filesystem::create_directories(dir_ / sub);
    }

    // The user's settings and host entry 0 at the port; notices go to the progress list.
    void Configure(const std::string& user, const std::string& password, int port,
                   const std::string& timeout = "5") {
        SetText(kRoot, kUserInfo, "LOGINID", user);
        ASSERT_TRUE(Section(kRoot, kUserInfo).WriteBinary("PASSWORDBIN", PasswordBinFor(password)));
        SetText(kRoot, kUserInfo, "SENDDIR", (dir_ / "send").string());
        SetText(kRoot, kUserInfo, "RECVDIR", (dir_ / "recv").string());
        SetText(kRoot, kUserInfo, "RESULTDIR", (dir_ / "result").string());
        SetInteger(kRoot, kUserInfo, "MESSAGECHECK", 1);
        SetInteger(kRoot, kComm, "COM-TYPE", 0);
        SetInteger(kRoot, kComm, "HOST-NAME", 0);
        SetText(kRoot, kComm, "HOST-IP0", "127.0.0.1");
        SetText(kRoot, kComm, "HOST-PORT0", std::to_string(port));
        SetText(kRoot, kComm, "HOST-TIMEOUT0", timeout);
    }

    // Opens a window of the kind and, when it opened, starts it after prepare had its say.
    RunOutcome Run(OpKind kind, const std::function<void(TransferRun&)>& prepare = {}) {
        state_.UseRoot(kRoot);
        CallContext context{state_, *store_, Settings(*store_, kRoot), view_};
        TransferServices services;
        services.zip = &ZipUnzip;
        services.unzip = &ZipUnzip;
        services.runProgram = [this](const std::filesystem::path& p) { programs_.push_back(p); };
        services.markerFolder = dir_ / "marker";
        TransferRun run(kind, context, display_, services);
        RunOutcome outcome;
        outcome.opened = run.Open();
        if (outcome.opened) {
            if (prepare) prepare(run);
            run.Start();
        }
        outcome.send = run.SendResult();
        outcome.receive = run.ReceiveResult();
        outcome.stopFlag = run.CancelRequested();
        return outcome;
    }

    bool Said(const std::string& text) const {
        for (const std::string& t : view_.AllTexts())
            if (t.find(text) != std::string::npos) return true;
        return false;
    }

    std::filesystem::path dir_;
    LibraryState state_;  // the library's, for the life of the test
    RecordingView view_;
    RecordingDisplay display_;
    std::vector<std::filesystem::path> programs_;
};

}  // namespace keelbox::testing
