#pragma once
// The row scans the batch and group detail windows share: the search by resident, payer
// number and account, and the search for the next row with a bad bank code or account. They
// work on any row type with the fields Bigo, NapbuNo, BankCode and BankNo.

#include <QString>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "client/transfer/account_check.h"

namespace wardbank {

struct TRowSearch {
    QString resident, napbuNo, bankNo;  // empty: no condition
};

// The index of the first row from start on that meets every condition given.
template <class Row>
std::optional<int> FindMatchingRow(const std::vector<Row>& rows, int start,
                                   const TRowSearch& search) {
    for (int i = std::max(start, 0); i < int(rows.size()); ++i) {
        const Row& r = rows[std::size_t(i)];
        if (!search.resident.isEmpty() && r.Bigo != search.resident) continue;
        if (!search.napbuNo.isEmpty() && r.NapbuNo != search.napbuNo) continue;
        if (!search.bankNo.isEmpty() && r.BankNo != search.bankNo) continue;
        return i;
    }
    return std::nullopt;
}

struct TBadAccountRow {
    int index;
    bool badBank;  // else the account number is bad
};

// The first row from start on whose bank code is unknown or whose account does not pass the
// account check.
template <class Row>
std::optional<TBadAccountRow> FindBadAccountRow(
    const std::vector<Row>& rows, int start, const std::function<bool(const QString&)>& knownBank) {
    for (int i = std::max(start, 0); i < int(rows.size()); ++i) {
        const Row& r = rows[std::size_t(i)];
        if (!knownBank(r.BankCode)) return TBadAccountRow{i, true};
        if (!AccountNumberIsValid(r.BankCode, r.BankNo)) return TBadAccountRow{i, false};
    }
    return std::nullopt;
}

// The messages of the two scans.
inline QString BadAccountMessage(const std::optional<TBadAccountRow>& found) {
    if (!found) return QStringLiteral("커서 이후의 계좌번호 오류가 발견되지 않았습니다.");
    return found->badBank ? QStringLiteral("은행코드 오류가 발견되었습니다.")
                          : QStringLiteral("계좌번호 오류가 발견되었습니다.");
}
inline QString NoMatchingRowMessage(bool fromStart) {
    return fromStart ? QStringLiteral("조건에 해당하는 자료가 없습니다.")
                     : QStringLiteral("더이상 조건에 해당하는 자료가 없습니다.");
}

}  // namespace wardbank
