#include "RunJournal.h"

#include "Clock.h"
#include "Diagnostics.h"
#include "OwnFile.h"
#include "ProgramName.h"
#include "RunRules.h"
#include "StateFolder.h"
#include "SysPublic.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

const QString FolderName = ProgramName::command();
const QString FileName = QStringLiteral("runs.log");
// The file is cut back to MaxRuns lines once it holds this many more.
constexpr int TrimSlack = 100;

} // namespace

QString RunJournal::defaultPath()
{
    return stateFolder() + QLatin1Char('/') + FolderName + QLatin1Char('/') + FileName;
}

RunJournal::RunJournal(const QString &path)
    : m_path(path)
{
}

QByteArray RunJournal::encode(const RunRecord &run)
{
    QJsonObject line;
    line.insert(QStringLiteral("at"), Clock::stamp(run.started));
    line.insert(QStringLiteral("by"), RunTriggers::id(run.trigger));
    line.insert(QStringLiteral("outcome"), RunOutcomes::id(run.outcome));
    line.insert(QStringLiteral("ms"), run.durationMs);
    if (!run.answer.isEmpty())
        line.insert(QStringLiteral("words"), run.answer);
    return QJsonDocument(line).toJson(QJsonDocument::Compact);
}

std::optional<RunRecord> RunJournal::decode(const QByteArray &line)
{
    if (line.size() > MaxLineBytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();
    RunRecord run;
    run.started = QDateTime::fromString(o.value(QStringLiteral("at")).toString(), Qt::ISODateWithMs);
    const auto trigger = RunTriggers::fromStored(o.value(QStringLiteral("by")).toString());
    const auto outcome = RunOutcomes::fromStored(o.value(QStringLiteral("outcome")).toString());
    if (!run.started.isValid() || !trigger || !outcome)
        return std::nullopt;
    run.trigger = *trigger;
    run.outcome = *outcome;
    // A duration that no run can have (a hand edit, another program's line) reads as none.
    const double ms = o.value(QStringLiteral("ms")).toDouble();
    run.durationMs = ms >= 0 && ms <= double(MaxDurationMs) ? qint64(ms) : 0;
    // Lines written before kept no words; a line that holds more than a run keeps is cut.
    run.answer = RunRules::answerWords(o.value(QStringLiteral("words")).toString());
    return run;
}

bool RunJournal::append(const RunRecord &run)
{
    // The file is counted once (and set aside, where it is no history); later lines are
    // counted as they are written. Nothing that is not a regular file is ever opened.
    const QFileInfo there(m_path);
    if (m_lines < 0 || there.isSymLink() || (there.exists() && !there.isFile())) {
        const OwnFile::Contents contents = OwnFile::read(m_path, MaxFileBytes);
        m_lines = contents.status == OwnFile::Status::Read ? contents.data.count('\n') : 0;
    }
    QFile file(m_path);
    QString reason;
    bool ok = OwnFile::makeFolder(QFileInfo(m_path).path())
        && file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered);
    if (!ok)
        reason = file.errorString();
    if (ok) {
        keepToOwner(m_path, false);
        QByteArray line = encode(run) + '\n';
        // A line cut short before (a crash, a full disk) is ended first, so that it never
        // swallows this one.
        if (file.size() > 0 && file.seek(file.size() - 1) && file.read(1) != "\n")
            line.prepend('\n');
        ok = file.write(line) == line.size() && file.flush();
        if (!ok)
            reason = file.errorString(); // the system's own words (a full disk…), gone once closed
        file.close();
        if (ok)
            m_lines += line.count('\n');
    }
    if (!ok) {
        if (!m_warned)
            qCWarning(lcApp).noquote() << QCoreApplication::translate(
                "RunJournal", "the run history cannot be written: %1 (%2)")
                                              .arg(QDir::toNativeSeparators(m_path), reason);
        m_warned = true;
        return false;
    }
    m_warned = false;
    if (m_lines > MaxRuns + TrimSlack || QFileInfo(m_path).size() > MaxFileBytes * 3 / 4)
        trim();
    return true;
}

void RunJournal::trim()
{
    const OwnFile::Contents contents = OwnFile::read(m_path, MaxFileBytes);
    if (contents.status != OwnFile::Status::Read) {
        m_lines = 0;
        return;
    }
    QList<QByteArray> lines = contents.data.split('\n');
    // Only lines that can be runs are kept.
    lines.removeIf([](const QByteArray &line) { return line.isEmpty() || line.size() > MaxLineBytes; });
    if (lines.size() <= MaxRuns + TrimSlack && contents.data.size() <= MaxFileBytes * 3 / 4) {
        m_lines = lines.size();
        return;
    }
    QByteArray kept;
    for (qsizetype i = std::max<qsizetype>(0, lines.size() - MaxRuns); i < lines.size(); ++i)
        kept += lines.at(i) + '\n';
    if (OwnFile::replace(m_path, kept).isEmpty())
        m_lines = std::min<qsizetype>(lines.size(), MaxRuns);
}

QList<RunRecord> RunJournal::read(int count) const
{
    const OwnFile::Contents contents = OwnFile::read(m_path, MaxFileBytes);
    if (contents.status != OwnFile::Status::Read)
        return {};
    QList<RunRecord> runs;
    const QList<QByteArray> lines = contents.data.split('\n');
    for (const QByteArray &line : lines) {
        if (const std::optional<RunRecord> run = decode(line))
            runs.append(*run);
    }
    // Lines are written as runs end; runs side by side end in another order than they began.
    std::stable_sort(
        runs.begin(), runs.end(), [](const RunRecord &a, const RunRecord &b) { return a.started < b.started; });
    const qsizetype keep = count < 0 ? MaxRuns : std::min(count, MaxRuns);
    if (runs.size() > keep)
        runs.remove(0, runs.size() - keep);
    return runs;
}
