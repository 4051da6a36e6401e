#include "EngineHelpers.h"

#include "Diagnostics.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>

namespace EngineHelpers {

void prepare(bool sandboxOn)
{
    if (!sandboxOn)
        return; // without the sandbox the helpers read /etc/fonts themselves
    // Installed beside the program's own library folder; in a build tree, where it was built.
    const QString programDir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    QString warmup;
    for (const QString &candidate : { QDir(programDir).filePath(QStringLiteral(KESTROVA_WARMUP_RELATIVE)),
             QStringLiteral(KESTROVA_WARMUP_BUILD_PATH) }) {
        if (QFileInfo(candidate).isFile()) {
            warmup = QFileInfo(candidate).canonicalFilePath();
            break;
        }
    }
    if (warmup.isEmpty()) {
        qCDebug(lcApp) << "no font configuration warm-up for the web engine's helpers";
        return;
    }
    // Only the processes started from now on get it: the engine's helpers.
    const QByteArray existing = qgetenv("LD_PRELOAD");
    qputenv("LD_PRELOAD", existing.isEmpty() ? QFile::encodeName(warmup) : existing + ' ' + QFile::encodeName(warmup));
}

} // namespace EngineHelpers
