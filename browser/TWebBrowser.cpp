#include "TWebBrowser.h"

#include "Diagnostics.h"
#include "DomScripts.h"
#include "RequestGuard.h"
#include "TTimer.h"
#include "UnattendedPage.h"

#include <QMetaObject>
#include <QWebEngineLoadingInfo>
#include <QWebEngineSettings>

namespace {
// How long a top-level completion waits for the engine to say how the load ended.
constexpr int HoldLimitMs = 1000;
// net::ERR_ABORTED: a load given up for another one, not a failure of the site.
constexpr int AbortedError = -3;
} // namespace

TWebBrowser::TWebBrowser(QWebEngineProfile *profile, QWidget *parent, UnattendedPage *ready)
    : QWebEngineView(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
    if (ready)
        ready->setParent(this);
    m_page = ready ? ready : new UnattendedPage(profile, this);
    setPage(m_page);

    connect(m_page, &UnattendedPage::frameBegun, this, &TWebBrowser::onFrameBegun);
    connect(m_page, &UnattendedPage::frameCompleted, this, &TWebBrowser::onFrameCompleted);
    connect(m_page, &UnattendedPage::frameGone, this, [this](const QString &id) { m_loadingFrames.remove(id); });
    connect(m_page, &QWebEnginePage::loadStarted, this, [this] { m_navigating = true; });
    connect(m_page, &QWebEnginePage::visibleChanged, this, [this](bool visible) {
        if (!visible && m_discardPending)
            discard();
    });
    connect(m_page, &QWebEnginePage::loadFinished, this, [this] { m_navigating = false; });
    connect(m_page, &QWebEnginePage::loadingChanged, this, &TWebBrowser::onLoadingChanged);
    m_holdLimit = new TTimer(HoldLimitMs, false, this);
    m_holdLimit->setSingleShot(true);
    connect(m_holdLimit, &TTimer::OnTimer, this, &TWebBrowser::releaseHeldCompletion);
    m_parsedGrace = new TTimer(ParsedGraceMs, false, this);
    m_parsedGrace->setSingleShot(true);
    connect(m_parsedGrace, &TTimer::OnTimer, this, [this] {
        if (m_parsedDocument != m_topDocuments || m_reportedTopDocument == m_parsedDocument)
            return;
        qCDebug(lcRefresh).noquote()
            << QStringLiteral("%1 parsed, its load not finished after %2 ms: taken as complete")
                   .arg(m_parsedUrl.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toString())
                   .arg(ParsedGraceMs);
        m_completionHeld = false;
        m_holdLimit->stop();
        emitCompletion(m_parsedUrl, m_parsedDocument, true, true);
    });
    connect(m_page, &UnattendedPage::topParsed, this, &TWebBrowser::onTopParsed);
    connect(m_page, &UnattendedPage::otherProgramAsked, this, [this](const QUrl &url, bool mainFrame) {
        if (mainFrame)
            Q_EMIT OnOtherProgram(url);
    });
    connect(m_page, &QWebEnginePage::lifecycleStateChanged, this, [this](QWebEnginePage::LifecycleState state) {
        m_revived = m_wasDiscarded && state == QWebEnginePage::LifecycleState::Active;
        m_wasDiscarded = state == QWebEnginePage::LifecycleState::Discarded;
    });
    connect(m_page, &UnattendedPage::callReported, this, [this](const QString &id, const QString &report) {
        if (id != m_topId)
            return;
        QMetaObject::invokeMethod(
            this, [this, report] { Q_EMIT OnCallReported(report); }, Qt::QueuedConnection);
    });
    connect(m_page, &UnattendedPage::storageCleared, this, [this](const QString &id, const QString &what) {
        if (m_clearingId.isEmpty() || id != m_clearingId)
            return;
        endClearing(what == QLatin1String("ok") ? DomResult::success()
                                                : DomResult::failure(QStringLiteral("not cleared: ") + what));
    });
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
        [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
            if (status != QWebEnginePage::NormalTerminationStatus) {
                ++m_rendererFailures;
                qCDebug(lcRefresh) << "the page's renderer ended abnormally:" << status << "(" << m_rendererFailures
                                   << "so far under this browser)";
            }
            // Nothing in the dead renderer will report again; the next Navigate starts afresh.
            m_loadingFrames.clear();
            m_navigating = false;
            m_loadOpen = false;
            m_parsedGrace->stop();
            releaseHeldCompletion();
            if (!m_clearingId.isEmpty())
                endClearing(DomResult::failure(QStringLiteral("the renderer ended")));
        });
}

