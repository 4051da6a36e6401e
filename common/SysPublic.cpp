#include "SysPublic.h"

#include "Diagnostics.h"
#include "OwnFile.h"
#include "SettingsStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>

void keepToOwner(const QString &path, bool isFolder)
{
    QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    if (isFolder)
        mode |= QFile::ExeOwner | QFile::ExeUser;
    QFile::setPermissions(path, mode);
}

namespace {

// A store that cannot be written is said once (as a warning, which shows without opting
// in to diagnostics), and again only after it worked in between. The boxes keep their
// values for the run either way.
bool g_saidUnwritable = false;

// Settings files found not to be valid. QSettings says so only to the first reader of a
// file (later ones share its parsed copy), so it is remembered for the run: such a file
// is never written over, lest a hand edit we cannot read be lost.
QSet<QString> &brokenFiles()
{
    static QSet<QString> files;
    return files;
}

// The store, read once and kept: a settings file of many keys is not parsed again for
// every value (QSettings keeps no parsed copy of a large file once its last reader goes).
// Each use looks whether the file changed on disk since (someone else wrote it) and
// reads it again only then. Made anew where the settings folder moved (a test's private
// home) and after a write that failed, so that nothing of it is kept pending.
std::unique_ptr<QSettings> &heldStore()
{
    static std::unique_ptr<QSettings> store;
    return store;
}

// The file as last read or written here (its size and modification time): a sync that
// writes nothing reads the whole file again, so it is asked for only when this changed.
struct FileMark {
    qint64 size = -1;
    QDateTime modified;
    bool operator==(const FileMark &) const = default;
};
FileMark &heldMark()
{
    static FileMark mark;
    return mark;
}
FileMark markOf(const QSettings &store)
{
    if (store.format() != QSettings::IniFormat)
        return {};
    const QFileInfo file(store.fileName());
    return file.exists() ? FileMark { file.size(), file.lastModified() } : FileMark {};
}

QSettings &openStore()
{
    static QString heldFor;
    const QString where = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    std::unique_ptr<QSettings> &held = heldStore();
    if (!held || heldFor != where) {
        // Only a file is read as the settings: a FIFO in its place would hold the start
        // for good, and no settings file of anybody's runs to a gigabyte (one of 100 MB is
        // read in a second or two).
        constexpr qint64 MaxSettingsBytes = 100 * 1024 * 1024;
        OwnFile::keepOnlyAFile(settingsFolder() + QStringLiteral("/vlok.ini"), MaxSettingsBytes);
        held = openSettingsStore();
        heldFor = where;
        heldMark() = markOf(*held);
    } else if (held->format() != QSettings::IniFormat || markOf(*held) != heldMark()) {
        held->sync(); // written by someone else since: read again
        heldMark() = markOf(*held);
    }
    if (held->status() == QSettings::FormatError)
        brokenFiles().insert(held->fileName());
    return *held;
}

bool unwritable(const QSettings &store)
{
    if (!g_saidUnwritable) {
        g_saidUnwritable = true;
        const QString why = brokenFiles().contains(store.fileName())
            ? QCoreApplication::translate("SysPublic", "it is not a valid settings file")
            : QCoreApplication::translate("SysPublic", "it cannot be written");
        qCWarning(lcSettings).noquote() << QCoreApplication::translate(
            "SysPublic", "the settings are not saved: %1 (%2); what was entered stays for this run only")
                                               .arg(QDir::toNativeSeparators(store.fileName()), why);
    }
    return false;
}

} // namespace

bool SaveSetting(const QString &name, const QString &value)
{
    QSettings *store = &openStore();
    const auto failed = [&store] {
        const bool said = unwritable(*store);
        heldStore().reset(); // nothing of the failed write stays pending
        return said;
    };
    if (store->status() != QSettings::NoError || !store->isWritable() || brokenFiles().contains(store->fileName()))
        return failed();
    const bool isFile = store->format() == QSettings::IniFormat;
    const QString folder = QFileInfo(store->fileName()).absolutePath();
    if (isFile && QDir().mkpath(folder))
        keepToOwner(folder, true);
    store->setValue(name, value);
    store->sync();
    heldMark() = markOf(*store);
    // The file is rewritten whole on every write: its mode is set again each time.
    if (isFile && QFileInfo::exists(store->fileName()))
        keepToOwner(store->fileName(), false);
    if (store->status() != QSettings::NoError)
        return failed();
    g_saidUnwritable = false;
    return true;
}

void settingsStoreMoved()
{
    heldStore().reset();
}

void keepStoreToOwner()
{
    QSettings *store = &openStore();
    if (store->format() != QSettings::IniFormat)
        return;
    const QFileInfo file(store->fileName());
    if (file.exists())
        keepToOwner(file.absoluteFilePath(), false);
    if (QFileInfo(file.absolutePath()).isDir())
        keepToOwner(file.absolutePath(), true);
}

// The store's value, or else an earlier installation's.
static QVariant storedValue(const QString &name)
{
    QVariant v = openStore().value(name);
    if (v.isValid())
        return v;
    for (const auto &legacy : legacySettingsStores()) {
        v = legacy->value(name);
        if (v.isValid())
            break;
    }
    return v;
}

QString LoadSetting(const QString &name)
{
    const QVariant v = storedValue(name);
    if (!v.isValid())
        return {};
    // An unquoted comma makes the INI reader return a list: the text as it was written.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QStringLiteral(", "));
    if (v.typeId() != QMetaType::QString)
        throw SettingError("stored value is not a string");
    return v.toString();
}

QString readConfigValue(const QString &name)
{
    const QVariant v = storedValue(name);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

QString settingsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/vlok");
}
