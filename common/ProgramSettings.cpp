#include "ProgramSettings.h"

#include "Diagnostics.h"
#include "OwnFile.h"
#include "SettingsStore.h"
#include "SysPublic.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {
SettingsWriter::Mark markOf(const QSettings &store)
{
    return store.format() == QSettings::IniFormat ? SettingsWriter::Mark::of(store.fileName())
                                                  : SettingsWriter::Mark {};
}
} // namespace

ProgramSettings &ProgramSettings::instance()
{
    static ProgramSettings settings;
    return settings;
}

ProgramSettings::ProgramSettings()
{
    SettingsWriter::instance().setOnWritten([](const QString &fileName, bool ok) { instance().written(fileName, ok); });
}

ProgramSettings::~ProgramSettings() = default;

// The store, read once and kept: a settings file of many keys is not parsed again for
// every value (QSettings keeps no parsed copy of a large file once its last reader goes).
// Each use looks whether the file changed on disk since (someone else wrote it) and reads
// it again only then. Made anew where the settings folder moved (a test's private home)
// and after a write that failed, so that nothing of it is kept pending.
QSettings &ProgramSettings::open()
{
    const QString where = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (!m_held || m_heldFor != where) {
        // Only a file is read as the settings: a FIFO in its place would hold the start
        // for good, and no settings file of anybody's runs to a gigabyte (one of 100 MB is
        // read in a second or two).
        constexpr qint64 MaxSettingsBytes = 100 * 1024 * 1024;
        OwnFile::keepOnlyAFile(settingsFolder() + QStringLiteral("/vlok.ini"), MaxSettingsBytes);
        m_held = openSettingsStore();
        m_heldFor = where;
        m_heldMark = markOf(*m_held);
    } else if (m_held->format() != QSettings::IniFormat) {
        m_held->sync();
    } else if (!SettingsWriter::instance().busy()) {
        // While a write of ours is under way the file is ours, and reading it would wait.
        // A sync that writes nothing reads the whole file again: asked for only when the
        // file changed since, and not by this program's own writes.
        const SettingsWriter::Mark now = markOf(*m_held);
        if (now != m_heldMark && now != SettingsWriter::instance().lastMark(m_held->fileName())) {
            m_held->sync(); // written by someone else since: read again
            m_heldMark = markOf(*m_held);
        } else {
            m_heldMark = now;
        }
    }
    if (m_held->status() == QSettings::FormatError)
        m_broken.insert(m_held->fileName());
    return *m_held;
}

bool ProgramSettings::unwritable(const QString &fileName)
{
    // Said once (as a warning, which shows without opting in to diagnostics), and again only
    // after it worked in between. The boxes keep their values for the run either way.
    if (!m_saidUnwritable) {
        m_saidUnwritable = true;
        const QString why = m_broken.contains(fileName)
            ? QCoreApplication::translate("SysPublic", "it is not a valid settings file")
            : QCoreApplication::translate("SysPublic", "it cannot be written");
        qCWarning(lcSettings).noquote() << QCoreApplication::translate(
            "SysPublic", "the settings are not saved: %1 (%2); what was entered stays for this run only")
                                               .arg(QDir::toNativeSeparators(fileName), why);
    }
    return false;
}

// Said on the GUI thread after each write of the file.
void ProgramSettings::written(const QString &fileName, bool ok)
{
    if (ok)
        m_saidUnwritable = false;
    else
        unwritable(fileName); // what failed is written with the next value
}

bool ProgramSettings::setValue(const QString &name, const QString &value)
{
    QSettings *store = &open();
    const auto failed = [this, &store] {
        const bool said = unwritable(store->fileName());
        m_held.reset(); // nothing of the failed write stays pending
        return said;
    };
    if (store->status() != QSettings::NoError || !store->isWritable() || m_broken.contains(store->fileName()))
        return failed();
    if (store->format() != QSettings::IniFormat) {
        // The registry: a value is written alone, at once.
        store->setValue(name, value);
        store->sync();
        if (store->status() != QSettings::NoError)
            return failed();
        m_saidUnwritable = false;
        Q_EMIT changed(name);
        return true;
    }
    // The file: written on the writer's thread; what can be known of its fate beforehand
    // is looked at here (the file is replaced through a new one made in its folder).
    const QString folder = QFileInfo(store->fileName()).absolutePath();
    if (!OwnFile::makeFolder(folder) || !QFileInfo(folder).isWritable())
        return failed();
    SettingsWriter::instance().write(store->fileName(), name, value);
    Q_EMIT changed(name);
    return true;
}

bool ProgramSettings::keep(
    const Settings::Key &key, const QString &value, const std::function<QString(const QString &stored)> &readsAs)
{
    if (value == readsAs(textOrNothing(key.key())))
        return true;
    return setValue(key.key(), value);
}

void ProgramSettings::finish()
{
    SettingsWriter::instance().finish();
}

void ProgramSettings::moved()
{
    finish();
    m_held.reset();
}

void ProgramSettings::keepToOwner()
{
    QSettings *store = &open();
    if (store->format() != QSettings::IniFormat)
        return;
    const QFileInfo file(store->fileName());
    if (file.exists())
        ::keepToOwner(file.absoluteFilePath(), false);
    if (QFileInfo(file.absolutePath()).isDir())
        ::keepToOwner(file.absolutePath(), true);
}

// The store's value, or else an earlier installation's.
QVariant ProgramSettings::stored(const QString &name)
{
    QSettings &store = open();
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

QString ProgramSettings::text(const QString &name)
{
    const QVariant v = stored(name);
    if (!v.isValid())
        return {};
    // An unquoted comma makes the INI reader return a list: the text as it was written.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QStringLiteral(", "));
    if (v.typeId() != QMetaType::QString)
        throw SettingError("stored value is not a string");
    return v.toString();
}

QString ProgramSettings::textOrNothing(const QString &name)
{
    try {
        return text(name);
    } catch (const SettingError &) {
        return {};
    }
}

QString ProgramSettings::value(const Settings::Key &key, const QString &fallback, QString *unreadable)
{
    if (unreadable)
        unreadable->clear();
    const QString taken = key.defaultValue ? key.fallback() : fallback;
    QString stored;
    try {
        stored = text(key.key());
    } catch (const SettingError &) {
        if (unreadable)
            *unreadable = QStringLiteral("(not text)");
        return taken;
    }
    if (stored.trimmed().isEmpty())
        return taken;
    if (Settings::hasControlCharacter(stored)) {
        if (unreadable)
            *unreadable = Settings::shownInLog(stored);
        return taken;
    }
    return stored;
}
