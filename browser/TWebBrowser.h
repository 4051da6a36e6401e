#pragma once

#include "DomResult.h"

#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QWebEngineView>

class TTimer;
class QWebEngineLoadingInfo;
class QWebEngineProfile;
class RequestGuard;
class UnattendedPage;

// The embedded browser of both windows: a web view on one of the program's profiles that
// reports every finished document (frames first, then the top-level page) and offers the
// few document operations the windows need, addressed by element name. A top-level page
// that could not be had (an HTTP status of 400 or more, or a network error) is reported
// as such before its document's completion.
//
// Every signal and callback reaches its receiver through the event loop, never from
// inside the engine, so a handler that throws ends in the application's handler. A
// callback never arrives once the browser is gone.
class TWebBrowser : public QWebEngineView {
    Q_OBJECT
public:
    // A page on `profile`, which must outlive the browser; or `ready`, a page made on that
    // profile beforehand (ReadyPage), which the browser then owns.
    explicit TWebBrowser(QWebEngineProfile *profile, QWidget *parent = nullptr, UnattendedPage *ready = nullptr);
    ~TWebBrowser() override;

    // Starts loading `url` and returns at once.
    void Navigate(const QUrl &url);
    // True while the top-level page or any of its frames is loading.
    bool Busy() const;

    // Document operations on the top-level document. `done` (optional) gets the outcome.
    // With `onlyOnHosts`, the document must be served by one of these hosts ("host" or
    // "host:port"), checked inside the page at the moment of the operation.
    void setElementValue(
        const QString &name, const QString &value, DomCallback done = {}, const QStringList &onlyOnHosts = {});
    // With `onlyOnHosts`, the element may also sit in a frame of those hosts, and its form
    // must send to one of them (else the failure DomResult::ForeignForm). With
    // `onlyIfComplete`, a form the engine's validation would stop is not clicked
    // (DomResult::Incomplete).
    void clickElement(const QString &name, int index, DomCallback done = {}, const QStringList &onlyOnHosts = {},
        bool onlyIfComplete = false);
    // Which of `names` the page (and its frames of `onlyOnHosts`) holds now.
    void findElements(
        const QStringList &names, const QStringList &onlyOnHosts, std::function<void(const QStringList &)> done);
    // Stops or lets go every form submission of the page before it leaves (UnattendedPage).
    void setSubmissionGuard(std::function<bool(const QUrl &target, bool mainFrame)> guard);
    // Puts a RequestGuard in front of every request the page makes from now on; it lives
    // as long as the page. `ours` tells the site's own addresses, `account` the account as
    // it stands.
    RequestGuard *guardRequests(std::function<bool(const QUrl &)> ours, std::function<QStringList()> account);
    // For a window a person works in: the view takes the keyboard, and so does a page's
    // focused field.
    void takeKeyboard();
    // Runs `code` in the top-level page's window. Only "JavaScript" (any letter case) and
    // its alias "JScript" are known languages; another name fails.
    void execScript(const QString &code, const QString &language, DomCallback done = {});
    // The same, watching the call the code makes (DomScripts::observedCall): what it meets
    // comes as OnCallReported, each report carrying `token`.
    void execObservedScript(const QString &code, const QString &language, const QString &token,
        const QString &handlerPath, DomCallback done = {});
    void setBodyScroll(const QString &value, DomCallback done = {});
    // Clears what the top-level document's origin keeps beyond its cookies (local and session
    // storage, IndexedDB, caches, service workers) from inside it. `done` once that is over;
    // a failure where some of it could not go, or the document went first. One at a time.
    void clearSiteStorage(DomCallback done);
    // Stops the page where it is, for good: its load, and every navigation from now on (the
    // page's own, a frame's). For a window that is closing.
    void holdStill();

    // Frees the page while nobody can see it: its renderer may go, and the next Navigate
    // starts afresh. A page that still counts as visible is freed once it no longer does,
    // unless a Navigate came first.
    void discard();

