/*
 * Takes snapshots of a process tree from /proc and works out what was spent between two of them.
 * sampleTree() reads every process's stat once, links children to parents, then walks down from
 * the root, adding up times, memory and threads. The later functions subtract an earlier snapshot
 * from a later one, matching threads by thread id and processes by pid. Processes can end while
 * they are being read, so a file that cannot be opened counts as empty.
 */
#include "ProcessTree.h"

#include <QFile>
#include <QHash>
#include <QList>

#include <algorithm>
#include <functional>

#include <cstdlib>
#include <dirent.h>
#include <unistd.h>

namespace {

// A missing file and an empty one look the same to the callers: numbers parsed from either come
// out as 0.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The entries of a folder whose names are numbers (processes, threads), listed by readdir
// alone: a listing that looks at each entry (as QDir's does) costs the bench more than the
// reads themselves, inside the spans it measures.
QList<qint64> numberedEntries(const QString &folder)
{
    QList<qint64> numbers;
    if (DIR *dir = ::opendir(QFile::encodeName(folder).constData())) {
        while (const dirent *entry = ::readdir(dir)) {
            char *end = nullptr;
            const long long n = std::strtoll(entry->d_name, &end, 10);
            // The whole name must be digits: "1234" passes, "self" stops at its first character
            // and "12ab" before its end.
            if (end != entry->d_name && *end == '\0')
                numbers << n;
        }
        ::closedir(dir);
    }
    return numbers;
}

} // namespace

TreeSample sampleTree(qint64 rootPid, qint64 apartPid, Sampling sampling)
{
    // One read of every process's stat: its parent for the tree, its times for the sum.
    // Fields after the name: state(0) ppid(1) ... utime(11) stime(12) cutime(13) cstime(14).
    QMultiHash<qint64, qint64> children;
    QHash<qint64, QList<QByteArray>> stats;
    for (const qint64 pid : numberedEntries(QStringLiteral("/proc"))) {
        const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
        // The process name stands in parentheses and may itself hold spaces or brackets, so the
        // last one ends it. From "42 (a) b) S 7 ..." the fields start at "S", with the parent 7 at
        // index 1.
        const int close = stat.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        // Guarantees that index 14, the last one used below, exists.
        if (fields.size() > 14) {
            children.insert(fields.at(1).toLongLong(), pid);
            stats.insert(pid, fields);
        }
    }

    TreeSample sample;
    const double tick = double(sysconf(_SC_CLK_TCK));
    QList<qint64> pending { rootPid };
    while (!pending.isEmpty()) {
        const qint64 pid = pending.takeFirst();
        // Skipped before its children are queued, so its whole branch drops out. The root is kept
        // even if both pids are the same.
        if (pid == apartPid && pid != rootPid)
            continue;
        pending.append(children.values(pid));
        const auto found = stats.constFind(pid);
        // Children and stats are filled together, so only a root without a readable stat can end
        // up here.
        if (found == stats.constEnd())
            continue;
        const QList<QByteArray> &f = *found;
        // With 100 ticks a second, 120 + 30 + 0 + 50 ticks make 2.0 s. Children still alive are
        // not in the last two fields; they are added by their own turn in this walk.
        const double cpu
            = (f.at(11).toDouble() + f.at(12).toDouble() + f.at(13).toDouble() + f.at(14).toDouble()) / tick;
        sample.cpuSeconds += cpu;
        ProcessFigure member;
        member.pid = pid;
        member.cpuSeconds = cpu;
        // "Pss:    1234 kB" gives 1234.
        const auto kb = [](const QByteArray &line) {
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLongLong();
        };
        const QByteArray rollup = sampling == Sampling::WithMemory
            ? readFile(QStringLiteral("/proc/%1/smaps_rollup").arg(pid))
            : QByteArray();
        // For CpuOnly this is one empty line, which matches nothing and leaves the memory figures
        // at 0. The colon in "Pss:" keeps out longer names such as "Pss_Anon:".
        for (const QByteArray &line : rollup.split('\n')) {
            if (line.startsWith("Pss:"))
                sample.pssKb += kb(line);
            else if (line.startsWith("Private_Dirty:"))
                member.privateDirtyKb = kb(line);
        }
        ++sample.processes;
        const QByteArray cmdline = readFile(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // The engine's helpers rewrite their command line into one line: the word after
        // --type= says what each is.
        const qsizetype type = cmdline.indexOf("--type=");
        // Without --type= the kind is the program's file name: "/usr/bin/foo" gives "foo". With
        // it, 7 skips the option's own length, and the word ends at a NUL or a space, so
        // "--type=renderer --lang=en" gives "renderer".
        const QByteArray word = type < 0 ? cmdline.left(cmdline.indexOf('\0')).split('/').last()
                                         : cmdline.mid(type + 7).split('\0').value(0).split(' ').value(0);
        member.kind = QString::fromLocal8Bit(word);
        const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
        for (const qint64 task : numberedEntries(tasks)) {
            const QString folder = tasks + QLatin1Char('/') + QString::number(task);
            // The first number in schedstat is the thread's time on a CPU in nanoseconds.
            sample.threadCpuNs.insert(
                task, readFile(folder + QStringLiteral("/schedstat")).split(' ').value(0).toLongLong());
            sample.threadNames.insert(task,
                member.kind + QLatin1Char('/')
                    + QString::fromLocal8Bit(readFile(folder + QStringLiteral("/comm")).trimmed()));
        }
        if (member.kind == QLatin1String("renderer"))
            ++sample.renderers;
        sample.members << member;
    }
    return sample;
}

QHash<QString, qint64> threadCpuNsByName(const TreeSample &before, const TreeSample &after)
{
    QHash<QString, qint64> byName;
    // Threads sharing a name are added up: one going from 5 to 8 ms and a new one at 2 ms give 5
    // ms together.
    for (auto it = after.threadCpuNs.constBegin(); it != after.threadCpuNs.constEnd(); ++it)
        byName[after.threadNames.value(it.key())] += it.value() - before.threadCpuNs.value(it.key(), 0);
    return byName;
}

QString busiestThreads(const QHash<QString, qint64> &byName, int count, int per)
{
    QList<std::pair<qint64, QString>> sorted;
    for (auto it = byName.constBegin(); it != byName.constEnd(); ++it)
        sorted.append({ it.value(), it.key() });
    // The time comes first in each pair, so this sorts by time, and by name only between equal
    // times.
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    QStringList parts;
    // 12,000,000 ns with per = 10 is shown as 1.2 ms. A per below 1 divides by 1, and a count
    // beyond the list stops at its end.
    for (qsizetype i = 0; i < std::min<qsizetype>(count, sorted.size()); ++i)
        parts << QStringLiteral("%1 %2 ms")
                     .arg(sorted.at(i).second)
                     .arg(double(sorted.at(i).first) / 1e6 / std::max(1, per), 0, 'f', 1);
    return parts.join(QStringLiteral(", "));
}

double helperCpuSecondsBetween(const TreeSample &before, const TreeSample &after, qint64 rootPid)
{
    double seconds = 0;
    for (const ProcessFigure &p : after.members) {
        if (p.pid == rootPid)
            continue;
        const auto was = std::find_if(
            before.members.cbegin(), before.members.cend(), [&](const ProcessFigure &b) { return b.pid == p.pid; });
        // A process new since the first sample counts in full: a zygote going from 1.0 to 1.4 s
        // and a new renderer at 0.2 s give 0.6 s.
        seconds += p.cpuSeconds - (was == before.members.cend() ? 0 : was->cpuSeconds);
    }
    return seconds;
}