TWebBrowser::~TWebBrowser()
{
    // The page goes before the view, and so before its profile.
    delete m_page.data();
}

RequestGuard *TWebBrowser::guardRequests(std::function<bool(const QUrl &)> ours, std::function<QStringList()> account)
{
    // A child of the page: the engine asks it until the page itself has gone.
    auto *guard = new RequestGuard(std::move(ours), std::move(account), m_page);
    m_page->setUrlRequestInterceptor(guard);
    return guard;
}

void TWebBrowser::Navigate(const QUrl &url)
{
    m_discardPending = false;
    releaseHeldCompletion();
    m_navigating = true;
    // A page freed while nobody saw it loads its address afresh by itself once it is seen
    // again: where that is the address asked for, it is the load, not one more beside it
    // (the site would be asked twice).
    if (std::exchange(m_revived, false) && m_page->url() == url)
        return;
    m_page->load(url);
}

void TWebBrowser::discard()
{
    // Set before the page is hidden below: if visibleChanged is emitted during setVisible(), its
    // handler calls discard() again and that inner call does the work. The outer one then finds
    // the page discarded and returns.
    m_discardPending = true;
    // A view hidden with its window does not always tell its page (a window the window
    // manager minimised first): the page is told here.
    if (m_page->isVisible() && !isVisible())
        m_page->setVisible(false);
    if (m_page->isVisible() || m_page->lifecycleState() == QWebEnginePage::LifecycleState::Discarded)
        return; // see the page's visibleChanged
    m_discardPending = false;
    m_page->setLifecycleState(QWebEnginePage::LifecycleState::Discarded);
    m_loadingFrames.clear();
    m_navigating = false;
    m_loadOpen = false;
    // Unlike Navigate(), this forgets a held completion without emitting it.
    m_completionHeld = false;
    m_holdLimit->stop();
    m_parsedGrace->stop();
}

bool TWebBrowser::Busy() const
{
    return m_navigating || !m_loadingFrames.isEmpty();
}

void TWebBrowser::onFrameBegun(const QString &id, bool top, const QUrl &url)
{
    if (top) {
        // A new top-level document: whatever was there before is gone with it.
        m_loadingFrames.clear();
        m_navigating = false;
        ++m_topDocuments;
        m_topId = id;
        m_parsedGrace->stop();
        if (!m_clearingId.isEmpty())
            endClearing(DomResult::failure(QStringLiteral("the page went on before its storage was cleared")));
        QMetaObject::invokeMethod(
            this, [this, url = QUrl(url)] { Q_EMIT OnTopDocumentBegun(url); }, Qt::QueuedConnection);
    }
    m_loadingFrames.insert(id);
}

void TWebBrowser::onTopParsed(const QString &id, const QUrl &url)
{
    if (id != m_topId || m_reportedTopDocument == m_topDocuments)
        return;
    m_parsedDocument = m_topDocuments;
    m_parsedUrl = url;
    m_parsedGrace->start();
}

void TWebBrowser::onFrameCompleted(const QString &id, bool top, const QUrl &url)
{
    m_loadingFrames.remove(id);
    if (top) {
        m_parsedGrace->stop();
        // Taken as complete already, once its grace was over.
        if (m_reportedTopDocument == m_topDocuments)
            return;
    }
    if (top && m_loadOpen) {
        releaseHeldCompletion(); // an earlier one, should its end never have come
        m_completionHeld = true;
        m_heldUrl = url;
        // The number is kept with the address because m_topDocuments may have moved on by the time
        // this is released.
        m_heldDocument = m_topDocuments;
        m_holdLimit->start();
        return;
    }
    // A frame's completion is not held, and carries the number of the top document current at that
    // moment.
    emitCompletion(url, m_topDocuments, top);
}

