#pragma once
// The platform's list of running processes, as far as the programs need it: is a given
// program file running, and how many times. A process is identified by the path of its
// executable; paths are compared upper-cased, the way the programs' files were compared on a
// platform whose names have no case.

#include <cstddef>
#include <string>
#include <vector>

namespace platform::process {

// The executable paths of the processes this user may inspect. A process whose executable
// cannot be read (another user's, or one ending meanwhile) is left out. When the first
// argument of a process names another existing file than its executable (a program started
// through a link), that path is listed too, once for that process.
std::vector<std::string> RunningExecutables();

// ASCII upper case, the comparison form of a path.
std::string ComparisonForm(const std::string& path);

// How many of the listed paths equal the given path without regard to case.
std::size_t CountMatches(const std::vector<std::string>& running, const std::string& path);

// The path of this process's own executable (empty when it cannot be read).
std::string OwnExecutable();

// Shorthands over RunningExecutables().
bool IsProcessRunning(const std::string& path);
std::size_t CountProcesses(const std::string& path);

}  // namespace platform::process
