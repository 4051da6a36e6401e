#include "PlatformChoice.h"

namespace PlatformChoice {

QString choose(const Environment &env, const QStringList &arguments)
{
    if (!env("QT_QPA_PLATFORM").isEmpty())
        return {};
    for (const QString &arg : arguments) {
        if (arg == QLatin1String("-platform") || arg == QLatin1String("--platform")
            || arg.startsWith(QLatin1String("-platform=")) || arg.startsWith(QLatin1String("--platform=")))
            return {};
    }
    const bool wayland = !env("WAYLAND_DISPLAY").isEmpty()
        || env("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
    if (wayland && !env("DISPLAY").isEmpty())
        return QStringLiteral("xcb");
    return {};
}

void apply(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QString platform = choose([](const char *name) { return qEnvironmentVariable(name); }, arguments);
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform.toLatin1());
}

} // namespace PlatformChoice