void TWebBrowser::onLoadingChanged(const QWebEngineLoadingInfo &info)
{
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
        // A new load: a completion still held belongs to the page before it.
        releaseHeldCompletion();
        m_loadOpen = true;
        return;
    }
    m_loadOpen = false;
    if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
        const bool httpStatus = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain;
        const int code = info.errorCode();
        // An HTTP status of 404 is reported and 304 is not; in the other domains a nonzero code is
        // reported unless it is -3.
        if (httpStatus ? code >= 400 : code != AbortedError && code != 0) {
            const QUrl url = info.url();
            QMetaObject::invokeMethod(
                this, [this, url, code] { Q_EMIT OnNavigateError(url, code); }, Qt::QueuedConnection);
        }
    }
    // Comes after the error is queued, so OnNavigateError reaches its handlers before the
    // OnDocumentComplete released here.
    releaseHeldCompletion();
}

void TWebBrowser::releaseHeldCompletion()
{
    m_holdLimit->stop();
    if (!m_completionHeld)
        return;
    m_completionHeld = false;
    emitCompletion(m_heldUrl, m_heldDocument, true);
}

void TWebBrowser::emitCompletion(const QUrl &url, int document, bool top, bool early)
{
    // Recorded at once, not in the queued call, so that a grace timer or a late completion
    // arriving in between does not report the document twice.
    if (top)
        m_reportedTopDocument = document;
    QMetaObject::invokeMethod(
        this,
        [this, url, document, top, early] {
            // Set just before the signal, so a handler reads the values of its own completion:
            // with documents 4 and 5 queued together, setting them earlier would show 5 for both.
            m_completedDocument = document;
            m_completedTopLevel = top;
            m_completedEarly = early;
            Q_EMIT OnDocumentComplete(url);
        },
        Qt::QueuedConnection);
}

void TWebBrowser::setElementValue(
    const QString &name, const QString &value, DomCallback done, const QStringList &onlyOnHosts)
{
    run(DomScripts::setElementValue(name, 0, value, onlyOnHosts), UnattendedPage::SafeWorld, std::move(done));
}

void TWebBrowser::clickElement(
    const QString &name, int index, DomCallback done, const QStringList &onlyOnHosts, bool onlyIfComplete)
{
    run(DomScripts::clickElement(name, index, onlyOnHosts, onlyIfComplete), UnattendedPage::SafeWorld, std::move(done));
}

void TWebBrowser::findElements(
    const QStringList &names, const QStringList &onlyOnHosts, std::function<void(const QStringList &)> done)
{
    QPointer<TWebBrowser> self(this);
    ++m_scriptsOut;
    m_page->runJavaScript(DomScripts::findElements(names, onlyOnHosts), UnattendedPage::SafeWorld,
        [self, done = std::move(done)](const QVariant &answer) {
            if (!self)
                return;
            const QStringList found = answer.toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QMetaObject::invokeMethod(
                self,
                [self, done, found] {
                    --self->m_scriptsOut; // out until its answer is handed on
                    if (done)
                        done(found);
                },
                Qt::QueuedConnection);
        });
}

void TWebBrowser::setSubmissionGuard(std::function<bool(const QUrl &, bool)> guard)
{
    m_page->setSubmissionGuard(std::move(guard));
}

void TWebBrowser::takeKeyboard()
{
    // Lifts the no-focus policy set in the constructor.
    setFocusPolicy(Qt::StrongFocus);
    m_page->settings()->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, true);
}

void TWebBrowser::execScript(const QString &code, const QString &language, DomCallback done)
{
    if (!knownLanguage(language)) {
        // Even this immediate refusal goes through deliver(), so the callback does not run before
        // execScript() has returned.
        deliver(std::move(done), DomResult::failure(QStringLiteral("unknown script language")));
        return;
    }
    run(DomScripts::execScript(code), UnattendedPage::PageWorld, std::move(done));
}

