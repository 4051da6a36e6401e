#pragma once

#include <QDateTime>
#include <QString>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QThread;

// Writes values into the INI settings file on a thread of its own. The file is rewritten
// whole for every value, which for a file of many keys (the user's own) takes seconds:
// done on the GUI thread, the window would freeze at every save. Values handed over while
// a write is under way are written together, in the next one.
//
// The GUI thread's reader of the same file shares its parsed copy with this thread's
// writer (QSettings keeps one per file and process, guarded by its own lock), so a value
// written here is what the next read there finds.
class SettingsWriter {
public:
    // The file as it was last written (its size and modification time).
    struct Mark {
        qint64 size = -1;
        QDateTime modified;
        bool operator==(const Mark &) const = default;
        static Mark of(const QString &fileName);
    };

    // Called on the GUI thread after each write: whether it reached the file.
    using Written = std::function<void(const QString &fileName, bool ok)>;

    static SettingsWriter &instance();
    ~SettingsWriter();

    void setOnWritten(Written onWritten);

    // Hands `value` over to be written under `name` into `fileName`; returns at once.
    void write(const QString &fileName, const QString &name, const QString &value);
    // The value handed over for `name` that is not in the file yet.
    std::optional<QString> pending(const QString &fileName, const QString &name) const;
    // Whether a value is handed over and not written yet.
    bool busy() const;
    // The file's mark after the last write here (none before one).
    std::optional<Mark> lastMark(const QString &fileName) const;
    // Waits until all that was handed over is written: at exit, and where the settings
    // file is moved.
    void finish();

private:
    SettingsWriter();
    void run();
    void stop();

    struct Value {
        QString name;
        QString value;
    };

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<QString, std::vector<Value>> m_queued; // by file, in the order handed over
    std::map<QString, std::vector<Value>> m_writing; // taken by the thread, being written
    std::map<QString, Mark> m_marks;
    bool m_stopping = false;
    Written m_onWritten;
    std::unique_ptr<QThread> m_thread;
};
