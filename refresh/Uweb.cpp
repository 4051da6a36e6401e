#include "Uweb.h"

#include "Diagnostics.h"
#include "MainForm.h"
#include "TTimer.h"
#include "TWebBrowser.h"
#include "WindowGeometry.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

const QString TFweb::RefreshScript = QStringLiteral("AjaxMethod('/Ajax.ashx', 'get', 'method=ref', ref, '')\r\n");
const QString TFweb::LoginMarker = QStringLiteral("cLogin");

namespace {
const QRect DesignGeometry(345, 171, 468, 404);
int g_runs = 0;

bool placesWindows()
{
    // Wayland lets no client place its windows.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
} // namespace

TFweb *Fweb = nullptr;

TFweb::TFweb(const MainForm *main, const SiteConfig &sites, QWebEngineProfile *profile, Timing timing, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_main(main)
    , m_sites(sites)
    , m_run(++g_runs)
{
    // Freed when closed; never ends the program when closed; never takes the keyboard
    // from what the user is working in.
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QString());
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    WebBrowser1 = new TWebBrowser(profile, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(WebBrowser1);

    Timer1 = new TTimer(timing.closeAfterScriptMs, false, this);
    Timer2 = new TTimer(timing.watchdogMs, true, this);
    connect(Timer1, &TTimer::OnTimer, this, &TFweb::Timer1Timer);
    connect(Timer2, &TTimer::OnTimer, this, &TFweb::Timer2Timer);
    connect(WebBrowser1, &TWebBrowser::OnDocumentComplete, this, &TFweb::WebBrowser1DocumentComplete);

    move(DesignGeometry.topLeft());
    resize(DesignGeometry.size());
}

void TFweb::placeOutOfSight()
{
    m_offScreen = true;
    if (placesWindows())
        setWindowFlags(windowFlags() | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint | Qt::Tool);
    move(x(), HiddenTop);
}

void TFweb::setVisible(bool visible)
{
    if (visible && !isVisible() && !m_offScreen)
        setOuterGeometry(this, QRect(pos(), DesignGeometry.size()));
    QWidget::setVisible(visible);
}

void TFweb::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_offScreen && !placesWindows() && !event->spontaneous()) {
        // A Wayland window cannot start minimised: it is minimised once it exists.
        QTimer::singleShot(0, this, [this] { setWindowState(windowState() | Qt::WindowMinimized); });
    }
    if (!event->spontaneous())
        FormShow();
}

void TFweb::closeEvent(QCloseEvent *event)
{
    qCDebug(lcRefresh).noquote() << QStringLiteral("window %1 closed (%2)")
                                        .arg(m_run)
                                        .arg(QLatin1String(m_closeReason ? m_closeReason : "by hand"));
    FormClose();
    QWidget::closeEvent(event);
}

void TFweb::FormShow()
{
    // The channel is chosen once, when the window is shown.
    const bool training = m_main && m_main->trainingChannelChecked();
    WebBrowser1->Navigate(training ? m_sites.trainingLoginPage() : m_sites.hrStartPage());
}

void TFweb::FormClose()
{
    Timer1->setEnabled(false);
    Timer2->setEnabled(false);
}

void TFweb::closeFor(const char *reason)
{
    m_closeReason = reason;
    close();
}

void TFweb::Timer1Timer()
{
    closeFor("after the refresh script");
}

void TFweb::Timer2Timer()
{
    closeFor("watchdog");
}

void TFweb::WebBrowser1DocumentComplete(const QUrl &URL)
{
    const QString address = URL.toString();
    if (address.contains(LoginMarker, Qt::CaseSensitive)) {
        handleLoginPage(URL);
        return;
    }

    // A member page: run the site's refresh; once it ran, close 10 s later.
    qCDebug(lcRefresh).noquote() << QStringLiteral("window %1 completed %2: member page").arg(m_run).arg(address);
    QPointer<TFweb> self(this);
    WebBrowser1->execScript(RefreshScript, QStringLiteral("JavaScript"), [self](const DomResult &result) {
        if (!self)
            return;
        qCDebug(lcRefresh).noquote() << QStringLiteral("window %1 refresh script: %2")
                                            .arg(self->m_run)
                                            .arg(result.ok ? QStringLiteral("ran") : result.error);
        if (result.ok)
            self->Timer1->setEnabled(true);
        Q_EMIT self->refreshScriptRun(result.ok);
    });
}

void TFweb::handleLoginPage(const QUrl &URL)
{
    const QString what = QStringLiteral("window %1 completed %2: login page").arg(m_run).arg(URL.toString());
    // The account goes only to the recruitment site's own pages: the page that receives
    // it checks its own host before anything is typed.
    if (!m_sites.isRecruitmentSite(URL) || !m_main) {
        qCDebug(lcRefresh).noquote() << what + QStringLiteral(" on a foreign host; nothing typed");
        return;
    }
    if (m_main->passwordWithheld()) {
        qCDebug(lcRefresh).noquote() << what + QStringLiteral("; the stored password is not open yet, nothing typed");
        return;
    }
    if (m_logins >= MaxLogins) {
        qCDebug(lcRefresh).noquote() << what + QStringLiteral("; %1 logins sent already, nothing typed").arg(m_logins);
        return;
    }
    ++m_logins;
    qCDebug(lcRefresh).noquote() << what + QStringLiteral("; login %1 of at most %2").arg(m_logins).arg(MaxLogins);

    const QStringList hosts = m_sites.recruitmentHosts();
    const int run = m_run;
    const auto report = [run](const char *step) -> DomCallback {
        if (!lcRefresh().isDebugEnabled())
            return {};
        return [run, step](const DomResult &result) {
            qCDebug(lcRefresh).noquote() << QStringLiteral("window %1 login step %2: %3")
                                                .arg(run)
                                                .arg(QLatin1String(step))
                                                .arg(result.ok ? QStringLiteral("done") : result.error);
        };
    };
    // Three steps; a failing one is passed over and the next still runs.
    WebBrowser1->setElementValue(QStringLiteral("u"), m_main->userText(), report("user name"), hosts);
    WebBrowser1->setElementValue(QStringLiteral("p"), m_main->passwordText(), report("password"), hosts);
    WebBrowser1->clickElement(QStringLiteral("ImageButton1"), 0, report("login button"), hosts);
}
