/*
 * Collects values by file and has one low-priority thread write them in batches. A value goes from
 * write into m_queued; run takes the whole queue into m_writing, writes it without the lock, then
 * records the marks and clears m_writing. Both maps are guarded by m_mutex and searched by
 * pending, so a value stays visible until its batch is done. One condition variable wakes the
 * thread for work or stopping, and finish when all is written.
 */
#include "SettingsWriter.h"

#include "SysPublic.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QSettings>
#include <QThread>

SettingsWriter::Mark SettingsWriter::Mark::of(const QString &fileName)
{
    const QFileInfo file(fileName);
    // A missing file gets size -1, which differs from the 0 of an empty one.
    return file.exists() ? Mark { file.size(), file.lastModified() } : Mark {};
}

SettingsWriter &SettingsWriter::instance()
{
    static SettingsWriter writer;
    return writer;
}

// m_thread is declared last, so the mutex, the condition and the maps exist before the thread can
// use them.
SettingsWriter::SettingsWriter()
    : m_thread(QThread::create([this] { run(); }))
{
    m_thread->setObjectName(QStringLiteral("settings writer"));
    m_thread->start(QThread::LowPriority);
    // Everything handed over is written before the application object goes.
    qAddPostRoutine([] { instance().stop(); });
}

SettingsWriter::~SettingsWriter()
{
    stop();
}

void SettingsWriter::stop()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock, so the thread cannot miss it between testing its condition and going
        // to sleep.
        m_stopping = true;
    }
    m_changed.notify_all();
    // Waits for the remaining values too, since run leaves only with an empty queue. A second call
    // finds the thread ended.
    if (m_thread && m_thread->isRunning())
        m_thread->wait();
}

void SettingsWriter::setOnWritten(Written onWritten)
{
    std::lock_guard lock(m_mutex);
    m_onWritten = std::move(onWritten);
}

void SettingsWriter::write(const QString &fileName, const QString &name, const QString &value)
{
    {
        std::lock_guard lock(m_mutex);
        m_queued[fileName].push_back({ name, value });
    }
    m_changed.notify_all();
}

std::optional<QString> SettingsWriter::pending(const QString &fileName, const QString &name) const
{
    std::lock_guard lock(m_mutex);
    // Newest first: with "5" being written and "10" queued for the same name, the answer is "10".
    for (const auto *values : { &m_queued, &m_writing }) {
        const auto file = values->find(fileName);
        if (file == values->end())
            continue;
        for (auto v = file->second.rbegin(); v != file->second.rend(); ++v)
            if (v->name == name)
                return v->value;
    }
    return std::nullopt;
}

bool SettingsWriter::busy() const
{
    std::lock_guard lock(m_mutex);
    return !m_queued.empty() || !m_writing.empty();
}

std::optional<SettingsWriter::Mark> SettingsWriter::lastMark(const QString &fileName) const
{
    std::lock_guard lock(m_mutex);
    const auto mark = m_marks.find(fileName);
    return mark == m_marks.end() ? std::nullopt : std::optional(mark->second);
}

void SettingsWriter::finish()
{
    std::unique_lock lock(m_mutex);
    // With the thread gone nobody would empty the queue, and the wait below might never end.
    if (!m_thread->isRunning())
        return;
    m_changed.wait(lock, [this] { return m_queued.empty() && m_writing.empty(); });
}

void SettingsWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || !m_queued.empty(); });
        if (m_queued.empty())
            return; // stopping, with nothing left
        m_writing = std::exchange(m_queued, {});
        // Unlocked during the slow part so that write and pending do not block. Reading m_writing
        // is still sound, as only this thread changes it.
        lock.unlock();
        std::vector<std::pair<QString, bool>> results;
        for (const auto &[fileName, values] : m_writing) {
            QSettings store(fileName, QSettings::IniFormat);
            for (const Value &v : values)
                store.setValue(v.name, v.value);
            // Brings the values to the disk now, so that the status read below covers the write.
            store.sync();
            // The file is replaced whole on every write: its mode is set again each time.
            if (QFileInfo::exists(fileName))
                keepToOwner(fileName, false);
            results.emplace_back(fileName, store.status() == QSettings::NoError);
        }
        lock.lock();
        // Done in the same locked step as the clearing: whoever no longer finds a value pending
        // already finds the new mark.
        for (const auto &[fileName, ok] : results)
            m_marks[fileName] = Mark::of(fileName);
        m_writing.clear();
        m_changed.notify_all();
        if (m_onWritten && QCoreApplication::instance()) {
            // Queued to the application's thread with copies of the callback and results, so the
            // callback runs without this lock and may call write or pending.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [onWritten = m_onWritten, results] {
                    for (const auto &[fileName, ok] : results)
                        onWritten(fileName, ok);
                },
                Qt::QueuedConnection);
        }
    }
}
