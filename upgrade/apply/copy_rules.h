#pragma once
// Where a downloaded file goes, and the copy that puts it there.

#include <filesystem>
#include <string>
#include <string_view>

namespace patchapply {

enum class Target { ProgramFolder, ScriptFolder, DataFolder };

// The text after the first "." of the name, lower-cased; empty for a name without one.
std::string Extension(std::string_view name);

// By extension: programs, libraries and texts beside the program, scripts in Script, the
// rest in Data. A name without an extension is a program file here (programs and libraries
// of this platform carry none, or ".so").
Target TargetFor(std::string_view name);

// The folder of a target below the program folder.
std::filesystem::path TargetFolder(const std::filesystem::path& programFolder, Target target);

// Copies the file into the folder, replacing the installed file of that name in whatever
// letter case it has (a server may spell names otherwise); a new file takes `name` when given,
// else its own. The bytes go to a temporary name in the target folder first and take the final
// name by a rename, so a copy that fails half way leaves the installed file as it was. The new
// file keeps the permission bits of the file it replaces (an executable stays executable); a
// new program (an ELF file or a script with "#!") is made executable, and nothing is left
// writable by group or others.
[[nodiscard]] bool InstallFile(const std::filesystem::path& from,
                               const std::filesystem::path& folder, std::string* error = nullptr,
                               const std::string& name = {});

// Whether installing a file of this name into the folder would replace the office's live
// database: an SQLite database there under that name (any letter case), or its journal.
bool ReplacesADatabase(const std::filesystem::path& folder, const std::string& name);

}  // namespace patchapply
