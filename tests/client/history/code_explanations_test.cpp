// The explanation table against the code lists themselves: the library's headers, the stages
// of a send, and the bank's codes of the delivered tables. A code added to any of them without
// words for the clerk fails here.

#include "client/history/code_explanations.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <map>
#include <set>

namespace wardbank {
namespace {

QString Source(const char* path) {
    QFile f(QStringLiteral(WB_SOURCE_DIR "/") + path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path;
    return QString::fromUtf8(f.readAll());
}

// The text of a namespace block, or (no name) of the outer namespace before its first inner one.
QString Block(const QString& text, const QString& name) {
    if (name.isEmpty()) {
        static const QRegularExpression opening("\nnamespace \\w+ \\{");
        const qsizetype outer = text.indexOf(opening);
        const qsizetype inner = text.indexOf(opening, outer + 1);
        return text.mid(outer, inner - outer);
    }
    const qsizetype from = text.indexOf("namespace " + name + " {");
    EXPECT_GE(from, 0) << name.toStdString();
    return text.mid(from, text.indexOf("}  // namespace " + name, from) - from);
}

// The numbers of "inline constexpr int kName = N;" in a text, by name.
std::map<QString, QString> Constants(const QString& text) {
    std::map<QString, QString> found;
    static const QRegularExpression constant("inline constexpr int (k\\w+) = (-?\\d+);");
    for (const auto& m : constant.globalMatch(text))
        found[m.captured(1)] = m.captured(2);
    return found;
}

struct CodeList {
    TCodeList list;
    std::map<QString, QString> codes;  // name -> code
};

std::vector<CodeList> CodeLists() {
    const QString results = Source("keelbox/frame/result_codes.h");
    std::vector<CodeList> lists = {
        {TCodeList::Frame, Constants(Block(results, {}))},
        {TCodeList::Send, Constants(Block(results, "send_result"))},
        {TCodeList::Receive, Constants(Block(results, "receive_result"))},
        {TCodeList::List, Constants(Block(results, "list_result"))},
        {TCodeList::Session, Constants(Block(results, "session_error"))},
        {TCodeList::Script,
         Constants(Block(Source("keelbox/modem/script_interpreter.h"), "script_result"))},
        {TCodeList::Ppp, Constants(Source("keelbox/dialup/ppp_exports.h"))},
        {TCodeList::Flow, Constants(Source("keelbox/flows/tcp_flows.h"))},
        {TCodeList::Split,
         Constants(Block(Source("keelbox/receive/batch_split.h"), "split_result"))},
    };
    // A send and a receive also count their files: nothing (0) or some (1 and more).
    for (TCodeList counted : {TCodeList::Send, TCodeList::Receive})
        for (auto& l : lists)
            if (l.list == counted) l.codes.insert({{"none", "0"}, {"some", "1"}});
    // The stages of a send: "Name = N," inside its enum.
    CodeList stages{TCodeList::Stage, {}};
    const QString operation = Source("keelbox/flows/operation.h");
    const qsizetype from = operation.indexOf("enum class SendStage");
    static const QRegularExpression member("(\\w+) = (\\d+),");
    for (const auto& m :
         member.globalMatch(operation.mid(from, operation.indexOf("};", from) - from)))
        stages.codes[m.captured(1)] = m.captured(2);
    lists.push_back(stages);
    // The bank's codes as the delivered tables hold them.
    CodeList bank{TCodeList::Bank, {}};
    const QString seed = Source("client/data/sql/seed.sql");
    const qsizetype codes = seed.indexOf("INSERT INTO CodeP");
    static const QRegularExpression row("\\('(\\d{4})', '([^']*)'\\)");
    for (const auto& m : row.globalMatch(seed.mid(codes, seed.indexOf(';', codes) - codes)))
        bank.codes[m.captured(2)] = m.captured(1);
    lists.push_back(bank);
    return lists;
}

TEST(CodeExplanations, EveryCodeOfEveryListHasItsWordsAndNoneIsMadeUp) {
    std::set<std::pair<int, QString>> known;
    for (const CodeList& l : CodeLists()) {
        EXPECT_FALSE(l.codes.empty()) << CodeListName(l.list).toStdString();
        for (const auto& [name, code] : l.codes) {
            known.insert({int(l.list), code});
            const auto entry = ExplainCode(l.list, code);
            ASSERT_TRUE(entry) << CodeListName(l.list).toStdString() << " " << name.toStdString()
                               << " = " << code.toStdString() << " has no explanation";
            EXPECT_GT(qstrlen(entry->what), 0u);
            EXPECT_GT(qstrlen(entry->todo), 0u);
        }
    }
    for (const TCodeExplanation& entry : CodeExplanations())
        EXPECT_TRUE(known.count({int(entry.list), QString::fromLatin1(entry.code)}))
            << CodeListName(entry.list).toStdString() << " " << entry.code << " is in no code list";
}

TEST(CodeExplanations, LinesTellTheMoneyAndWhatToDo) {
    struct Case {
        TCodeList list;
        const char* code;
        TMoneyMoved money;
        const char* says;
    } cases[] = {
        {TCodeList::Send, "3", TMoneyMoved::Yes, "자료를 보냈습니다."},
        {TCodeList::Send, "-1", TMoneyMoved::Unclear, "\"도착함\" 또는 \"도착 안 함\""},
        {TCodeList::Stage, "0", TMoneyMoved::No, "다시 보내면 됩니다."},
        {TCodeList::Bank, "0001", TMoneyMoved::No, "잔액이 모자라"},
        {TCodeList::Session, "-2012", TMoneyMoved::No, "접속하지 못했습니다"},
    };
    for (const Case& c : cases) {
        const auto entry = ExplainCode(c.list, c.code);
        ASSERT_TRUE(entry) << c.code;
        EXPECT_EQ(entry->money, c.money) << c.code;
        const QString line = ExplanationLine(c.list, c.code);
        EXPECT_TRUE(line.contains(QString::fromUtf8(c.says))) << line.toStdString();
        EXPECT_TRUE(line.contains(MoneyMovedText(c.money))) << line.toStdString();
    }
    EXPECT_TRUE(
        ExplanationLine(TCodeList::Session, "-2099").contains(QStringLiteral("모르는 코드")));
}

}  // namespace
}  // namespace wardbank
