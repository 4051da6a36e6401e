#pragma once

#include "Autostart.h"

// The XDG autostart entry: $XDG_CONFIG_HOME/autostart/kestrova-refresher.desktop.
class XdgAutostart : public Autostart {
public:
    explicit XdgAutostart(const QString &program, const QString &entryPath = defaultEntryPath());

    bool isEnabled() const override;
    bool setEnabled(bool enabled) override;

    static QString defaultEntryPath();
    // The entry's text, starting `program` with --minimized; `program` is quoted so that the
    // desktop reads it as one argument.
    static QByteArray entryText(const QString &program);

private:
    QString m_program;
    QString m_entryPath;
};
