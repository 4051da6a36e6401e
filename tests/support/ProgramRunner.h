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
    QString settingsFile() const;
    QString settingsText() const;

    // Starts the program and waits for its main window.
    bool start(int timeoutMs = 15000);
    // Starts the program and returns at once.
    bool launch();
    qint64 pid() const { return m_process.processId(); }
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    // The main window's X id, and the ids of its other (refresh) windows.
    QString mainWindow() const { return m_mainWindow; }
    QStringList otherWindows() const;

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
    QString errorOutput();
    qint64 elapsedSinceStartMs() const;

private:
    QTemporaryDir m_home;
    QProcess m_process;
    QProcessEnvironment m_env;
    QString m_mainWindow;
    QByteArray m_stderr;
    qint64 m_startedAt = 0;
};
