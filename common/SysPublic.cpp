#include "SysPublic.h"

#include "ProgramSettings.h"

#include <QFile>
#include <QStandardPaths>

void keepToOwner(const QString &path, bool isFolder)
{
    QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    if (isFolder)
        mode |= QFile::ExeOwner | QFile::ExeUser;
    QFile::setPermissions(path, mode);
}

bool SaveSetting(const QString &name, const QString &value)
{
    return ProgramSettings::instance().setValue(name, value);
}

QString LoadSetting(const QString &name)
{
    return ProgramSettings::instance().text(name);
}

void finishSettingsWrites()
{
    ProgramSettings::instance().finish();
}

void settingsStoreMoved()
{
    ProgramSettings::instance().moved();
}

void keepStoreToOwner()
{
    ProgramSettings::instance().keepToOwner();
}

QString readConfigValue(const QString &name)
{
    return ProgramSettings::instance().textOrNothing(name);
}

QString settingsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/vlok");
}