void TWebBrowser::execObservedScript(
    const QString &code, const QString &language, const QString &token, const QString &handlerPath, DomCallback done)
{
    if (!knownLanguage(language)) {
        deliver(std::move(done), DomResult::failure(QStringLiteral("unknown script language")));
        return;
    }
    // The callback tells only whether the code ran; what its requests met comes separately through
    // OnCallReported, possibly much later.
    run(DomScripts::observedCall(code, token, handlerPath), UnattendedPage::PageWorld, std::move(done));
}

bool TWebBrowser::knownLanguage(const QString &language)
{
    // Case does not matter, but the whole name must match: "JScript" passes, "JavaScript1.2" does
    // not.
    const QString lang = language.toLower();
    return lang == QLatin1String("javascript") || lang == QLatin1String("jscript");
}

void TWebBrowser::setBodyScroll(const QString &value, DomCallback done)
{
    run(DomScripts::setBodyScroll(value), UnattendedPage::SafeWorld, std::move(done));
}

void TWebBrowser::run(const QString &script, quint32 world, DomCallback done)
{
    QPointer<TWebBrowser> self(this);
    ++m_scriptsOut;
    m_page->runJavaScript(script, world, [self, done = std::move(done)](const QVariant &answer) mutable {
        if (!self)
            return;
        const QString said = answer.toString();
        DomResult result = DomResult::success();
        if (said == QLatin1String(DomScripts::ResultForeignForm))
            result = DomResult::failure(DomResult::ForeignForm);
        else if (said == QLatin1String(DomScripts::ResultIncomplete))
            result = DomResult::failure(DomResult::Incomplete);
        else if (said == QLatin1String(DomScripts::ResultCaptcha))
            result = DomResult::failure(DomResult::Captcha);
        else if (said != QLatin1String(DomScripts::ResultOk))
            result = DomResult::failure(answer.isValid() ? QStringLiteral("script threw")
                                                         : QStringLiteral("no document or script did not run"));
        QMetaObject::invokeMethod(
            self,
            [self, done = std::move(done), result] {
                --self->m_scriptsOut; // out until its answer is handed on
                if (done)
                    done(result);
            },
            Qt::QueuedConnection);
    });
}

void TWebBrowser::clearSiteStorage(DomCallback done)
{
    if (!m_clearingId.isEmpty() || m_topId.isEmpty()) {
        deliver(std::move(done),
            DomResult::failure(m_topId.isEmpty() ? QStringLiteral("no document to clear from")
                                                 : QStringLiteral("a clearing is under way already")));
        return;
    }
    m_clearing = std::move(done);
    m_clearingId = m_topId;
    ++m_scriptsOut;
    QPointer<TWebBrowser> self(this);
    m_page->runJavaScript(DomScripts::clearSiteStorage(UnattendedPage::nonce(), m_clearingId),
        UnattendedPage::SafeWorld, [self, id = m_clearingId](const QVariant &answer) {
            // Its end comes as the page's report; a script that did not run at all sends none.
            if (self && !answer.isValid() && self->m_clearingId == id)
                self->endClearing(DomResult::failure(QStringLiteral("the clearing script did not run")));
        });
}

void TWebBrowser::holdStill()
{
    m_page->holdStill();
    m_page->triggerAction(QWebEnginePage::Stop);
}

void TWebBrowser::endClearing(const DomResult &result)
{
    m_clearingId.clear();
    --m_scriptsOut;
    deliver(std::exchange(m_clearing, {}), result);
}

// With no callback the result is dropped, failures included. The queued call is bound to this
// object, so it is discarded if the browser is destroyed first.
void TWebBrowser::deliver(DomCallback done, const DomResult &result)
{
    if (!done)
        return;
    // Through the event loop, so that a callback that throws meets the application's
    // handler and not the engine.
    QMetaObject::invokeMethod(
        this, [done = std::move(done), result] { done(result); }, Qt::QueuedConnection);
}
