#pragma once
// The support bundle of a run: what the vendor needs to understand it, and nothing an office
// must keep to itself. A zip file with the run's record (run.json), the log lines of its
// minutes (log.txt), the settings of the installation with every password left out
// (settings.txt) and the program files with their sizes and digests (versions.txt).

#include <QString>

#include "client/data/data_module.h"
#include "client/history/run_record.h"
#include "client/settings/edi_config.h"

namespace wardbank {

// Whether a setting's name says it holds a secret (passwords, PINs, keys); such values never
// leave the office.
bool IsSecretSetting(const QString& name);

// Writes the bundle to file (through a temporary name, so a cut-short write leaves nothing
// half made); false with the reason.
bool WriteSupportBundle(TDM1& data, const Installation& installation, const TRunSummary& run,
                        const QString& file, QString* failure);

}  // namespace wardbank
