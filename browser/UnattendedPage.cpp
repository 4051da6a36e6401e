#include "UnattendedPage.h"

#include "DomScripts.h"

#include <QAuthenticator>
#include <QRandomGenerator>
#include <QWebEngineCertificateError>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace {
const QString ReporterName = QStringLiteral("kestrova-frame-reporter");
}

UnattendedPage::UnattendedPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
{
    QWebEngineSettings *s = settings();
    s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, true);
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    // No address is ever handed to the desktop (mailto:, a program's own scheme): a page
    // could put anything it was given into one.
    // An address for another program (mailto:, an app's) is put to acceptNavigationRequest,
    // which refuses every one: nothing is ever handed to the desktop, and the page says so.
    s->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
    // The quieter ways out: no names looked up ahead for a page, and WebRTC only on the
    // interfaces a proxy would use.
    s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    s->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);

    QWebEngineScript reporter;
    reporter.setName(ReporterName);
    reporter.setInjectionPoint(QWebEngineScript::DocumentCreation);
    reporter.setWorldId(SafeWorld);
    reporter.setRunsOnSubFrames(true);
    reporter.setSourceCode(DomScripts::frameReporter(nonce()));
    scripts().insert(reporter);

    // Answer everything that would otherwise wait for a person.
    connect(this, &QWebEnginePage::authenticationRequired, this,
        [](const QUrl &, QAuthenticator *auth) { *auth = QAuthenticator(); });
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
        [](const QUrl &, QAuthenticator *auth, const QString &) { *auth = QAuthenticator(); });
    connect(this, &QWebEnginePage::certificateError, this,
        [](QWebEngineCertificateError error) { error.rejectCertificate(); });
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
        [this](const QUrl &origin, QWebEnginePage::Feature feature) {
            setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
        });
    connect(this, &QWebEnginePage::fullScreenRequested, this,
        [](QWebEngineFullScreenRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
        [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::selectClientCertificate, this,
        [](QWebEngineClientCertificateSelection selection) { selection.selectNone(); });
}

const QString &UnattendedPage::nonce()
{
    // Drawn once, on first use, and shared by every page of the process. Base 36 yields only
    // digits and letters, so the marker holds no blank that could upset the split of a report.
    static const QString value = [] {
        quint64 words[2];
        QRandomGenerator::system()->fillRange(words);
        return QString::number(words[0], 36) + QString::number(words[1], 36);
    }();
    return value;
}

void UnattendedPage::javaScriptAlert(const QUrl &, const QString &)
{
}

bool UnattendedPage::javaScriptConfirm(const QUrl &, const QString &)
{
    // Also the leave-page question: leave.
    return true;
}

bool UnattendedPage::javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *)
{
    // False is the answer of a cancelled prompt; the result string is left untouched.
    return false;
}

void UnattendedPage::javaScriptConsoleMessage(
    JavaScriptConsoleMessageLevel, const QString &message, int, const QString &)
{
    // Only our isolated-world reporter knows the nonce; everything else the page logs is
    // dropped unseen.
    const QString &n = nonce();
    if (message.size() <= n.size() || !message.startsWith(n) || message.at(n.size()) != QLatin1Char(' '))
        return;
    const QStringList parts = message.mid(n.size() + 1).split(QLatin1Char(' '));
    if (parts.size() < 4)
        return;
    const QString &kind = parts.at(0);
    const bool top = parts.at(1) == QLatin1String("top");
    const QString &id = parts.at(2);
    // The address (or the call's report) is the rest; an address has no raw blanks, but
    // keep whatever follows.
    const QString rest = parts.mid(3).join(QLatin1Char(' '));
    if (kind == QLatin1String("call")) {
        if (top)
            Q_EMIT callReported(id, rest);
        return;
    }
    if (kind == QLatin1String("cleared")) {
        if (top)
            Q_EMIT storageCleared(id, rest);
        return;
    }
    const QUrl url(rest);
    if (kind == QLatin1String("parsed")) {
        if (top)
            Q_EMIT topParsed(id, url);
    } else if (kind == QLatin1String("begin"))
        Q_EMIT frameBegun(id, top, url);
    else if (kind == QLatin1String("complete"))
        Q_EMIT frameCompleted(id, top, url);
    else if (kind == QLatin1String("gone"))
        Q_EMIT frameGone(id);
}

QWebEnginePage *UnattendedPage::createWindow(WebWindowType)
{
    return nullptr;
}

bool UnattendedPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    static const QStringList pageSchemes { QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("about"),
        QStringLiteral("data"), QStringLiteral("blob"), QStringLiteral("file"), QStringLiteral("qrc") };
    if (m_heldStill)
        return false;
    if (!pageSchemes.contains(url.scheme(), Qt::CaseInsensitive)) {
        Q_EMIT otherProgramAsked(url, isMainFrame);
        return false;
    }
    if (type == NavigationTypeFormSubmitted && m_submissionGuard && !m_submissionGuard(url, isMainFrame))
        return false;
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

QStringList UnattendedPage::chooseFiles(FileSelectionMode, const QStringList &, const QStringList &)
{
    // An empty list cancels the file choice.
    return {};
}
