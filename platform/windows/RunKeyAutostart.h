#pragma once

#include "Autostart.h"

// The per-user Run key: HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run,
// value "KestrovaRefresher".
class RunKeyAutostart : public Autostart {
public:
    explicit RunKeyAutostart(const QString &program);

    bool isEnabled() const override;
    bool setEnabled(bool enabled) override;

private:
    QString m_program;
};
