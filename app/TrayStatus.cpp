#include "TrayStatus.h"

#include "AppIcon.h"
#include "Autostart.h"
#include "Clock.h"
#include "DesktopNotifier.h"
#include "Diagnostics.h"
#include "LoginGuard.h"
#include "RefreshRuns.h"
#include "RefreshSchedule.h"
#include "Settings.h"
#include "SysPublic.h"
#include "TCoolTrayIcon.h"
#include "TimeOfDay.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QWidget>

namespace {
// The stored value of 出错时通知: "0" is off; anything else, or nothing, is on.
bool notifyChosen()
{
    try {
        return LoadSetting(Settings::Notify.key()) != QLatin1String("0");
    } catch (const SettingError &) {
        return true;
    }
}
} // namespace

TrayStatus::TrayStatus(
    QWidget *window, TCoolTrayIcon &tray, QLabel *label, RefreshRuns &runs, RefreshSchedule &schedule)
    : QObject()
    , m_tray(tray)
    , m_label(label)
    , m_schedule(schedule)
    , m_guard(runs.loginGuard())
    , m_icon(window->windowIcon())
    , m_autostart(Autostart::create(QCoreApplication::applicationFilePath()))
    , m_notifier(DesktopNotifier::create(tray))
{
    m_menu = new QMenu(window);
    m_menu->setObjectName(QStringLiteral("TrayMenu"));
    m_statusAction = m_menu->addAction(QString());
    m_statusAction->setEnabled(false);
    m_statusAction->setObjectName(QStringLiteral("ActionStatus"));
    m_menu->addSeparator();
    QAction *show = m_menu->addAction(QStringLiteral("显示主窗口"), this, &TrayStatus::showRequested);
    show->setObjectName(QStringLiteral("ActionShow"));
    QAction *refresh = m_menu->addAction(QStringLiteral("立即刷新"), this, &TrayStatus::refreshRequested);
    refresh->setObjectName(QStringLiteral("ActionRefresh"));
    QAction *history = m_menu->addAction(QStringLiteral("最近记录…"), this, &TrayStatus::historyRequested);
    history->setObjectName(QStringLiteral("ActionHistory"));
    m_autostartAction = m_menu->addAction(QStringLiteral("登录时启动"));
    m_autostartAction->setObjectName(QStringLiteral("ActionAutostart"));
    m_autostartAction->setCheckable(true);
    connect(m_autostartAction, &QAction::triggered, this, [this](bool checked) {
        m_autostart->setEnabled(checked);
        showAutostartState();
    });
    m_notifyAction = m_menu->addAction(QStringLiteral("出错时通知"));
    m_notifyAction->setObjectName(QStringLiteral("ActionNotify"));
    m_notifyAction->setCheckable(true);
    m_notifyAction->setChecked(notifyChosen());
    connect(m_notifyAction, &QAction::toggled, this,
        [](bool on) { SaveSetting(Settings::Notify.key(), on ? QStringLiteral("1") : QStringLiteral("0")); });
    m_menu->addSeparator();
    QAction *quit = m_menu->addAction(QStringLiteral("退出"), this, &TrayStatus::quitRequested);
    quit->setObjectName(QStringLiteral("ActionQuit"));
    // The check mark says whether the entry is there now, whoever made or removed it.
    connect(m_menu, &QMenu::aboutToShow, this, &TrayStatus::showAutostartState);
    connect(m_menu, &QMenu::aboutToShow, this, &TrayStatus::update);
    m_tray.setHint(RefreshStatus::Hint);
    m_tray.setIcon(m_icon);
    m_tray.setContextMenu(m_menu);
    showAutostartState();

    m_minute = new QTimer(this);
    m_minute->setSingleShot(true);
    connect(m_minute, &QTimer::timeout, this, &TrayStatus::update);
    connect(&runs, &RefreshRuns::runEnded, this, [this](const RunRecord &run) { record(run.outcome); });
    connect(&schedule, &RefreshSchedule::changed, this, &TrayStatus::update);
    connect(&m_guard, &LoginGuard::changed, this, &TrayStatus::update);
}

TrayStatus::~TrayStatus() = default;

void TrayStatus::setStartArguments(const QStringList &arguments)
{
    m_autostart->setArguments(arguments);
}

void TrayStatus::showAutostartState()
{
    m_autostartAction->setChecked(m_autostart->isEnabled());
}

void TrayStatus::record(RunOutcome outcome)
{
    const bool warned = m_status.warns();
    const bool troubleBegins = m_status.record(outcome, Clock::now());
    if (m_status.warns() != warned)
        m_tray.setIcon(m_status.warns() ? AppIcon::withWarning() : m_icon);
    update();
    // Logins held back are told once per hold, with the moment they go out again.
    const std::optional<QDateTime> held = m_guard.heldUntil();
    const bool holdBegins = held && !std::exchange(m_holdTold, true);
    if ((troubleBegins || holdBegins) && m_notifyAction->isChecked()) {
        qCDebug(lcApp).noquote()
            << QStringLiteral("trouble begins: %1; the desktop is told").arg(RunOutcomes::text(outcome));
        const QString advice = held ? RefreshStatus::heldText(*held, Clock::now()) : RunOutcomes::advice(outcome);
        m_notifier->notify(
            QStringLiteral("Kestrova排名：%1").arg(RunOutcomes::text(outcome)), advice + QStringLiteral("。"));
    }
}

void TrayStatus::update()
{
    const QDateTime now = Clock::now();
    // While the site's logins are held back, that is what the user needs to know next.
    const std::optional<QDateTime> held = m_guard.heldUntil();
    m_holdTold = m_holdTold && held;
    const QString nextText = held ? RefreshStatus::heldText(*held, now)
                                  : RefreshStatus::nextText(m_schedule.nextRefresh(), m_schedule.stopped(), now);
    const QString toolTip = m_status.toolTip(nextText, now);
    if (toolTip != m_tray.Hint())
        qCDebug(lcApp).noquote()
            << QStringLiteral("status: %1").arg(QString(toolTip).replace(QLatin1Char('\n'), QLatin1String(" | ")));
    m_tray.setHint(toolTip);
    m_statusAction->setText(m_status.menuText(nextText, now));
    if (m_label)
        m_label->setText(held ? nextText : m_status.labelText(nextText, now));
    // Again at the turn of the minute, when the times shown may change.
    m_minute->start(int(TimeOfDay::MinuteMs - now.time().msecsSinceStartOfDay() % TimeOfDay::MinuteMs) + 50);
}
