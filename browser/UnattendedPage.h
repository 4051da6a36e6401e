#pragma once

#include <QWebEnginePage>
#include <QWebEngineScript>

#include <functional>

// A page that runs without anybody watching: it never opens a dialog or a window of
// its own, never waits for an answer from the user, and turns every frame's finished
// load into a signal that page script cannot fake.
class UnattendedPage : public QWebEnginePage {
    Q_OBJECT
public:
    enum World : quint32 {
        PageWorld = QWebEngineScript::MainWorld, // the page's own globals
        SafeWorld = QWebEngineScript::ApplicationWorld, // our scripts; invisible to the page
    };

    UnattendedPage(QWebEngineProfile *profile, QObject *parent);

    // The marker that prefixes our frame reports; random per process.
    static const QString &nonce();

    // Decides, before anything is sent, whether a form's submission (from the page or one
    // of its frames) may leave for `target`; false stops it. Without one, every form goes.
    using SubmissionGuard = std::function<bool(const QUrl &target, bool mainFrame)>;
    void setSubmissionGuard(SubmissionGuard guard) { m_submissionGuard = std::move(guard); }
    // From now on, no navigation of the page or its frames goes anywhere (a page whose
    // window is closing).
    void holdStill() { m_heldStill = true; }

Q_SIGNALS:
    // A frame's document was created, finished loading (window load), or went away.
    void frameBegun(const QString &id, bool top, const QUrl &url);
    void frameCompleted(const QString &id, bool top, const QUrl &url);
    void frameGone(const QString &id);
    // The top-level document was parsed and its scripts have run (its load may not be over).
    void topParsed(const QString &id, const QUrl &url);
    // The page (its top-level document where `mainFrame`) went to an address for another
    // program (mailto:, an app's): refused, nothing handed to the desktop.
    void otherProgramAsked(const QUrl &url, bool mainFrame);
    // What a watched call met in the top-level document (DomScripts::observedCall): the
    // report as the page's world made it, unchecked.
    void callReported(const QString &id, const QString &report);
    // The top-level document's storage was cleared (DomScripts::clearSiteStorage): "ok", or
    // the kinds that could not be.
    void storageCleared(const QString &id, const QString &what);

protected:
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(
        const QUrl &securityOrigin, const QString &msg, const QString &defaultValue, QString *result) override;
    void javaScriptConsoleMessage(
        JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber, const QString &sourceID) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QStringList chooseFiles(
        FileSelectionMode mode, const QStringList &oldFiles, const QStringList &acceptedMimeTypes) override;

private:
    SubmissionGuard m_submissionGuard;
    bool m_heldStill = false;
};
