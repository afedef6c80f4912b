/*
 * Declares the command table and the functions it points to. Main looks a command up by name in
 * Commands() and, once the context has started, calls its run function with the arguments after
 * the command. The returned value is the exit code, and kExitUsage makes main print the usage.
 */
#pragma once
// The commands of wardbank-cli. Each lives in a file of its own and is listed here.

#include <span>

#include "client/cli/cli_context.h"

namespace wardbank::cli {

// Returns a view of a static table, so the span stays valid for the whole program.
std::span<const TCliCommand> Commands();

// The commands themselves.
int RunBatches(CliContext& context, const QStringList& arguments);
int RunMigrate(CliContext& context, const QStringList& arguments);
int RunHistory(CliContext& context, const QStringList& arguments);
int RunConnect(CliContext& context, const QStringList& arguments);
int RunImport(CliContext& context, const QStringList& arguments);
int RunSend(CliContext& context, const QStringList& arguments);
int RunReceive(CliContext& context, const QStringList& arguments);
int RunSendReceive(CliContext& context, const QStringList& arguments);
int RunReReceive(CliContext& context, const QStringList& arguments);
int RunResults(CliContext& context, const QStringList& arguments);
int RunExport(CliContext& context, const QStringList& arguments);
int RunReport(CliContext& context, const QStringList& arguments);
int RunUnclear(CliContext& context, const QStringList& arguments);
int RunResolve(CliContext& context, const QStringList& arguments);
int RunNew(CliContext& context, const QStringList& arguments);
int RunHold(CliContext& context, const QStringList& arguments);
int RunRelease(CliContext& context, const QStringList& arguments);
int RunDelete(CliContext& context, const QStringList& arguments);
int RunCopy(CliContext& context, const QStringList& arguments);
int RunRows(CliContext& context, const QStringList& arguments);

}  // namespace wardbank::cli
