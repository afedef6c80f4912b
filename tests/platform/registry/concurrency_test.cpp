// Several processes writing one store at once: every write must land and none may be lost.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "tests/platform/registry/scratch.h"

namespace {

using platform::registry::Store;

constexpr int kWriters = 2;
constexpr int kRounds = 200;

// One writer process: each round makes a key every writer makes too (so creation races),
// writes a value of its own under one shared key and adds one to a shared counter. Returns
// the number of operations that failed.
int WriteRounds(const std::string& file, int writer) {
    std::string error;
    auto store = Store::Open(file, &error);
    if (!store) {
        std::fprintf(stderr, "writer %d: %s\n", writer, error.c_str());
        return kRounds * 3;
    }
    int failures = 0;
    const std::string tag = "w" + std::to_string(writer);
    for (int i = 0; i < kRounds; ++i) {
        auto item = store->OpenKey("Shared\\Item" + std::to_string(i), true);
        if (!item || !item->WriteInteger(tag, i)) ++failures;
        auto shared = store->OpenKey("SHARED", true);
        if (!shared || !shared->WriteText(tag + "-" + std::to_string(i), tag)) ++failures;
        auto counter = store->OpenKey("shared\\Counter", true);
        if (!counter || !counter->AddInteger("Total", 1)) ++failures;
        if (failures == 1 && error.empty()) {
            error = store->LastError();
            std::fprintf(stderr, "writer %d: %s\n", writer, error.c_str());
        }
    }
    return failures;
}

TEST(RegistryConcurrency, TwoProcessesWritingAtOnceLoseNothing) {
    // The file does not exist yet: the writers also race to set it up.
    const std::string file = registry_test::FreshStoreFile();

    // The writers wait on a pipe so that they start together.
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(gate[1]);
            char byte;
            (void)!read(gate[0], &byte, 1);  // returns at end of file, when the gate opens
            _exit(WriteRounds(file, w) == 0 ? 0 : 1);
        }
        writers.push_back(pid);
    }
    close(gate[0]);
    close(gate[1]);
    for (pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer had failures";
    }

    auto store = Store::Open(file);
    ASSERT_TRUE(store);
    auto shared = store->OpenKey("Shared", false);
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->ValueNames().size(), std::size_t{kWriters * kRounds});
    EXPECT_EQ(shared->SubKeyNames().size(), std::size_t{kRounds + 1});  // the items and Counter
    for (int i = 0; i < kRounds; ++i) {
        auto item = store->OpenKey("Shared\\Item" + std::to_string(i), false);
        ASSERT_TRUE(item) << i;
        for (int w = 0; w < kWriters; ++w) {
            const std::string tag = "w" + std::to_string(w);
            EXPECT_EQ(item->ReadInteger(tag), i) << tag << " item " << i;
            EXPECT_EQ(shared->ReadText(tag + "-" + std::to_string(i)), tag) << i;
        }
    }
    EXPECT_EQ(store->OpenKey("Shared\\Counter", false)->ReadInteger("Total"), kWriters * kRounds);
}

}  // namespace
