#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A Secret Service of a test's own: a gnome-keyring (scripts/private-keyring, the same
// helper the test desktop runs) with its keyrings in a temporary folder, on a session bus
// of its own. Everything it starts is stopped by its own process id.
class PrivateKeyring {
public:
    struct Options {
        // The bus to run on: "" starts a bus of its own at a free address; an address
        // ("unix:path=…") starts one there.
        QString busAddress;
        // The login keyring's password; "" gives a keyring with no keyring in it at all.
        QByteArray password = "private-keyring";
        // Keep the keyrings' folder across stop() and start() (a keyring that comes back).
        QString dataFolder;
    };

    PrivateKeyring() = default;
    ~PrivateKeyring() { stop(); }
    PrivateKeyring(const PrivateKeyring &) = delete;
    PrivateKeyring &operator=(const PrivateKeyring &) = delete;

    bool start() { return start(Options {}); }
    bool start(const Options &options);
    // The two halves of start(): the bus alone (as a desktop's bus runs before its keyring
    // comes up), then the keyring on it.
    bool startBus(const Options &options);
    bool startKeyring(const Options &options);
    void stop();

    QString address() const { return m_address; }
    // The environment of a program that should use this keyring.
    QProcessEnvironment environment() const;
    // Locks every collection, as a screen locker does; the exit code of the call.
    int lock();
    // Runs secret-tool here; its exit code, or -1 when it did not finish.
    int tool(const QStringList &arguments, const QByteArray &input = {});

    // The keyring's prompt windows on the screen (gcr-prompter's).
    static QStringList promptWindows();
    // Gives the prompt the keyboard, then the keys: a name ("Return", "Tab", "Escape") for a
    // key, or "+TEXT" for text typed.
    static void answerPrompt(const QStringList &keys);

private:
    QTemporaryDir m_folder;
    QProcess m_bus;
    QProcess m_keyring;
    QString m_address;
};
