// The session engine without a socket: the replies it refuses and the errors of each wait,
// then whole sessions recorded against the scripted host and fed again split at every
// boundary.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <thread>

#include "keelbox/crypto/session_cipher.h"
#include "keelbox/session/session_engine.h"
#include "platform/clock/transfer_pace.h"
#include "tests/keelbox/session/scripted_host.h"
#include "tests/keelbox/session/session_fixture.h"

namespace keelbox::test {
namespace {

using namespace session_error;
using platform::text::ToCp949;
namespace fs = std::filesystem;

// Drains the engine's queue: Output returns the pending bytes and ConsumeOutput marks them sent,
// repeated until HasOutput is false, since output may come in more than one piece.
std::string TakeOutput(SessionEngine& engine) {
    std::string out;
    while (engine.HasOutput()) {
        out.append(engine.Output());
        engine.ConsumeOutput(engine.Output().size());
    }
    return out;
}

class EngineTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = ScratchDir(testing::UnitTest::GetInstance()->current_test_info()->name());
        // SetUser supplies the login id, the password and the folder that received files go to.
        engine_.SetUser("user01", "secret", dir_);
    }
    // Runs the unencrypted key exchange up to the acknowledgement of SEND_SESSIONKEY.
    void ReachSessionKeyAck() {
        engine_.StartKeyExchange();
        TakeOutput(engine_);
        // The reply announces the size of the key blob that the next Feed delivers; the engine
        // then moves on to send its session key.
        engine_.Feed(HostNamed("GET_SERVERKEY", "", "258"));
        const Bytes blob = HostKey().ServerKeyBlob();
        engine_.Feed(std::string(blob.begin(), blob.end()));
        ASSERT_EQ(engine_.GetState(), SessionEngine::State::AwaitSessionKeyAck);
    }
    // A named reply as if a receive request had been answered.
    void AnswerRequest(const std::string& file, const std::string& size) {
        // Empty conditions are enough here; the reply sets the file name and size that a later
        // StartFetchFile uses.
        engine_.StartReceiveRequest({});
        TakeOutput(engine_);
        engine_.Feed(HostNamed("RECEIVE_MSG", file, size));
        ASSERT_TRUE(engine_.StepSucceeded());
    }

    fs::path dir_;
    // A fixed seed makes the cipher's output repeat from run to run.
    SeededRandom random_{7};
    CSessionCipher cipher_{random_};
    // Members are built in declaration order, so random_ exists before cipher_ and cipher_ before
    // engine_.
    SessionEngine engine_{cipher_};
};

TEST_F(EngineTest, KeyRequestGoesOutAsPlainGeneralRequest) {
    engine_.StartKeyExchange();
    const std::string out = TakeOutput(engine_);
    // The header is "size:" plus ten digits, 15 bytes, and carries the length of everything after
    // it.
    EXPECT_EQ(out.substr(0, 15), PackPacketHeader(out.size() - 15));
    EXPECT_NE(out.find("<NAME>GET_SERVERKEY</NAME>\n\t<LOGINID>user01</LOGINID>"),
              std::string::npos);
    // After sending, the engine waits for the tag of the reply's packet.
    EXPECT_EQ(engine_.CurrentWait(), SessionEngine::Wait::PacketTag);
}

