#pragma once
// The installed-file registry as the upgrade client reads it, and the two files it leaves in
// its working folder when a run ends: Upgrade.ini (what was received) and Upgrade.Log.

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/registry.h"
#include "upgrade/fetch/upgrade_engine.h"

namespace patchline {

// "Software\PATCHDESK\" + product code.
std::string ProductKeyPath(std::string_view productCode);

// The entries under the product key in the order the registry lists them (names
// upper-cased, UTF-8). Reading stops without error at the first sub-key that cannot be
// opened or lacks a text Dir or Ver. Nothing when the product key cannot be opened.
std::optional<std::vector<InstalledFile>> ReadInstalledFiles(platform::registry::Store& store,
                                                             std::string_view productCode);

// The upgrade server's host: the text value Server under Software\PATCHDESK, else 127.0.0.1.
std::string ServerHost(platform::registry::Store& store);

// One 45-byte line per received file: name blank-padded to 30 bytes, version to 13, CR LF.
std::string FormatUpgradeIni(const std::vector<ReceivedFile>& files);

// CR LF, the dated separator line, CR LF, then every status line with CR LF (CP949).
std::string FormatUpgradeLog(const std::tm& now, const std::vector<std::string>& lines);

// The received files of an Upgrade.ini text, blanks around name and version removed; lines
// too short to hold a version, and empty fields, are left out.
std::vector<ReceivedFile> ParseUpgradeIni(std::string_view text);

// Writes Upgrade.ini in the folder; false when it cannot be created.
[[nodiscard]] bool WriteUpgradeIni(const std::filesystem::path& folder,
                                   const std::vector<ReceivedFile>& files);
// Appends to Upgrade.Log in the folder.
void AppendUpgradeLog(const std::filesystem::path& folder, const std::tm& now,
                      const std::vector<std::string>& lines);

}  // namespace patchline
