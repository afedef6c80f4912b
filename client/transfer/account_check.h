#pragma once
// The account-number component as the client calls it: one routine per export, taking and
// giving the client's own strings.

#include <QString>

namespace wardbank {

// True when the component accepts the account number (digits only or in display form) for
// the two-character bank code.
bool AccountNumberIsValid(const QString& bankCode, const QString& accountNo);

// The component's display form of the account number; empty when it wrote none.
QString AccountDisplayForm(const QString& bankCode, const QString& accountNo);

}  // namespace wardbank