// Every case runs on the same engine, so StartKeyExchange must start over from a failed state.
TEST_F(EngineTest, RefusedRepliesToTheKeyRequest) {
    struct Case {
        const char* what;
        std::string reply;
        int code;
        std::string text;
    } cases[] = {
        {"not a packet", "SIZE:0000000010<ACK></ACK>", kUnknownPacket, ""},
        {"length not digits", "size:00000x0010<ACK></ACK>", kUnknownPacket, ""},
        {"refusal instead of the name", HostAck("NAK", "99", "등록되지 않은 사용자입니다."),
         kServerMessage, "등록되지 않은 사용자입니다."},
        {"ACK with another name", HostNamed("GET_OTHER", "", "258"), kServerMessage, ""},
        {"no TYPE and another name", HostPacket("<X><NAME>OTHER</NAME></X>"), kNoNameTag, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine_.StartKeyExchange();
        TakeOutput(engine_);
        engine_.Feed(c.reply);
        EXPECT_EQ(engine_.GetState(), SessionEngine::State::Failed);
        EXPECT_EQ(engine_.Error().code, c.code);
        EXPECT_EQ(engine_.Error().text, c.text);
    }
}

TEST_F(EngineTest, ServerKeySizeZeroIsRefusedWithCode01) {
    // A size of zero, empty, negative or not a number is refused alike, and a NAK with code 01
    // goes back to the host.
    for (const char* size : {"0", "", "-3", "abc"}) {
        SCOPED_TRACE(size);
        engine_.StartKeyExchange();
        TakeOutput(engine_);
        engine_.Feed(HostNamed("GET_SERVERKEY", "", size));
        EXPECT_EQ(engine_.Error().code, kNoServerKeySize);
        const std::string out = TakeOutput(engine_);
        EXPECT_NE(out.find("<TYPE>NAK</TYPE>\n\t<CODE>01</CODE>\n\t<MSG>" +
                           ToCp949("서버키의 크기가 0 입니다.") + "</MSG>"),
                  std::string::npos);
    }
}

TEST_F(EngineTest, BadServerKeysFailTheExchange) {
    // Too long to be read at all, and read but unusable.
    engine_.StartKeyExchange();
    TakeOutput(engine_);
    // A key this large is refused when announced; a size of 10 is acknowledged, but 10 bytes of
    // 0x01 make no usable key.
    engine_.Feed(HostNamed("GET_SERVERKEY", "", "100000"));
    EXPECT_EQ(engine_.Error().code, kServerKeyFailed);

    engine_.StartKeyExchange();
    TakeOutput(engine_);
    engine_.Feed(HostNamed("GET_SERVERKEY", "", "10"));
    EXPECT_NE(TakeOutput(engine_).find("<TYPE>ACK</TYPE>"), std::string::npos);
    engine_.Feed(std::string(10, '\x01'));
    EXPECT_EQ(engine_.Error().code, kSessionKeyFailed);
}

TEST_F(EngineTest, AcknowledgementWithoutTypeFailsWithEmptyText) {
    ReachSessionKeyAck();
    const std::string request = TakeOutput(engine_);
    // After the key exchange, the session key goes out as user01.KEY with 160 bytes announced.
    EXPECT_NE(request.find("<FILENAME>user01.KEY</FILENAME>\n\t\t<FILESIZE>160</FILESIZE>"),
              std::string::npos);
    // An ACK document with no TYPE is a refusal whose text is taken from MSG, and is empty when
    // there is no MSG.
    engine_.Feed(HostPacket("<ACK>\n\t<CODE>00</CODE>\n\t<MSG>x</MSG>\n</ACK>"));
    EXPECT_EQ(engine_.Error().code, kServerMessage);
    EXPECT_EQ(engine_.Error().text, "x");

    ReachSessionKeyAck();
    TakeOutput(engine_);
    engine_.Feed(HostPacket("<ACK></ACK>"));
    EXPECT_EQ(engine_.Error().code, kServerMessage);
    EXPECT_EQ(engine_.Error().text, "");
}

// A timeout is reported by how far the packet got: no full tag, a tag with no size, or a payload
// shorter than announced (5 of 50 bytes). A closed peer is always kDisconnected.
TEST_F(EngineTest, EachWaitThatRunsOutHasItsOwnCode) {
    struct Case {
        const char* what;
        std::string fed;
        int timeout;
        int closed;
    } cases[] = {
        {"nothing", "", kPacketTimeout, kDisconnected},
        {"part of the tag", "siz", kPacketTimeout, kDisconnected},
        {"tag only", "size:", kNoPacketSize, kDisconnected},
        {"short payload", "size:0000000050<ACK>", kNoXmlPacket, kDisconnected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool timeout : {true, false}) {
            engine_.StartLogin();
            TakeOutput(engine_);
            engine_.Feed(c.fed);
            if (timeout) {
                engine_.OnTimeout();
            } else {
                engine_.OnPeerClosed();
            }
            EXPECT_EQ(engine_.Error().code, timeout ? c.timeout : c.closed);
        }
    }
    engine_.StartLogin();
    // A reset counts as a disconnect, while any other errno is a receive failure that keeps the
    // errno.
    engine_.OnReadError(ECONNRESET);
    EXPECT_EQ(engine_.Error().code, kDisconnected);
    engine_.StartLogin();
    engine_.OnReadError(EIO);
    EXPECT_EQ(engine_.Error().code, kReceiveFailed);
    EXPECT_EQ(engine_.Error().socketError, EIO);
    engine_.StartLogin();
    engine_.Cancel();
    EXPECT_EQ(engine_.Error().code, kUserStopped);
    EXPECT_FALSE(engine_.HasOutput());  // a cancel drops what was not yet sent
}

// Announced size 0: the engine answers with a NAK code 02 and stops, without an error code and
// without a file.
TEST_F(EngineTest, FileSizeZeroIsRefusedWithCode02AndNoError) {
    AnswerRequest("EDI1.DAT", "0");
    engine_.StartFetchFile();
    const std::string out = TakeOutput(engine_);
    EXPECT_NE(out.find("<TYPE>NAK</TYPE>\n\t<CODE>02</CODE>\n\t<MSG>" +
                       ToCp949("파일의 크기가 0 입니다.") + "</MSG>"),
              std::string::npos);
    EXPECT_FALSE(engine_.StepSucceeded());
    EXPECT_FALSE(engine_.Busy());
    EXPECT_EQ(engine_.Error().code, 0);
    EXPECT_FALSE(fs::exists(dir_ / "EDI1.DAT"));
}

// Blanks around the name and size are trimmed, but the size is compared as text, so "00" is not
// "0".
TEST_F(EngineTest, NoMessageReplyMeansNothingWaits) {
    AnswerRequest("NOMESSAGE", "0");
    EXPECT_TRUE(engine_.NothingWaits());
    AnswerRequest(" NOMESSAGE ", " 0 ");
    EXPECT_TRUE(engine_.NothingWaits());
    AnswerRequest("NOMESSAGE", "00");
    EXPECT_FALSE(engine_.NothingWaits());
}

// With an app type code, the reply may carry that code as a suffix or the bare name; any other
// suffix is refused, and without a code only the bare name is accepted.
TEST_F(EngineTest, ReceiveRepliesMayCarryTheRequestsNameOrTheBareOne) {
    struct Case {
        const char* appTypeCode;
        const char* replyName;
        bool accepted;
    } cases[] = {
        {"NRA", "RECEIVE_MSG_NRA", true}, {"NRA", "RECEIVE_MSG", true},
        {"NRA", " RECEIVE_MSG ", true},   {"NRA", "RECEIVE_MSG_ABC", false},
        {"", "RECEIVE_MSG", true},        {"", "RECEIVE_MSG_NRA", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.appTypeCode) + " / " + c.replyName);
        // The code stays set on the engine, so every case sets its own.
        engine_.SetAppTypeCode(c.appTypeCode);
        engine_.StartReceiveRequest({});
        TakeOutput(engine_);
        engine_.Feed(HostNamed(c.replyName, "NOMESSAGE", "0"));
        EXPECT_EQ(engine_.StepSucceeded(), c.accepted);
        EXPECT_EQ(engine_.NothingWaits(), c.accepted);
        if (!c.accepted) EXPECT_EQ(engine_.Error().code, kServerMessage);
    }
}

