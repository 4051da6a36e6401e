#include "Uweb.h"

#include "MainForm.h"
#include "TTimer.h"
#include "TWebBrowser.h"
#include "WindowGeometry.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

const QString TFweb::RefreshScript = QStringLiteral("AjaxMethod('/Ajax.ashx', 'get', 'method=ref', ref, '')\r\n");
const QString TFweb::LoginMarker = QStringLiteral("cLogin");

namespace {
const QRect DesignGeometry(345, 171, 468, 404);
}

TFweb::TFweb(const MainForm *main, const SiteConfig &sites, QWidget *parent)
    : TFweb(main, sites, Timing {}, parent)
{
}

TFweb::TFweb(const MainForm *main, const SiteConfig &sites, Timing timing, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_main(main)
    , m_sites(sites)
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

    WebBrowser1 = new TWebBrowser(this);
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

void TFweb::setVisible(bool visible)
{
    if (visible && !m_placed) {
        m_placed = true;
        // A window placed where no screen is (hidden mode puts it above the top edge) must
        // stay there: taken out of the window manager's hands, without frame, taskbar
        // entry or focus. Its page still counts as visible and runs at full speed.
        const QRect outer(pos(), size());
        bool onAnyScreen = false;
        for (const QScreen *screen : QGuiApplication::screens())
            onAnyScreen = onAnyScreen || screen->geometry().intersects(outer);
        if (!onAnyScreen) {
            m_offScreen = true;
            if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
                // Wayland does not let a client place its windows: keep it transparent.
                setWindowOpacity(0.0);
                setWindowFlags(windowFlags() | Qt::Tool | Qt::FramelessWindowHint);
            } else {
                setWindowFlags(windowFlags() | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint | Qt::Tool);
            }
            move(outer.topLeft());
        } else {
            setOuterGeometry(this, QRect(pos(), DesignGeometry.size()));
        }
    }
    QWidget::setVisible(visible);
}

void TFweb::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFweb::closeEvent(QCloseEvent *event)
{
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

void TFweb::Timer1Timer()
{
    close();
}

void TFweb::Timer2Timer()
{
    close();
}

void TFweb::WebBrowser1DocumentComplete(const QUrl &URL)
{
    const QString address = URL.toString();
    if (address.contains(LoginMarker, Qt::CaseSensitive)) {
        // The site asks for a login. The account goes only to the recruitment site's own
        // pages: the page that receives it checks its own host before anything is typed.
        if (!m_sites.isRecruitmentSite(URL) || !m_main)
            return;
        const QStringList hosts = m_sites.recruitmentHosts();
        // Three steps; a failing one is passed over and the next still runs.
        WebBrowser1->setElementValue(QStringLiteral("u"), m_main->userText(), {}, hosts);
        WebBrowser1->setElementValue(QStringLiteral("p"), m_main->passwordText(), {}, hosts);
        WebBrowser1->clickElement(QStringLiteral("ImageButton1"), 0, {}, hosts);
        return;
    }

    // A member page: run the site's refresh; once it ran, close 10 s later.
    QPointer<TFweb> self(this);
    WebBrowser1->execScript(RefreshScript, QStringLiteral("JavaScript"), [self](const DomResult &result) {
        if (!self)
            return;
        if (result.ok)
            self->Timer1->setEnabled(true);
        Q_EMIT self->refreshScriptRun(result.ok);
    });
}