    // Which top-level document (counted from 1 as they begin) the completion being
    // reported belongs to: its frames' completions and its own share the number.
    int completedDocument() const { return m_completedDocument; }
    // Whether the completion being reported is the top-level page's own (not a frame's).
    bool completedTopLevel() const { return m_completedTopLevel; }

    // A top-level document that is parsed, its scripts run, but whose load has not finished
    // this long after (a picture or a counter whose server never answers) is reported
    // complete then, once; its load's own end, should it come, is not reported again.
    static constexpr int ParsedGraceMs = 3000;
    // Whether the completion being reported is one of those.
    bool completedBeforeLoad() const { return m_completedEarly; }

    // Whether a document or frame is still loading.
    bool isLoading() const { return m_navigating || m_loadOpen || !m_loadingFrames.isEmpty(); }
    // Whether a script the program ran is still to answer.
    bool isScripting() const { return m_scriptsOut > 0; }

    // Renderer processes that ended abnormally under this browser (the diagnostics say each).
    int rendererFailures() const { return m_rendererFailures; }

Q_SIGNALS:
    // One finished document: a frame's or the top-level page's, with its own address.
    void OnDocumentComplete(const QUrl &URL);
    // The top-level page at `URL` failed: `StatusCode` is the server's HTTP status (400 or
    // more), or the engine's network error (below 0). Whatever document shows instead (the
    // server's own error text, or the engine's error page) is still reported complete
    // afterwards, as the document it is.
    void OnNavigateError(const QUrl &URL, int StatusCode);
    // A new top-level document has begun (a navigation, a redirect by the page, a reload).
    void OnTopDocumentBegun(const QUrl &URL);
    // The top-level page went to an address for another program (mailto:, an app's): it was
    // refused, and nothing was handed to the desktop.
    void OnOtherProgram(const QUrl &URL);
    // What a call run by DomScripts::observedCall met in the current top-level document:
    // the page's own report, for the caller to check.
    void OnCallReported(const QString &report);

private:
    static bool knownLanguage(const QString &language);
    void run(const QString &script, quint32 world, DomCallback done);
    void deliver(DomCallback done, const DomResult &result);
    void onFrameBegun(const QString &id, bool top, const QUrl &url);
    void onFrameCompleted(const QString &id, bool top, const QUrl &url);
    void onLoadingChanged(const QWebEngineLoadingInfo &info);
    void emitCompletion(const QUrl &url, int document, bool top, bool early = false);
    void releaseHeldCompletion();
    void onTopParsed(const QString &id, const QUrl &url);
    // The storage clearing under way ends, as `result`.
    void endClearing(const DomResult &result);

    QPointer<UnattendedPage> m_page;
    QSet<QString> m_loadingFrames;
    bool m_navigating = false;
    bool m_discardPending = false;
    bool m_wasDiscarded = false;
    bool m_revived = false; // came back from discarded: reloading its address by itself
    int m_rendererFailures = 0;
    int m_scriptsOut = 0; // run, their answer not yet in
    int m_topDocuments = 0;
    int m_completedDocument = 0;
    bool m_completedTopLevel = false;
    bool m_completedEarly = false;
    QString m_topId; // the reporter's id of the current top-level document
    DomCallback m_clearing; // the storage clearing under way, if any
    QString m_clearingId; // the document it clears; empty while none is under way
    int m_reportedTopDocument = 0; // the last top-level document reported complete
    TTimer *m_parsedGrace = nullptr;
    int m_parsedDocument = 0;
    QUrl m_parsedUrl;
    // The top-level page's load, as the engine tells it: its end (with the HTTP status)
    // comes a moment after the document reports complete, so that completion is held
    // until the end is known, for a second at most.
    bool m_loadOpen = false;
    bool m_completionHeld = false;
    QUrl m_heldUrl;
    int m_heldDocument = 0;
    TTimer *m_holdLimit = nullptr;
};
