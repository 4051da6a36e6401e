#pragma once

#include "SiteConfig.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Runs the real program in its own process, with its own settings folder, and works its
// windows with real X events.
class ProgramRunner {
public:
    ProgramRunner();
    ~ProgramRunner();

    // Writes a value into the program's settings file before it starts.
    void setSetting(const QString &key, const QString &value);
    void setSites(const SiteConfig &sites);
    void setEnvironment(const QString &name, const QString &value);
    void unsetEnvironment(const QString &name) { m_env.remove(name); }
    QProcessEnvironment environment() const { return m_env; }
    // The next start uses the other runner's settings, data and runtime folders (a second
    // start of the same user's program).
    void shareHomeWith(const ProgramRunner &other);
    // Runs the next start as another user (needs root): the private home, with the settings
    // written so far, is handed to that user. False when there is no such user or it could
    // not be done.
    bool setUser(const QString &name);
    // Starts the program with SIGHUP ignored, as nohup does.
    void setIgnoreHangup(bool ignore) { m_ignoreHangup = ignore; }
    // Command-line arguments for the next start.
    void setArguments(const QStringList &arguments) { m_arguments = arguments; }
    // The private home the program's settings, data and autostart entry live in.
    QString home() const { return m_home.path(); }
    QString settingsFile() const;
    QString settingsText() const;

    // Starts the program and waits for its main window.
    bool start(int timeoutMs = 15000);
    // Starts the program and returns at once.
    bool launch();
    qint64 pid() const { return m_process.processId(); }
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    // The main window's X id, and the ids of its refresh windows (windows are told apart
    // by their X window role: "main" and "refresh").
    QString mainWindow() const { return m_mainWindow; }
    QStringList otherWindows() const;
    // The program's mapped main window, if any ("" while it is hidden).
    QString visibleMainWindow() const;
    // The tray icon's window, if the icon is shown.
    QString trayIconWindow() const;
    // The program's child processes (the web engine's helpers).
    QList<qint64> childProcesses() const;

    // A left click at a point of a window's client area.
    void click(const QString &window, int x, int y) const;
    void type(const QString &window, const QString &text) const;
    void key(const QString &window, const QString &keys) const;
    // Asks the window manager to close the window, as its close button does.
    void closeWindow(const QString &window) const;
    void minimize(const QString &window) const;

    // Waits for the program to end; -1 when it did not.
    int waitForExit(int timeoutMs);
    void kill();
    // Sends SIGTERM, as a session ending or `kill` does.
    void terminate();
    QString errorOutput();
    qint64 elapsedSinceStartMs() const;

private:
    QStringList windows(const QString &role) const;

    QTemporaryDir m_home;
    QProcess m_process;
    QProcessEnvironment m_env;
    QString m_mainWindow;
    QByteArray m_stderr;
    QStringList m_arguments;
    qint64 m_startedAt = 0;
    bool m_ignoreHangup = false;
    int m_uid = -1;
    int m_gid = -1;
};