// No bytes at all gives kEmptyReceivedFile, some bytes give kFileReceiveFailed, and a read error
// or a cancel keeps its own code; in every case the work file is removed.
TEST_F(EngineTest, FetchFailuresRemoveThePartialFile) {
    struct Case {
        const char* what;
        std::string fed;
        std::function<void(SessionEngine&)> then;
        int code;
    } cases[] = {
        {"nothing came", "", [](SessionEngine& e) { e.OnPeerClosed(); }, kEmptyReceivedFile},
        {"nothing in time", "", [](SessionEngine& e) { e.OnTimeout(); }, kEmptyReceivedFile},
        {"cut short", "abc", [](SessionEngine& e) { e.OnPeerClosed(); }, kFileReceiveFailed},
        {"silent midway", "abc", [](SessionEngine& e) { e.OnTimeout(); }, kFileReceiveFailed},
        {"read error", "abc", [](SessionEngine& e) { e.OnReadError(EIO); }, kReceiveFailed},
        {"cancelled", "abc", [](SessionEngine& e) { e.Cancel(); }, kUserStopped},
    };
    // Files of the announced name and of the fixed name are there before and stay as they
    // were: the download has a name of its own until it is complete.
    WriteAll(dir_ / "EDI1.DAT", "kept");
    WriteAll(dir_ / "EDIBATCH", "older batch");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AnswerRequest("EDI1.DAT", "10");
        engine_.StartFetchFile();
        EXPECT_NE(TakeOutput(engine_).find("<TYPE>ACK</TYPE>"), std::string::npos);
        // The work file is created when the ACK goes out, before any content arrives.
        EXPECT_TRUE(fs::exists(dir_ / std::string(kFetchWorkFile)));
        engine_.Feed(c.fed);
        c.then(engine_);
        EXPECT_EQ(engine_.Error().code, c.code);
        EXPECT_FALSE(fs::exists(dir_ / std::string(kFetchWorkFile)));
        EXPECT_EQ(ReadAll(dir_ / "EDI1.DAT"), "kept");
        EXPECT_EQ(ReadAll(dir_ / "EDIBATCH"), "older batch");
    }
}

