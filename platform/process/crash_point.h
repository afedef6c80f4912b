#pragma once
// Test-only fault injection: with WARDBANK_CRASH_AT set to the name of a step, the process
// ends abruptly (no clean-up, exit code 86) when it reaches that step, as if the machine had
// lost power there. The recovery tests use it to prove that a send is never charged twice and
// a bank answer never applied twice or lost. Never set it in an office.
//
// Steps of a send: "after-journal" (entries written, library not called), "after-library"
// (library returned, nothing recorded yet), "after-mark-sent" (batches marked and journalled).
// Steps of a receive: "after-receipt" (the library has the batch and told the host, nothing
// split yet), "before-apply" (document read, nothing applied), "after-apply" (applied and
// journalled, document still in the receive folder), "between-documents".

namespace platform::process {

inline constexpr int kCrashExitCode = 86;

// Ends the process when WARDBANK_CRASH_AT names this step.
void CrashPoint(const char* step);

}  // namespace platform::process
