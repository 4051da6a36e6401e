#pragma once

#include "Settings.h"
#include "SettingsWriter.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QSettings;

// The program's settings, one object: the per-user store behind LoadSetting and SaveSetting,
// read once and kept (read again only when someone else wrote it), the file written on a
// thread of its own, a store that cannot be written said once. It reads a value with its
// default where it cannot be read, writes a value only where it changes what a read gives,
// and says which key changed.
class ProgramSettings : public QObject {
    Q_OBJECT
public:
    static ProgramSettings &instance();
    ~ProgramSettings() override;

    // The stored text of `name`, "" where none is stored (LoadSetting). Throws SettingError
    // where the value is there and is not text.
    QString text(const QString &name);
    // The same, "" also where the value is not text.
    QString textOrNothing(const QString &name);
    // The value of `key` as the program takes it: its stored text; where none is stored (or
    // only blanks), or what is stored is not text or holds a control character (no value of
    // ours does), the key's default (or `fallback`, for a key whose defaults live elsewhere).
    // `unreadable`, if given, is then what was there, as the log may show it ("" where
    // nothing was).
    QString value(const Settings::Key &key, const QString &fallback = {}, QString *unreadable = nullptr);

    // Writes `value` under `name` (SaveSetting); false where the store did not take it.
    bool setValue(const QString &name, const QString &value);
    // Writes `value` under `key` only where it differs from what the stored text reads as
    // (`readsAs` is given the stored text, "" where there is none): a start that changes
    // nothing writes nothing, and a value that cannot be read is not written over until it
    // changes. True where the store holds it, or needed nothing.
    bool keep(
        const Settings::Key &key, const QString &value, const std::function<QString(const QString &stored)> &readsAs);

    // Waits until every value saved is in the file.
    void finish();
    // The store's place moved (QSettings::setPath): it is read anew from there.
    void moved();
    // The settings file and its folder as they are, kept to their owner.
    void keepToOwner();

Q_SIGNALS:
    // The store took a new value of `name`.
    void changed(const QString &name);

private:
    ProgramSettings();
    QSettings &open();
    QVariant stored(const QString &name);
    bool unwritable(const QString &fileName);
    void written(const QString &fileName, bool ok);

    std::unique_ptr<QSettings> m_held;
    QString m_heldFor;
    SettingsWriter::Mark m_heldMark; // the file as last read here
    // Settings files found not to be valid (QSettings says so to the first reader alone):
    // such a file is never written over, lest a hand edit we cannot read be lost.
    QSet<QString> m_broken;
    // A store that cannot be written is said once, and again only after it worked in between.
    bool m_saidUnwritable = false;
};
