// The sample modem scripts shipped with the demo folder: every script the modem link may
// choose is there, reads without error, runs the transfers of its operation and jumps only
// to labels it declares.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "keelbox/modem/script_table.h"

namespace {

namespace fs = std::filesystem;
using keelbox::ScriptCommand;

// Scripts are read from the source tree, under the folder named by WB_SOURCE_DIR.
const fs::path kScripts = fs::path(WB_SOURCE_DIR) / "tools/demo/scripts";

// One shipped script: its file name and the exact sequence of transfer commands it must contain,
// with no others.
struct Expected {
    std::string name;
    std::vector<ScriptCommand> transfers;  // in this order
};

// Four scripts for each of the networks LEA, HII and 901, plus SEND_DIA.SCR, make thirteen. SDRV
// sends and then receives, and RECV runs Information before ReceiveFile.
std::vector<Expected> Shipped() {
    std::vector<Expected> all;
    for (const char* network : {"LEA", "HII", "901"}) {
        const std::string n = network;
        all.push_back({"SEND_" + n + ".SCR", {ScriptCommand::SendFile}});
        all.push_back(
            {"RECV_" + n + ".SCR", {ScriptCommand::Information, ScriptCommand::ReceiveFile}});
        all.push_back(
            {"SDRV_" + n + ".SCR", {ScriptCommand::SendFile, ScriptCommand::ReceiveFile}});
        all.push_back({"RSLT_" + n + ".SCR", {ScriptCommand::ReceiveResult}});
    }
    all.push_back({"SEND_DIA.SCR", {ScriptCommand::SendFile}});
    return all;
}

// Only these commands count as transfers; every other command is ignored when comparing against
// Expected::transfers.
bool IsTransfer(ScriptCommand c) {
    return c == ScriptCommand::SendFile || c == ScriptCommand::ReceiveFile ||
           c == ScriptCommand::ReceiveResult || c == ScriptCommand::Information;
}

TEST(SampleScripts, EveryScriptParsesRunsItsTransfersAndReachesItsLabels) {
    for (const Expected& e : Shipped()) {
        SCOPED_TRACE(e.name);
        // ASSERT ends the whole test function, not just this script. SCOPED_TRACE adds the script
        // name to the build error.
        const keelbox::ScriptBuild build = keelbox::BuildScriptTable(kScripts / e.name);
        ASSERT_TRUE(build.table) << build.error;
        std::set<std::string> labels;
        std::vector<ScriptCommand> transfers;
        bool dials = false, quits = false;
        // First pass: collect labels and transfers, and note whether the script sends the
        // "?DIALNO" placeholder and whether it quits. Every script must do both.
        for (const auto& line : build.table->lines) {
            if (line.command == ScriptCommand::Label) labels.insert(line.Argument(0));
            if (IsTransfer(line.command)) transfers.push_back(line.command);
            // The transfer commands need their words: RCVFILE and RCVRSLT the second one.
            if (line.command == ScriptCommand::ReceiveFile ||
                line.command == ScriptCommand::ReceiveResult)
                EXPECT_TRUE(line.Has(1));
            if (line.command == ScriptCommand::SendFile) EXPECT_TRUE(line.Has(0));
            dials = dials ||
                    (line.command == ScriptCommand::SendString && line.Argument(0) == "?DIALNO");
            quits = quits || line.command == ScriptCommand::Quit;
        }
        EXPECT_EQ(transfers, e.transfers);
        EXPECT_TRUE(dials);
        EXPECT_TRUE(quits);
        // The second pass runs once all labels are known, so jumps to labels declared later are
        // accepted. Jump, ClearRetry and SetWaitJump target their first argument. WaitString
        // targets its arguments at odd indexes, e.g. 1, 3 and 5 of a line with six arguments.
        for (const auto& line : build.table->lines) {
            std::vector<std::string> targets;
            if (line.command == ScriptCommand::Jump || line.command == ScriptCommand::ClearRetry ||
                line.command == ScriptCommand::SetWaitJump)
                targets.push_back(line.Argument(0));
            if (line.command == ScriptCommand::WaitString)
                for (std::size_t i = 1; i < line.arguments.size(); i += 2)
                    targets.push_back(line.arguments[i]);
            // Empty targets are skipped. Every other target must be a declared label shorter than
            // 16 characters.
            for (const auto& t : targets)
                if (!t.empty())
                    EXPECT_TRUE(labels.count(t) && t.size() < 16) << line.name << " " << t;
        }
    }
}

}  // namespace
