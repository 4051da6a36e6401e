#include "PlatformChoice.h"

#include <QByteArray>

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

Drawing chooseDrawing(const Environment &env, bool graphicsDevice)
{
    if (!env("QT_QUICK_BACKEND").isEmpty() || !env("QT_XCB_GL_INTEGRATION").isEmpty())
        return Drawing::AsQtChooses;
    // Mesa told to draw in software has no device to draw with either.
    if (graphicsDevice && env("LIBGL_ALWAYS_SOFTWARE") != QLatin1String("1"))
        return Drawing::AsQtChooses;
    return Drawing::Software;
}

namespace {

    QtMessageHandler previousHandler = nullptr;

    // With software drawing chosen, the engine still asks once for OpenGL, and it and Qt say
    // as a warning that there is none: that is how it should be, and nobody needs to read it.
    void withoutOpenGlNotice(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type == QtWarningMsg
            && (message.startsWith(QLatin1String("No suitable graphics backend found"))
                || message.startsWith(QLatin1String("QXcbIntegration: Cannot create platform OpenGL context"))))
            return;
        previousHandler(type, context, message);
    }

} // namespace

QStringList applyDrawing(bool graphicsDevice)
{
    const Drawing drawing = chooseDrawing([](const char *name) { return qEnvironmentVariable(name); }, graphicsDevice);
    if (drawing == Drawing::AsQtChooses)
        return {};
    // Qt Quick (the engine's views draw through it) in software, and no OpenGL for X11
    // windows; the engine composites its pages in software.
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    if (!previousHandler)
        previousHandler = qInstallMessageHandler(withoutOpenGlNotice);
    return { QStringLiteral("--disable-gpu") };
}

} // namespace PlatformChoice
