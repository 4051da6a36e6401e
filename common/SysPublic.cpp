#include "SysPublic.h"

#include "Diagnostics.h"
#include "OwnFile.h"
#include "SettingsStore.h"
#include "SettingsWriter.h"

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

// The file as last read here: a sync that writes nothing reads the whole file again, so it
// is asked for only when the file changed since, and not by this program's own writes.
SettingsWriter::Mark &heldMark()
{
    static SettingsWriter::Mark mark;
    return mark;
}
SettingsWriter::Mark markOf(const QSettings &store)
{
    return store.format() == QSettings::IniFormat ? SettingsWriter::Mark::of(store.fileName())
                                                  : SettingsWriter::Mark {};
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
    } else if (held->format() != QSettings::IniFormat) {
        held->sync();
    } else if (!SettingsWriter::instance().busy()) {
        // While a write of ours is under way the file is ours, and reading it would wait.
        const SettingsWriter::Mark now = markOf(*held);
        if (now != heldMark() && now != SettingsWriter::instance().lastMark(held->fileName())) {
            held->sync(); // written by someone else since: read again
            heldMark() = markOf(*held);
        } else {
            heldMark() = now;
        }
    }
    if (held->status() == QSettings::FormatError)
        brokenFiles().insert(held->fileName());
    return *held;
}

bool unwritable(const QString &fileName)
{
    if (!g_saidUnwritable) {
        g_saidUnwritable = true;
        const QString why = brokenFiles().contains(fileName)
            ? QCoreApplication::translate("SysPublic", "it is not a valid settings file")
            : QCoreApplication::translate("SysPublic", "it cannot be written");
        qCWarning(lcSettings).noquote() << QCoreApplication::translate(
            "SysPublic", "the settings are not saved: %1 (%2); what was entered stays for this run only")
                                               .arg(QDir::toNativeSeparators(fileName), why);
    }
    return false;
}

// Said on the GUI thread after each write of the file.
void written(const QString &fileName, bool ok)
{
    if (ok)
        g_saidUnwritable = false;
    else
        unwritable(fileName); // what failed is written with the next value
}

} // namespace

bool SaveSetting(const QString &name, const QString &value)
{
    static const bool hooked = (SettingsWriter::instance().setOnWritten(written), true);
    Q_UNUSED(hooked);
    QSettings *store = &openStore();
    const auto failed = [&store] {
        const bool said = unwritable(store->fileName());
        heldStore().reset(); // nothing of the failed write stays pending
        return said;
    };
    if (store->status() != QSettings::NoError || !store->isWritable() || brokenFiles().contains(store->fileName()))
        return failed();
    if (store->format() != QSettings::IniFormat) {
        // The registry: a value is written alone, at once.
        store->setValue(name, value);
        store->sync();
        if (store->status() != QSettings::NoError)
            return failed();
        g_saidUnwritable = false;
        return true;
    }
    // The file: written on the writer's thread; what can be known of its fate beforehand
    // is looked at here (the file is replaced through a new one made in its folder).
    const QString folder = QFileInfo(store->fileName()).absolutePath();
    if (!OwnFile::makeFolder(folder) || !QFileInfo(folder).isWritable())
        return failed();
    SettingsWriter::instance().write(store->fileName(), name, value);
    return true;
}

void finishSettingsWrites()
{
    SettingsWriter::instance().finish();
}

void settingsStoreMoved()
{
    finishSettingsWrites();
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
    QSettings &store = openStore();
    if (store.format() == QSettings::IniFormat)
        if (const std::optional<QString> handedOver = SettingsWriter::instance().pending(store.fileName(), name))
            return *handedOver;
    QVariant v = store.value(name);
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