TEST_F(EngineTest, HostFileNamesOutsideTheFolderAreRefused) {
    // A name with a parent step, a separator, a drive prefix or nothing at all is refused before
    // any ACK goes out.
    for (const char* name : {"../evil", "a/b", "..", "", "C:boot"}) {
        SCOPED_TRACE(name);
        AnswerRequest(name, "10");
        engine_.StartFetchFile();
        EXPECT_EQ(engine_.Error().code, kCannotCreateReceiveFile);
        EXPECT_FALSE(engine_.HasOutput());
    }
    EXPECT_FALSE(fs::exists(dir_.parent_path() / "evil"));
}

TEST_F(EngineTest, UnencryptedFetchWritesTheBytesAndRenames) {
    AnswerRequest("EDI1.DAT", "6");
    engine_.StartFetchFile();
    TakeOutput(engine_);
    // Only the six announced bytes are written; the rest stays buffered for the next packet.
    engine_.Feed("abcdefsize:");  // the bytes after the file wait for the next step
    ASSERT_TRUE(engine_.StepSucceeded());
    EXPECT_EQ(ReadAll(engine_.FetchedFile()), "abcdef");
    EXPECT_FALSE(fs::exists(dir_ / "EDI1.DAT"));  // the host's name is not ours to write

    // The rename also removes a file whose name differs only in case.
    WriteAll(dir_ / "edibatch", "old");  // an older batch under another case goes too
    ASSERT_TRUE(engine_.RenameFetchedFile("EDIBATCH"));
    EXPECT_EQ(ReadAll(dir_ / "EDIBATCH"), "abcdef");
    EXPECT_EQ(engine_.FetchedFile(), dir_ / "EDIBATCH");
    EXPECT_FALSE(fs::exists(dir_ / "edibatch"));
    EXPECT_FALSE(fs::exists(dir_ / std::string(kFetchWorkFile)));

    engine_.StartLogout();
    TakeOutput(engine_);
    // Any bytes complete the logout step.
    engine_.Feed("0000000000");
    EXPECT_TRUE(engine_.StepSucceeded());  // the logout reply is not looked at

    // A newer batch replaces it, once it is complete.
    AnswerRequest("EDI2.DAT", "3");
    engine_.StartFetchFile();
    TakeOutput(engine_);
    engine_.Feed("xyz");
    ASSERT_TRUE(engine_.StepSucceeded());
    EXPECT_EQ(ReadAll(dir_ / "EDIBATCH"), "abcdef");  // untouched until the rename
    ASSERT_TRUE(engine_.RenameFetchedFile("EDIBATCH"));
    EXPECT_EQ(ReadAll(dir_ / "EDIBATCH"), "xyz");
}

TEST_F(EngineTest, RenameFailsWhenTheTargetCannotBeReplaced) {
    AnswerRequest("EDI1.DAT", "3");
    engine_.StartFetchFile();
    engine_.Feed("xyz");
    ASSERT_TRUE(engine_.StepSucceeded());
    // A non-empty directory under the target name cannot be replaced, so the rename fails and the
    // work file is deleted.
    fs::create_directories(dir_ / "EDIBATCH" / "inside");
    EXPECT_FALSE(engine_.RenameFetchedFile("EDIBATCH"));
    EXPECT_EQ(engine_.Error().code, kRenameFailed);
    EXPECT_FALSE(fs::exists(dir_ / std::string(kFetchWorkFile)));  // nothing left behind
    EXPECT_TRUE(fs::exists(dir_ / "EDIBATCH" / "inside"));
}

