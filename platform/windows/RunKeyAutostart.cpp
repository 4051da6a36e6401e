/*
 * Turns the start at logon on and off through one value of the user's Run key. The value's
 * presence alone means enabled; its command is not compared with the current program.
 */
#include "RunKeyAutostart.h"

#include <QDir>
#include <QSettings>

namespace {
const QString RunKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString ValueName = QStringLiteral("KestrovaRefresher");
} // namespace

std::unique_ptr<Autostart> Autostart::create(const QString &program)
{
    return std::make_unique<RunKeyAutostart>(program);
}

RunKeyAutostart::RunKeyAutostart(const QString &program)
    : m_program(program)
{
}

bool RunKeyAutostart::isEnabled() const
{
    return QSettings(RunKey, QSettings::NativeFormat).contains(ValueName);
}

bool RunKeyAutostart::setEnabled(bool enabled)
{
    QSettings run(RunKey, QSettings::NativeFormat);
    // The quotes keep a path with spaces in one piece, and --minimized stays outside them as a
    // separate argument.
    if (enabled)
        run.setValue(ValueName,
            QStringList { QLatin1Char('"') + QDir::toNativeSeparators(m_program) + QLatin1Char('"'),
                QStringLiteral("--minimized") }
                .join(QLatin1Char(' ')));
    else
        run.remove(ValueName);
    // Writes now, so that the status below covers this change.
    run.sync();
    return run.status() == QSettings::NoError;
}
