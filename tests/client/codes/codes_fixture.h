#pragma once
// The transfer fixture (a copy of the staged database with one institution, APT0001, scripted
// messages and a captured log) with the settings file of the test's own folder.

#include <QFile>

#include "client/settings/firm_ini.h"
#include "tests/client/transfer/transfer_fixture.h"

namespace wbtest {

class CodesFixture : public TransferFixture {
protected:
    QString SettingsPath() const { return folder_ + "Firm.ini"; }
    wardbank::FirmIni Settings() const { return wardbank::FirmIni(SettingsPath()); }
    QStringList BoxTexts() const {
        QStringList texts;
        for (const QString& t : messages_.Texts())
            texts << t;
        return texts;
    }
    QByteArray SettingsBytes() const {
        QFile f(SettingsPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

}  // namespace wbtest