TEST_F(EngineTest, MissingOrEmptySendFilesAreRefusedUntouched) {
    // A missing file gives kNoSendFile and an empty one kEmptySendFile; nothing is sent and the
    // file is left as it was.
    engine_.StartSendFile(dir_ / "SENDFILE.TMP");
    EXPECT_EQ(engine_.Error().code, kNoSendFile);
    WriteAll(dir_ / "SENDFILE.TMP", "");
    engine_.StartSendFile(dir_ / "SENDFILE.TMP");
    EXPECT_EQ(engine_.Error().code, kEmptySendFile);
    EXPECT_EQ(fs::file_size(dir_ / "SENDFILE.TMP"), 0u);
    EXPECT_FALSE(engine_.HasOutput());
}

// ---- Whole sessions, recorded against the host and fed again in pieces ----

using Step = std::function<void(SessionEngine&)>;

// An ordered list of steps, each starting one engine operation, and the folder they work in.
struct Session {
    std::vector<Step> steps;
    fs::path folder;
};

// Record and Replay set the engine up the same way, so its output can match byte for byte.
void SetUpEngine(SessionEngine& engine, const fs::path& folder) {
    engine.SetUser("user01", "secret", folder);
    engine.SetAppTypeCode("NRA");
}

// Bytes in each direction, and the host script as it stood when the host finished, with the
// documents it received.
struct Recorded {
    std::string fromHost;
    std::string toHost;
    HostScript script;
};

// Runs the steps against the scripted host over a socket pair with plain blocking I/O.
Recorded Record(const Session& session, HostScript script) {
    // fds[0] is the engine's end and fds[1] the host thread's.
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    Recorded rec;
    rec.script = std::move(script);
    // The host thread fills rec.script by reference, so the script is read only after join.
    std::thread host([&] { RunHost(fds[1], rec.script); });
    // Seed 42 matches Replay, so both runs produce the same random-derived bytes.
    SeededRandom random(42);
    CSessionCipher cipher(random);
    SessionEngine engine(cipher);
    SetUpEngine(engine, session.folder);
    for (const auto& step : session.steps) {
        step(engine);
        // Each pass flushes the output; a step ends when the engine is no longer busy, and
        // otherwise the loop blocks for more host bytes.
        for (;;) {
            while (engine.HasOutput()) {
                const auto out = engine.Output();
                // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE.
                const ssize_t n = ::send(fds[0], out.data(), out.size(), MSG_NOSIGNAL);
                if (n <= 0) {
                    engine.OnWriteError(errno);
                    break;
                }
                // Only the bytes actually sent are recorded and consumed, so a partial send leaves
                // the rest queued.
                rec.toHost.append(out.substr(0, static_cast<std::size_t>(n)));
                engine.ConsumeOutput(static_cast<std::size_t>(n));
            }
            if (!engine.Busy()) break;
            char buffer[4096];
            const ssize_t n = ::recv(fds[0], buffer, sizeof buffer, 0);
            // An end of stream or a receive error is reported as a closed peer, and the engine's
            // state decides whether the loop goes on.
            if (n <= 0) {
                engine.OnPeerClosed();
                continue;
            }
            rec.fromHost.append(buffer, static_cast<std::size_t>(n));
            engine.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        }
        EXPECT_TRUE(engine.StepSucceeded()) << engine.Error().code;
    }
    ::shutdown(fds[0], SHUT_RDWR);
    host.join();
    ::close(fds[0]);
    ::close(fds[1]);
    return rec;
}

// Feeds the host's bytes in the given pieces; returns what the engine sent, or a failure
// note.
std::string Replay(const Session& session, const std::string& fromHost,
                   const std::function<std::size_t(std::size_t)>& pieceAt) {
    SeededRandom random(42);
    CSessionCipher cipher(random);
    SessionEngine engine(cipher);
    SetUpEngine(engine, session.folder);
    std::string toHost;
    std::size_t pos = 0;
    std::size_t step = 0;
    session.steps[0](engine);
    for (;;) {
        toHost += TakeOutput(engine);
        if (!engine.Busy()) {
            if (!engine.StepSucceeded()) {
                return "step " + std::to_string(step) + " failed " +
                       std::to_string(engine.Error().code);
            }
            if (++step == session.steps.size()) break;
            session.steps[step](engine);
            continue;
        }
        if (pos == fromHost.size()) return "starved in step " + std::to_string(step);
        // pieceAt may return any size, so it is capped at what remains.
        const std::size_t n = std::min(pieceAt(pos), fromHost.size() - pos);
        engine.Feed(std::string_view(fromHost).substr(pos, n));
        pos += n;
    }
    return pos == fromHost.size() ? toHost : "bytes left over";
}

