#pragma once
// A run of the history in plain Korean: one line for the list of runs, and the whole run as a
// time line with every code explained and the households the bank refused.

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "client/data/data_module.h"
#include "client/history/run_record.h"

namespace wardbank {

// "12\t2026-12-13 10:00:05\tkim@office-2\t송수신\tTCP\t성공\t송신 2묶음 5건 690,000원"; a run
// without its end says how far it got, and a run whose batches are still unclear says what to
// do in the send journal's words.
QString RunSummaryLine(TDM1& data, const TRunSummary& run);

// The run's steps, one line each with their time, then the households of its batches that the
// bank refused, each with the bank's code explained.
QStringList RunTimeline(TDM1& data, const TRunSummary& run);

// The households the bank refused in the batches the run sent or applied answers to, each
// with the bank's code explained.
QStringList RunRefusals(TDM1& data, const TRunSummary& run);

// Whether a batch the run sent is still open in the send journal: the bank may have it, and
// the office must find out before it goes out again.
bool RunLeftUnclear(TDM1& data, const TRunSummary& run);

// The same for programs: the run's fields, and with steps its steps (each code with its
// explanation) and the refused households.
QJsonObject RunJson(TDM1& data, const TRunSummary& run, bool withSteps);

}  // namespace wardbank
