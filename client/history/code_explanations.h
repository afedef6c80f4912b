#pragma once
// Every code a transfer run can end with, in words a clerk can act on: what happened, whether
// money may have moved, and what to do next. The codes come from the communication library
// (its results, the session's errors, the modem scripts and the PPP link), from the stage a
// send reached, and from the bank (the result codes of its answer).

#include <QString>
#include <optional>
#include <span>

namespace wardbank {

// The lists a code belongs to; the same number means different things in different lists.
enum class TCodeList {
    Frame,    // any call of the library refused before it began
    Send,     // the result of a send
    Receive,  // the result of a receive
    List,     // the result of a result-list request
    Session,  // an error of the session with the host
    Flow,     // the end of a transfer over the host session
    Split,    // splitting a received batch into documents
    Script,   // a modem script's result
    Ppp,      // the PPP link's result
    Stage,    // how far the upload of a failed send got
    Bank,     // the bank's result code of one household
};

// Whether the run may have moved money.
enum class TMoneyMoved {
    No,       // nothing reached the bank, or the bank did not transfer
    Unclear,  // the bank may have the document: nothing is sent again until the office knows
    Yes,      // the bank transferred
};

struct TCodeExplanation {
    TCodeList list;
    const char* code;  // the code as the run records it ("-2012", "0001")
    const char* what;  // what happened (UTF-8)
    TMoneyMoved money;
    const char* todo;  // what to do (UTF-8)
};

// The whole table, list by list.
std::span<const TCodeExplanation> CodeExplanations();

// The entry of a code; nothing for a code the table does not know (a newer library's).
std::optional<TCodeExplanation> ExplainCode(TCodeList list, const QString& code);

// The list's name in the history ("통신 결과", "은행 결과코드", ...).
QString CodeListName(TCodeList list);

// One line for the clerk: the code, what happened, the money and what to do.
QString ExplanationLine(TCodeList list, const QString& code);

// The words on money, the same for every code.
QString MoneyMovedText(TMoneyMoved money);

}  // namespace wardbank
