#include "RefreshDriver.h"

#include "RefreshRuns.h"
#include "TPanel.h"
#include "TestSupport.h"
#include "Uweb.h"
#include "uvlok.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include <algorithm>

RefreshDriver::RefreshDriver()
{
    m_beat = new QTimer(this);
    connect(
        m_beat, &QTimer::timeout, this, [this] { m_longestStall = std::max(m_longestStall, m_heartbeat.restart()); });
    setHeartbeat(true);
}

void RefreshDriver::setHeartbeat(bool on)
{
    if (on) {
        m_heartbeat.start();
        m_beat->start(50);
    } else {
        m_beat->stop();
    }
}

RefreshDriver::~RefreshDriver()
{
    m_main.close();
}

bool RefreshDriver::start()
{
    if (!m_site.start())
        return false;
    m_site.installRecruitmentSite(User, Password);
    m_site.page(StandInSite::Publisher, QStringLiteral("/htm.htm"),
        QStringLiteral("<html><body><p>information</p><img src=\"/pane-done.gif\"></body></html>"));
    if (!m_main.open(m_site.config()))
        return false;
    m_main.control<QLineEdit>("eUser")->setText(User);
    m_main.control<QLineEdit>("ePassword")->setText(Password);
    return TestSupport::waitUntil(
        [&] { return !m_site.requestsTo(StandInSite::Publisher, QStringLiteral("/pane-done.gif")).isEmpty(); }, 15000);
}

TFweb *RefreshDriver::recordOpening(const std::function<void()> &open)
{
    TFweb *opened = nullptr;
    auto conn = connect(&m_main.program(), &Refresher::refreshWindowOpened, this, [&opened](TFweb *w) { opened = w; });
    open();
    disconnect(conn);
    // Over thousands of runs, only the windows still open are kept.
    m_main.opened.removeAll(nullptr);
    return opened;
}

TFweb *RefreshDriver::openWindow()
{
    return recordOpening([this] { QTest::mouseClick(m_main.control<QPushButton>("Button1"), Qt::LeftButton); });
}

TFweb *RefreshDriver::openScheduledWindow()
{
    // Free space of the settings row, away from every control.
    return recordOpening(
        [this] { QTest::mouseClick(m_main.control<TPanel>("Panel1"), Qt::LeftButton, {}, QPoint(300, 30)); });
}

void RefreshDriver::setHidden(bool hidden)
{
    m_main.control<QCheckBox>("CheckBox1")->setChecked(hidden);
}

int RefreshDriver::openWindows() const
{
    return int(std::count_if(
        m_main.opened.cbegin(), m_main.opened.cend(), [](const QPointer<TFweb> &w) { return !w.isNull(); }));
}

bool RefreshDriver::waitAllClosed(int timeoutMs)
{
    return TestSupport::waitUntil([&] { return openWindows() == 0; }, timeoutMs);
}

void RefreshDriver::forgetLogin()
{
    m_main.runs().profile()->cookieStore()->deleteAllCookies();
    TestSupport::wait(100);
}

qint64 RefreshDriver::timedRefresh(int timeoutMs)
{
    const qsizetype before = m_site.refreshes().size();
    QElapsedTimer clock;
    clock.start();
    openWindow();
    if (!TestSupport::waitUntil([&] { return m_site.refreshes().size() > before; }, timeoutMs))
        return -1;
    return clock.elapsed();
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

QString describe(QList<double> values, const QString &unit, int decimals)
{
    if (values.isEmpty())
        return QStringLiteral("no data");
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) {
        return values.at(std::min<qsizetype>(values.size() - 1, qsizetype(q * double(values.size() - 1) + 0.5)));
    };
    return QStringLiteral("median %1 %5 (min %2, p90 %3, max %4, n=%6)")
        .arg(at(0.5), 0, 'f', decimals)
        .arg(values.first(), 0, 'f', decimals)
        .arg(at(0.9), 0, 'f', decimals)
        .arg(values.last(), 0, 'f', decimals)
        .arg(unit)
        .arg(values.size());
}