// Binary streams compared without dumping them: where they part and what surrounds it.
bool ExpectSame(const std::string& got, const std::string& want) {
    if (got == want) return true;
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at])
        ++at;
    ADD_FAILURE() << "streams differ at byte " << at << " of " << got.size() << " / " << want.size()
                  << ": got \"" << got.substr(at > 40 ? at - 40 : 0, 80).c_str() << "\"";
    return false;
}

// Key exchange, login, a receive request, the fetch, its rename to EDIBATCH, the receipt
// acknowledgement and logout.
Session ReceiveSession(const fs::path& folder) {
    return {{
                [](SessionEngine& e) { e.StartKeyExchange(); },
                [](SessionEngine& e) { e.StartLogin(); },
                [](SessionEngine& e) {
                    e.StartReceiveRequest({"", "JE", "S1", "", "", "0", ""});
                },
                [](SessionEngine& e) { e.StartFetchFile(); },
                [](SessionEngine& e) { EXPECT_TRUE(e.RenameFetchedFile("EDIBATCH")); },
                [](SessionEngine& e) { e.StartReceiptAcknowledgement(); },
                [](SessionEngine& e) { e.StartLogout(); },
            },
            folder};
}

// Repeating letters: i = 0, 1, 2 give 'A', 'H', 'O'; since 7 and 26 share no factor, the pattern
// repeats every 26 bytes.
std::string Content(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>('A' + (i * 7) % 26);
    return s;
}

// The session is recorded once and then replayed once for every split point: the first piece ends
// at the split and the rest comes in one piece, so split 0 feeds it all at once.
TEST(EngineReplay, ReceiveSessionSplitAtEveryBoundary) {
    LoadOpenSslProviders();
    const fs::path folder = ScratchDir("replay_receive");
    const Session session = ReceiveSession(folder);
    HostScript script;
    script.key = &HostKey();
    script.deliverContent = Content(300);
    const Recorded rec = Record(session, std::move(script));
    ASSERT_TRUE(rec.script.finished);
    ASSERT_EQ(ReadAll(folder / "EDIBATCH"), Content(300));
    EXPECT_EQ(HostElement(rec.script.documents[2], "LOGINID"), "NRA2115");
    EXPECT_EQ(HostElement(rec.script.documents[3], "NAME"), "RECEIVE_MSG_NRA");

    for (std::size_t split = 0; split <= rec.fromHost.size(); ++split) {
        // Removing the output first makes each replay write it again.
        fs::remove(folder / "EDIBATCH");
        const std::string out = Replay(session, rec.fromHost, [&](std::size_t pos) {
            return pos < split ? split - pos : std::size_t(-1);
        });
        ASSERT_TRUE(ExpectSame(out, rec.toHost)) << "split at " << split;
        ASSERT_EQ(ReadAll(folder / "EDIBATCH"), Content(300)) << "split at " << split;
    }
}

// A non-ASCII user, password and conditions must reach the host's documents as the exact bytes
// ToCp949 produces.
TEST(EngineReplay, KoreanUserPasswordAndConditionsGoOutAsTheirCp949Bytes) {
    LoadOpenSslProviders();
    const fs::path folder = ScratchDir("replay_korean");
    const std::string user = ToCp949("관리소1"), password = ToCp949("비번1");
    const std::string partner = ToCp949("은행"), document = ToCp949("자료");
    const Session session{
        {
            [&](SessionEngine& e) {
                // Setting the user inside the first step replaces SetUpEngine's user in both the
                // recording and the replays.
                e.SetUser(user, password, folder);
                e.StartKeyExchange();
            },
            [](SessionEngine& e) { e.StartLogin(); },
            [&](SessionEngine& e) {
                e.StartReceiveRequest({partner, "JE", "S2", document, "", "0", ""});
            },
            [](SessionEngine& e) { e.StartLogout(); },
        },
        folder};
    HostScript script;
    script.key = &HostKey();
    const Recorded rec = Record(session, std::move(script));
    ASSERT_TRUE(rec.script.finished);
    const std::vector<std::string>& docs = rec.script.documents;
    ASSERT_GE(docs.size(), 4u);
    EXPECT_EQ(HostElement(docs[0], "LOGINID"), user);
    EXPECT_EQ(HostElement(docs[2], "USERID"), user);
    EXPECT_EQ(HostElement(docs[2], "PASSWD"), password);
    EXPECT_EQ(HostElement(docs[3], "LOGINID"), user);
    EXPECT_EQ(HostElement(docs[3], "USERID"), partner);
    EXPECT_EQ(HostElement(docs[3], "MSGNAME"), document);
}

