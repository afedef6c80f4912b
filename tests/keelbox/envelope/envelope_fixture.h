/*
 * Shared setup for the envelope tests. SetUp makes a scratch root per test with send and result
 * folders, and points the user's login and folders at them. Context bundles the user, the header
 * entries and the router into a PreparationContext, with the current operation kind and the crunch
 * zip routine. Head builds well-formed new-style header lines, used both as input and as expected
 * output. Tests that loop over cases call SetUp again between cases.
 */
#pragma once
// A send folder, a result folder and a scripted view for the preparation tests.

#include <gtest/gtest.h>

#include "components/crunchlib/zip_unzip.h"
#include "keelbox/envelope/preparation.h"
#include "keelbox/frame/recording_view.h"
#include "tests/keelbox/frame/frame_fixture.h"

namespace keelbox::envelope::testing {

using keelbox::testing::Cp;
using keelbox::testing::ReadBytes;
using keelbox::testing::WriteBytes;
using Kind = RecordingView::Kind;

// Adapts crunch::RunZipUnzip to the zip-function signature; the first argument is ignored.
inline int CrunchZip(int, int mode, const char* name) {
    return crunch::RunZipUnzip(mode, name);
}

// A header line of this test's user: sender "kb01234", one receiver.
inline std::string Head(std::string_view form, std::uint64_t length, std::string_view doc = "AP300",
                        std::string_view sender = "kb01234") {
    // Head lays the line out as "<<NEHEAD>>1", then the form, a 10-digit zero-padded length and 10
    // spaces. Then come the sender padded or cut to 10 characters from offset 32, the document
    // name padded or cut to 6 from offset 42, and the fixed "001BANK001   " from offset 48, ending
    // in CRLF. For example, Head("N", 3) is "<<NEHEAD>>1N0000000003          kb01234   AP300
    // 001BANK001   \r\n". A form long enough to pass 128 bytes would be truncated by snprintf.
    char line[128];
    std::snprintf(
        line, sizeof line, "<<NEHEAD>>1%.*s%010llu          %-10.10s%-6.6s001BANK001   \r\n",
        static_cast<int>(form.size()), form.data(), static_cast<unsigned long long>(length),
        std::string(sender).c_str(), std::string(doc).c_str());
    return line;
}

class EnvelopeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The folder name joins the suite and test names, so each test gets its own root.
        root_ = keelbox::testing::ScratchFolder(std::string(info->test_suite_name()) + "." +
                                                info->name());
        send_ = root_ / "send";
        result_ = root_ / "result";
        std::filesystem::create_directories(send_);
        std::filesystem::create_directories(result_);
        // The login ID matches the default sender that Head writes, so headers built by Head pass
        // the sender check.
        user_.loginId = "kb01234";
        user_.sendDir = send_.string();
        user_.resultDir = result_.string();
    }

    PreparationContext Context() {
        PreparationContext context{user_, entries_, router_};
        context.kind = kind_;
        context.zip = &CrunchZip;
        return context;
    }
    void AddEntry(std::string fileName, std::string doc, std::string receivers, int type = 0) {
        entries_.push_back({std::move(fileName), std::move(doc), std::move(receivers), type});
    }
    std::string Send(const std::string& name) { return ReadBytes(send_ / name); }
    std::filesystem::path Out() const { return root_ / "OUT"; }
    std::string ErrorLogText() { return ReadBytes(result_ / "ERROR.LOG"); }

    std::filesystem::path root_, send_, result_;
    UserInfo user_;
    std::vector<HeaderEntry> entries_;
    OperationKind kind_ = OperationKind::Send;
    RecordingView view_;
    // router_ is declared after view_, so the view is already constructed when the router is built
    // from it.
    MessageRouter router_{view_, false};
};

}  // namespace keelbox::envelope::testing
