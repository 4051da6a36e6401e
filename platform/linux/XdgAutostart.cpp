#include "XdgAutostart.h"

#include "ProgramName.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// A value of type string in a desktop entry: backslash, newline, tab and carriage return
// escaped, so that no character of a path can end the line or change what is read.
QString escapedString(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// An argument of Exec: quoted when it holds a reserved character, with `"`, `` ` ``, `$`
// and `\` escaped inside the quotes; `%` is doubled so it is not a field code. The
// desktop file's own string escaping then doubles every backslash.
QString execArgument(const QString &arg)
{
    QString quoted = arg;
    quoted.replace(QLatin1Char('%'), QLatin1String("%%"));
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`=");
    bool needsQuotes = arg.isEmpty();
    for (const QChar c : arg)
        needsQuotes = needsQuotes || reserved.contains(c);
    if (needsQuotes) {
        QString inner;
        for (const QChar c : std::as_const(quoted)) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                inner += QLatin1Char('\\');
            inner += c;
        }
        quoted = QLatin1Char('"') + inner + QLatin1Char('"');
    }
    return escapedString(quoted);
}

// The bare name where the desktop finds this very program through PATH (an installed
// program), the full path otherwise (a build tree, a copy elsewhere).
QString programToStart(const QString &program)
{
    const QString name = QFileInfo(program).fileName();
    const QString onPath = QStandardPaths::findExecutable(name);
    if (!onPath.isEmpty() && QFileInfo(onPath).canonicalFilePath() == QFileInfo(program).canonicalFilePath())
        return name;
    return program;
}

} // namespace

std::unique_ptr<Autostart> Autostart::create(const QString &program)
{
    return std::make_unique<XdgAutostart>(program);
}

XdgAutostart::XdgAutostart(const QString &program, const QString &entryPath)
    : m_program(program)
    , m_entryPath(entryPath)
{
}

QString XdgAutostart::defaultEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/%1.desktop").arg(ProgramName::command());
}

QByteArray XdgAutostart::entryText(const QString &program)
{
    if (program.isEmpty())
        return {};
    const QString start = programToStart(program);
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%3\n"
                                        "Name[en]=%4\n"
                                        "Comment=Keeps a Kestrova listing fresh at an interval\n"
                                        "Exec=%1 --minimized\n"
                                        "TryExec=%2\n"
                                        "Icon=%5\n"
                                        "Terminal=false\n"
                                        "StartupNotify=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(execArgument(start), escapedString(start), ProgramName::title(),
                                 ProgramName::englishTitle(), ProgramName::command());
    return text.toUtf8();
}

bool XdgAutostart::isEnabled() const
{
    return QFileInfo::exists(m_entryPath);
}

bool XdgAutostart::setEnabled(bool enabled)
{
    if (!enabled)
        return !QFileInfo::exists(m_entryPath) || QFile::remove(m_entryPath);
    // A program that cannot name itself (its file was deleted while it runs) writes no
    // entry that would start nothing.
    const QByteArray text = entryText(m_program);
    if (text.isEmpty())
        return false;
    if (!QDir().mkpath(QFileInfo(m_entryPath).absolutePath()))
        return false;
    QSaveFile file(m_entryPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text);
    return file.commit();
}
