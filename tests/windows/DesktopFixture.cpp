/*
 * Runs the program's desktop side inside a test, with a pane that shows an address as text instead
 * of loading it. Opening first closes any earlier side, then clears what was stored unless told to
 * keep it, and starts a new side over the fixture's ledger. Requests the side emits are recorded
 * for the test to read.
 */
#include "DesktopFixture.h"

#include "Clock.h"
#include "RunJournal.h"
#include "ScheduleSettings.h"
#include "Settings.h"
#include "SysPublic.h"

#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QTest>
#include <QVBoxLayout>

#include <windows.h>

AddressPane::AddressPane(QWidget *parent)
    : InformationPane(parent)
    , m_label(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label);
}

void AddressPane::Navigate(const QUrl &url)
{
    m_label->setText(url.toString());
    // Completion is told before Navigate returns, so a listener must be connected beforehand.
    Q_EMIT OnDocumentComplete(url);
}

void AddressPane::discard()
{
    m_label->clear();
}

DesktopFixture::DesktopFixture() = default;

QString DesktopFixture::stored(const QString &key)
{
    return QSettings(QStringLiteral("HKEY_CURRENT_USER\\Software\\vlok"), QSettings::NativeFormat)
        .value(key)
        .toString();
}

RunRecord DesktopFixture::scheduledRun(RunOutcome outcome, int secondsAgo, const QString &answer)
{
    RunRecord run;
    // With secondsAgo 60 the run started a minute before Clock::now(); a negative value puts it in
    // the future.
    run.started = Clock::now().addSecs(-secondsAgo);
    run.trigger = RunTrigger::Scheduled;
    run.outcome = outcome;
    run.durationMs = 900;
    run.answer = answer;
    return run;
}

bool DesktopFixture::mayChangeTheRegistry()
{
    const bool underWine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return underWine || qEnvironmentVariableIntValue("KESTROVA_TEST_OWN_REGISTRY") == 1;
}

DesktopFixture::~DesktopFixture()
{
    close();
}

bool DesktopFixture::open(bool inTray, bool keep)
{
    // Without this, make_unique would build the new side while the old one still lived on the same
    // ledger.
    close();
    if (!keep) {
        // Through the program's own store, which the program reads back from.
        QList<QString> keys { Settings::PausedUntil.key(), Settings::Notify.key() };
        for (const auto &[key, text] : ScheduleSettings::defaults().stored())
            keys.append(key->key());
        // Emptied, not removed: an empty value still hides one left by an earlier installation.
        for (const QString &key : keys)
            SaveSetting(key, QString());
        QSettings(QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"),
            QSettings::NativeFormat)
            .remove(QStringLiteral("KestrovaRefresher"));
        QFile::remove(m_ledger.journal().path());
    }
    refreshes.clear();
    loginsByHand = 0;
    DesktopSide::Timing timing;
    timing.trayWaitMs = 3000;
    m_side = std::make_unique<DesktopSide>(m_ledger, new AddressPane, timing);
    // The side is also the context object, so these connections end with it and a reopened fixture
    // counts each request once.
    QObject::connect(m_side.get(), &DesktopSide::refreshRequested, m_side.get(),
        [this](RunTrigger trigger) { refreshes.append(trigger); });
    QObject::connect(m_side.get(), &DesktopSide::loginByHandRequested, m_side.get(), [this] { ++loginsByHand; });
    m_side->start({}, inTray);
    // A start in the tray succeeds without waiting for a window.
    return inTray || QTest::qWaitForWindowExposed(&m_side->window());
}

void DesktopFixture::close()
{
    m_side.reset();
}
