#include "EngineHelpers.h"

#include "Diagnostics.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace EngineHelpers {

void prepare(bool sandboxOn)
{
    if (!sandboxOn)
        return; // without the sandbox the helpers read /etc/fonts themselves
    // Installed beside the program's own library folder; where it was built only for a
    // program that runs from the build tree itself. A copy elsewhere never loads a file
    // from the build machine's folder, which others may be able to write.
    const QString programDir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    QStringList candidates { QDir(programDir).filePath(QStringLiteral(KESTROVA_WARMUP_RELATIVE)) };
    const QString buildRoot = QFileInfo(QStringLiteral(KESTROVA_BUILD_ROOT)).canonicalFilePath();
    if (!buildRoot.isEmpty() && (programDir + QLatin1Char('/')).startsWith(buildRoot + QLatin1Char('/')))
        candidates << QStringLiteral(KESTROVA_WARMUP_BUILD_PATH);
    QString warmup;
    for (const QString &candidate : std::as_const(candidates)) {
        if (QFileInfo(candidate).isFile()) {
            warmup = QFileInfo(candidate).canonicalFilePath();
            break;
        }
    }
    if (warmup.isEmpty()) {
        qCDebug(lcApp) << "no font configuration warm-up for the web engine's helpers";
        return;
    }
    qCDebug(lcApp).noquote()
        << QStringLiteral("font configuration warm-up for the web engine's helpers: %1").arg(warmup);
    // Only the processes started from now on get it: the engine's helpers.
    const QByteArray existing = qgetenv("LD_PRELOAD");
    qputenv("LD_PRELOAD", existing.isEmpty() ? QFile::encodeName(warmup) : existing + ' ' + QFile::encodeName(warmup));
}

bool sandboxRefused()
{
    return ::geteuid() == 0;
}

bool graphicsDevice()
{
    // A GPU's render node; without one (a virtual machine, a headless server, Xvfb) OpenGL
    // is Mesa's software renderer.
    return !QDir(QStringLiteral("/dev/dri"))
                .entryList({ QStringLiteral("renderD*") }, QDir::System | QDir::Files | QDir::NoDotAndDotDot)
                .isEmpty();
}

} // namespace EngineHelpers
