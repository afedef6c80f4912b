// The script parser: tokens, quotes, comments, line ends, the limits of the table and the
// refusal of unknown commands; and reading the file.

#include "keelbox/modem/script_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/text/cp949.h"

namespace keelbox {
namespace {

using Tokens = std::vector<std::string>;

// Flattens each parsed line into its command name followed by its arguments, so a case can be
// compared as nested string lists; names come out as the table stores them.
std::vector<Tokens> TokensOf(const ScriptTable& table) {
    std::vector<Tokens> out;
    for (const ScriptLine& line : table.lines) {
        Tokens tokens{line.name};
        tokens.insert(tokens.end(), line.arguments.begin(), line.arguments.end());
        out.push_back(tokens);
    }
    return out;
}

std::string Repeat(const std::string& line, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += line;
    return out;
}

// Builds a MESSAGE line with count arguments a0, a1 and so on, ending in CRLF, to probe the limit:
// 19 arguments are accepted and 20 refused.
std::string WithArguments(int count) {
    std::string line = "MESSAGE";
    for (int i = 0; i < count; ++i)
        line += " a" + std::to_string(i);
    return line + "\r\n";
}

// The tokens the parser should give for WithArguments(count).
Tokens MessageTokens(int count) {
    Tokens tokens{"MESSAGE"};
    for (int i = 0; i < count; ++i)
        tokens.push_back("a" + std::to_string(i));
    return tokens;
}

// An empty error means the script must be accepted with exactly these lines; a non-empty one means
// it must be refused with exactly that text. The name labels the instantiated test.
struct ParseCase {
    ParseCase(const char* n, std::string s, std::vector<Tokens> l, std::string e = {})
        : name(n), script(std::move(s)), lines(std::move(l)), error(std::move(e)) {}
    const char* name;
    std::string script;
    std::vector<Tokens> lines;  // when the script is accepted
    std::string error;          // when it is refused
};

class ScriptParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ScriptParse, GivesTheTableOrTheRefusal) {
    const ParseCase& c = GetParam();
    ScriptBuild build = ParseScript(c.script);
    if (!c.error.empty()) {
        // A refused build counts -1 lines.
        EXPECT_EQ(build.Count(), -1);
        EXPECT_EQ(build.error, c.error);
        return;
    }
    ASSERT_TRUE(build.table) << build.error;
    EXPECT_EQ(TokensOf(*build.table), c.lines);
    EXPECT_EQ(build.Count(), static_cast<int>(c.lines.size()));
}

// Comment and blank lines take no slot, so 301 ECHO commands spread over 903 text lines still fit,
// while 302 do not. A last line without a newline is read only if it has two or more characters,
// and "XY" is then refused as unknown. The explicit length 12 keeps the zero byte in the string,
// so the text after it is really present and ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptParse,
    ::testing::Values(
        ParseCase{"QuoteOpensMidToken", "SENDSTR ab\"c d\"e  x\n", {{"SENDSTR", "abc de", "x"}}},
        ParseCase{
            "HashInsideQuotesIsText", "MESSAGE \"a # b\" # a comment\n", {{"MESSAGE", "a # b"}}},
        ParseCase{"HashOutsideQuotesEndsTheLine", "SENDSTR ATZ#rest \"x\"\n", {{"SENDSTR", "ATZ"}}},
        ParseCase{"EmptyQuotesAreAnArgument", "JUMP \"\"\nJUMP\n", {{"JUMP", ""}, {"JUMP"}}},
        ParseCase{"QuoteLeftOpenEndsWithTheLine",
                  "MESSAGE \"open text\nQUIT\n",
                  {{"MESSAGE", "open text"}, {"QUIT"}}},
        ParseCase{"CommandsIgnoreCaseArgumentsKeepIt",
                  "  # heading\r\n\r\n\tlabel\tStart  3\rwaitStr Ok\n\n\r\rquit",
                  {{"LABEL", "Start", "3"}, {"WAITSTR", "Ok"}, {"QUIT"}}},
        ParseCase{"OnlyCommentsAndBlankLines", "# one\r\n   \r\n\t# two\r\n", {}},
        ParseCase{"SingleCharacterLastLineIsNotRead", "QUIT\nX", {{"QUIT"}}},
        ParseCase{"TwoCharacterLastLineIsRead", "QUIT\nXY", {}, "스크립트파일 구문(XY) 오류!"},
        ParseCase{"ZeroByteEndsTheText", std::string("QUIT\n\0BOGUS\n", 12), {{"QUIT"}}},
        ParseCase{"UnknownCommandRefusesTheFile",
                  "SENDSTR ATZ\nfoo bar\nQUIT\n",
                  {},
                  "스크립트파일 구문(FOO) 오류!"},
        ParseCase{"QuotedHashIsTheCommentCommand", "\"#\" x\n", {{"#", "x"}}},
        ParseCase{"NineteenArguments", WithArguments(19), {MessageTokens(19)}},
        ParseCase{"TwentyArguments",
                  WithArguments(20),
                  {},
                  "스크립트파일 구문(MESSAGE) 오류! 인수는 19개까지입니다."},
        ParseCase{"ThreeHundredOneLines", Repeat("ECHO\n# no slot\n\n", 301),
                  std::vector<Tokens>(301, Tokens{"ECHO"})},
        ParseCase{"ThreeHundredTwoLines",
                  Repeat("ECHO\n", 302),
                  {},
                  "스크립트파일 명령줄 초과! 명령줄은 301줄까지입니다."}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

// CP949 bytes inside quotes pass through unchanged, and the refusal names the unknown command as
// it was written.
TEST(ScriptParse, KoreanTextKeepsItsBytesAndUnknownKoreanCommandIsNamed) {
    const std::string text = platform::text::ToCp949("MESSAGE \"접속 중\"\n");
    ScriptBuild build = ParseScript(text);
    ASSERT_TRUE(build.table);
    EXPECT_EQ(build.table->lines[0].arguments[0], platform::text::ToCp949("접속 중"));

    build = ParseScript(platform::text::ToCp949("전송 x\n"));
    EXPECT_EQ(build.error, "스크립트파일 구문(전송) 오류!");
}

// The names are listed in code order: each command's value is minus its index, so SNDFILE at index
// 9 is -9. The lookup itself matches case, so "label" is unknown.
TEST(ScriptParse, EveryCommandNameIsKnownWithItsCode) {
    const char* names[] = {"LABEL",   "#",       "BEEP",    "DELAY",   "ECHO",    "DISPLAY",
                           "SETWJMP", "SETWSEC", "HOOKON",  "SNDFILE", "RCVFILE", "SENDSTR",
                           "WAITSTR", "RECVSTR", "JUMP",    "MESSAGE", "QUIT",    "EXIT",
                           "LOGCONN", "CLRETRY", "SENDDIR", "RECVDIR", "RCVRSLT", "ICCARD",
                           "INFORMA", "ASK",     "WARNING"};
    for (int code = 0; code < 27; ++code) {
        std::optional<ScriptCommand> command = LookUpScriptCommand(names[code]);
        ASSERT_TRUE(command) << names[code];
        EXPECT_EQ(static_cast<int>(*command), -code) << names[code];
        EXPECT_EQ(ScriptCommandName(*command), names[code]);
    }
    EXPECT_FALSE(LookUpScriptCommand("label"));
}

class ScriptFile : public ::testing::Test {
protected:
    std::filesystem::path folder =
        std::filesystem::path(std::getenv("WB_TEST_SCRATCH") ? std::getenv("WB_TEST_SCRATCH")
                                                             : "/tmp") /
        "scripts";
    // Each test starts from an empty folder.
    void SetUp() override {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    std::filesystem::path Write(const std::string& name, const std::string& bytes) {
        std::filesystem::path path = folder / name;
        // The temporary stream closes at the end of the statement, so the file is complete before
        // its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

TEST_F(ScriptFile, ReadsTheWholeFile) {
    ScriptBuild build = BuildScriptTable(Write("SEND.SCR", "SENDSTR ATZ|\r\nWAITSTR OK\r\n"));
    ASSERT_EQ(build.Count(), 2) << build.error;
    EXPECT_EQ(build.table->lines[1].command, ScriptCommand::WaitString);
}

// A missing file and a folder passed as the path both give the open error naming that path; an
// empty file has its own message, trailing space included.
TEST_F(ScriptFile, RefusesWhatCannotBeRead) {
    const std::filesystem::path missing = folder / "NONE.SCR";
    EXPECT_EQ(BuildScriptTable(missing).error,
              "스크립트파일(" + missing.string() + ") open오류![bs]");
    // A network with no script leaves the folder itself as the script path.
    EXPECT_EQ(BuildScriptTable(folder).error,
              "스크립트파일(" + folder.string() + ") open오류![bs]");
    EXPECT_EQ(BuildScriptTable(Write("EMPTY.SCR", "")).error, "스크립트 파일 읽을 수 없음 ");

    // A file one byte over kMaxScriptFileBytes is refused, and the size reported is one more than
    // the file's length.
    std::string huge(kMaxScriptFileBytes + 1, '#');
    EXPECT_EQ(BuildScriptTable(Write("HUGE.SCR", huge)).error,
              "사용가능한 메모리 부족 ==> size = " + std::to_string(kMaxScriptFileBytes + 2));
}

}  // namespace
}  // namespace keelbox