TEST(EngineReplay, SessionsInFixedPieceSizes) {
    LoadOpenSslProviders();
    const fs::path folder = ScratchDir("replay_pieces");
    const std::string upload = Content(9000);
    const Session send{{
                           [](SessionEngine& e) { e.StartKeyExchange(); },
                           [](SessionEngine& e) { e.StartLogin(); },
                           [&](SessionEngine& e) {
                               WriteAll(folder / "SENDFILE.TMP", upload);
                               e.StartSendFile(folder / "SENDFILE.TMP");
                           },
                           [](SessionEngine& e) { e.StartLogout(); },
                       },
                       folder};
    HostScript sendScript;
    sendScript.key = &HostKey();
    const Recorded sent = Record(send, std::move(sendScript));
    EXPECT_EQ(sent.script.uploadedContent, upload);
    EXPECT_EQ(sent.script.uploadedName, "SENDFILE.TMP");
    // 9008 is the first multiple of 16 not below 9000.
    EXPECT_EQ(sent.script.uploadedSizeText, "9009");  // 1 + 16 * 563

    HostScript receiveScript;
    receiveScript.key = &HostKey();
    receiveScript.deliverContent = Content(9000);
    const Session receive = ReceiveSession(folder);
    const Recorded received = Record(receive, std::move(receiveScript));

    // The sizes straddle the 15-byte header, multiples of 16 and Record's 4096-byte reads, and the
    // largest exceeds any stream.
    for (std::size_t piece : {1, 2, 3, 5, 15, 16, 17, 258, 4095, 4096, 4097, 100000}) {
        SCOPED_TRACE(piece);
        ExpectSame(Replay(send, sent.fromHost, [&](std::size_t) { return piece; }), sent.toHost);
        ExpectSame(Replay(receive, received.fromHost, [&](std::size_t) { return piece; }),
                   received.toHost);
        // Every receive replay writes the same content again, so the file must hold it after each
        // size.
        EXPECT_EQ(ReadAll(folder / "EDIBATCH"), Content(9000));
    }
}

}  // namespace
}  // namespace keelbox::test

namespace keelbox::test {
namespace {

// The lowest-speed rule: each window must carry its share, the whole transfer must end by
// its size at that speed plus one window, and either figure 0 turns the rule off.
TEST(TransferPaceTest, WindowsAndTheDeadlineOfTheSize) {
    using platform::clock::TransferPace;
    using std::chrono::seconds;
    // A fixed default time point serves as the start, so no real clock is read.
    const TransferPace::Clock::time_point t0{};
    {
        // A rate of 0 turns the rule off even after an hour.
        TransferPace off(0, 60);
        off.Begin(t0, 0);
        EXPECT_FALSE(off.TooSlow(t0 + seconds(3600)));
    }
    {
        // With 100 bytes per second over 2 s windows, 150 bytes at 1 s is not judged yet, 210 at 2
        // s meets the 200 and opens a new window, and 199 in that window at 4 s falls short.
        TransferPace pace(100, 2);  // 200 bytes in each 2 s
        pace.Begin(t0, 0);
        pace.Moved(150);
        EXPECT_FALSE(pace.TooSlow(t0 + seconds(1)));  // the window is not over yet
        pace.Moved(60);
        EXPECT_FALSE(pace.TooSlow(t0 + seconds(2)));  // 210: a new window begins
        pace.Moved(199);
        EXPECT_TRUE(pace.TooSlow(t0 + seconds(4)));
    }
    {
        // 100 announced bytes at 100 per second take 1 s, plus a 5 s window, so the deadline is 6
        // s; by then the pace fails however many bytes have moved.
        TransferPace pace(100, 5);  // 100 bytes announced: done within 1 s + 5 s
        pace.Begin(t0, 100);
        pace.Moved(600);
        EXPECT_FALSE(pace.TooSlow(t0 + seconds(5)));
        pace.Moved(600);
        EXPECT_TRUE(pace.TooSlow(t0 + seconds(6)));
    }
}

}  // namespace
}  // namespace keelbox::test
