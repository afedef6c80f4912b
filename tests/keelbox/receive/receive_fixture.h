#pragma once
// A receive folder, a result folder, a scripted view and a batch writer for the split tests.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "components/crunchlib/zip_unzip.h"
#include "keelbox/frame/recording_view.h"
#include "keelbox/receive/batch_split.h"
#include "tests/keelbox/frame/frame_fixture.h"

namespace keelbox::testing {

using Kind = RecordingView::Kind;

inline int CrunchZip(int, int mode, const char* name) {
    return crunch::RunZipUnzip(mode, name);
}

// An envelope header as the host writes it: one receiver, the given form and lengths.
inline std::string BatchHead(std::string_view sender, std::string_view doc, char form,
                             std::uint64_t plain, std::optional<std::uint64_t> packed = {}) {
    char line[128];
    char packedField[16] = "          ";
    if (packed)
        std::snprintf(packedField, sizeof packedField, "%010llu", (unsigned long long)*packed);
    std::snprintf(line, sizeof line, "<<NEHEAD>>1%c%010llu%s%-10.10s%-6.6s001kb01234   \r\n", form,
                  static_cast<unsigned long long>(plain), packedField, std::string(sender).c_str(),
                  std::string(doc).c_str());
    return line;
}

inline std::string PlainDoc(std::string_view doc, const std::string& body,
                            std::string_view sender = "BANK001") {
    return BatchHead(sender, doc, 'N', body.size()) + body;
}

class ReceiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        root_ = ScratchFolder(name);
        recv_ = root_ / "recv";
        result_ = root_ / "result";
        std::filesystem::create_directories(recv_);
        std::filesystem::create_directories(result_);
        user_.recvDir = recv_.string();
        user_.resultDir = result_.string();
    }

    // A document compressed the way the sender's side does it: header of form "C" with the
    // plain length at 12 and the packed length at 22, then the gzip body.
    std::string PackedDoc(std::string_view sender, std::string_view doc, const std::string& body,
                          std::optional<std::uint64_t> claimedPlain = {}) {
        std::filesystem::path plain = root_ / "PACK.TMP";
        WriteBytes(plain, body);
        EXPECT_EQ(crunch::RunZipUnzip(1, plain.string().c_str()), 1);
        std::string packed = ReadBytes(root_ / "PACK.TMZ");
        return BatchHead(sender, doc, 'C', claimedPlain.value_or(body.size()), packed.size()) +
               packed;
    }

    void WriteBatch(const std::string& bytes, const char* name = "EDIBATCH") {
        WriteBytes(recv_ / name, bytes);
    }

    int Split() {
        SplitContext context{user_, router_, flags_, &CrunchZip};
        return SplitBatch(context);
    }

    std::string Recv(const std::string& name) { return ReadBytes(recv_ / name); }
    std::string Result(const std::string& name) { return ReadBytes(result_ / name); }
    bool InRecv(const std::string& name) { return std::filesystem::exists(recv_ / name); }

    std::vector<std::string> Notices() const { return view_.Texts(Kind::Notice); }
    // The notices without the one that says where an unreadable batch was put aside.
    std::vector<std::string> FaultNotices() const {
        std::vector<std::string> said;
        for (std::string& text : Notices())
            if (text.rfind("읽을 수 없는 수신 자료를", 0) != 0) said.push_back(std::move(text));
        return said;
    }
    // Whether the split put the batch aside as unreadable (exactly one, and it is said):
    // the folder of such batches is emptied for the next case.
    bool PutAside() {
        const std::filesystem::path folder = recv_ / kUnreadableFolder;
        std::error_code ec;
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            (void)entry;
            ++count;
        }
        std::filesystem::remove_all(folder, ec);
        return count == 1 && FaultNotices().size() + 1 == Notices().size() && !InRecv("EDIBATCH");
    }

    std::filesystem::path root_, recv_, result_;
    UserInfo user_;
    RecordingView view_;
    MessageRouter router_{view_, false};
    ReceiveFlags flags_;
};

}  // namespace keelbox::testing
