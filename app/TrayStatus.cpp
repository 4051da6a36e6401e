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

#include <QActionGroup>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QTimeZone>
#include <QTimer>
#include <QWidget>

#include <algorithm>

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
    m_menu->addSeparator();
    addScheduleItems();
    m_menu->addSeparator();
    // Where the site wants a person (a captcha, a code), or automatic logins stopped.
    QAction *byHand = m_menu->addAction(QStringLiteral("在窗口中登录…"), this, &TrayStatus::loginByHandRequested);
    byHand->setObjectName(QStringLiteral("ActionLoginByHand"));
    m_retryAction = m_menu->addAction(QStringLiteral("重试登录"), this, [this] { m_guard.retryOnce(); });
    m_retryAction->setObjectName(QStringLiteral("ActionRetryLogin"));
    m_menu->addSeparator();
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
    // An entry written by an earlier version carried the settings row: it is written anew,
    // with --minimized alone (the row is kept in the settings).
    if (m_autostart->isEnabled())
        m_autostart->setEnabled(true);

    m_nextChange = new QTimer(this);
    m_nextChange->setSingleShot(true);
    m_nextChange->setTimerType(Qt::PreciseTimer); // hours ahead: a coarse timer would be minutes late
    connect(m_nextChange, &QTimer::timeout, this, &TrayStatus::update);
    connect(&runs, &RefreshRuns::runEnded, this, &TrayStatus::record);
    connect(&schedule, &RefreshSchedule::changed, this, &TrayStatus::update);
    // A login is counted right before it is typed: the words follow on the next pass of
    // the event loop, not between the count and the login.
    connect(&m_guard, &LoginGuard::changed, this, &TrayStatus::update, Qt::QueuedConnection);
}

TrayStatus::~TrayStatus() = default;

void TrayStatus::addScheduleItems()
{
    // 刷新日: every day, the working days, or each day on its own.
    QMenu *days = m_menu->addMenu(QStringLiteral("刷新日"));
    days->setObjectName(QStringLiteral("MenuDays"));
    QAction *everyDay = days->addAction(QStringLiteral("每天"));
    everyDay->setObjectName(QStringLiteral("ActionEveryDay"));
    QAction *workingDays = days->addAction(QStringLiteral("周一至周五"));
    workingDays->setObjectName(QStringLiteral("ActionWorkingDays"));
    days->addSeparator();
    QList<QAction *> eachDay;
    for (int d = 1; d <= 7; ++d) {
        QAction *day = days->addAction(RefreshStatus::weekdayName(d));
        day->setObjectName(QStringLiteral("ActionDay%1").arg(d));
        eachDay << day;
    }
    for (QAction *a : days->actions())
        a->setCheckable(true);
    const auto showDays = [this, everyDay, workingDays, eachDay] {
        const RefreshDays on = m_schedule.days();
        everyDay->setChecked(on.isEveryDay());
        workingDays->setChecked(on == RefreshDays::workingDays());
        for (int d = 1; d <= 7; ++d)
            eachDay.at(d - 1)->setChecked(on.contains(d));
    };
    connect(everyDay, &QAction::triggered, this, [this, showDays] {
        m_schedule.setDays(RefreshDays::everyDay());
        showDays();
    });
    connect(workingDays, &QAction::triggered, this, [this, showDays] {
        m_schedule.setDays(RefreshDays::workingDays());
        showDays();
    });
    for (int d = 1; d <= 7; ++d) {
        connect(eachDay.at(d - 1), &QAction::triggered, this, [this, d, showDays](bool on) {
            // At least one day stays on.
            const RefreshDays chosen = m_schedule.days().with(d, on);
            if (chosen.isEmpty())
                showDays();
            else
                m_schedule.setDays(chosen);
        });
    }
    connect(&m_schedule, &RefreshSchedule::changed, days, showDays);
    showDays();

    // 随机浮动: how far each wait may stray from the interval.
    QMenu *vary = m_menu->addMenu(QStringLiteral("随机浮动"));
    vary->setObjectName(QStringLiteral("MenuVary"));
    auto *varyGroup = new QActionGroup(vary);
    QList<QPair<int, QAction *>> spreads;
    for (const int percent : { 0, 10, 25, 50 }) {
        QAction *a = vary->addAction(percent == 0 ? QStringLiteral("不浮动") : QStringLiteral("±%1%").arg(percent));
        a->setObjectName(QStringLiteral("ActionVary%1").arg(percent));
        a->setCheckable(true);
        a->setActionGroup(varyGroup);
        connect(a, &QAction::triggered, this, [this, percent] { m_schedule.setSpread(percent); });
        spreads.append({ percent, a });
    }
    // A spread given on the command line that no item names checks none.
    varyGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    const auto showSpread = [this, spreads] {
        for (const auto &[percent, action] : spreads)
            action->setChecked(m_schedule.spread() == percent);
    };
    connect(&m_schedule, &RefreshSchedule::changed, vary, showSpread);
    showSpread();

    // 暂停: no scheduled refresh for an hour, or until tomorrow's daily window; 手动 still
    // works.
    QAction *hour = m_menu->addAction(QStringLiteral("暂停一小时"));
    hour->setObjectName(QStringLiteral("ActionPauseHour"));
    connect(hour, &QAction::triggered, this, [this] { m_schedule.pauseUntil(Clock::now().addSecs(3600)); });
    QAction *tomorrow = m_menu->addAction(QStringLiteral("暂停到明天"));
    tomorrow->setObjectName(QStringLiteral("ActionPauseTomorrow"));
    connect(tomorrow, &QAction::triggered, this, [this] {
        const QDateTime now = Clock::now();
        m_schedule.pauseUntil(QDateTime(now.date().addDays(1), m_schedule.window().start, now.timeZone()));
    });
    QAction *resume = m_menu->addAction(QStringLiteral("继续刷新"));
    resume->setObjectName(QStringLiteral("ActionResume"));
    connect(resume, &QAction::triggered, this, [this] { m_schedule.pauseUntil(QDateTime()); });
    const auto showPause = [this, resume] { resume->setEnabled(m_schedule.pausedUntil().has_value()); };
    connect(&m_schedule, &RefreshSchedule::changed, resume, showPause);
    connect(m_menu, &QMenu::aboutToShow, resume, showPause);
    showPause();
}

void TrayStatus::showAutostartState()
{
    m_autostartAction->setChecked(m_autostart->isEnabled());
}

void TrayStatus::record(const RunRecord &run)
{
    const RunOutcome outcome = run.outcome;
    const bool warned = m_status.warns();
    const bool troubleBegins = m_status.record(outcome, Clock::now(), run.answer);
    if (m_status.warns() != warned)
        m_tray.setIcon(m_status.warns() ? AppIcon::withWarning() : m_icon);
    update();
    // One notice a spell, with all the user needs: what happened, what logins do now, what
    // to do. Logins stopping later in the spell change the status alone.
    if (!troubleBegins || !m_notifyAction->isChecked())
        return;
    qCDebug(lcApp).noquote()
        << QStringLiteral("trouble begins: %1; the desktop is told").arg(RunOutcomes::text(outcome));
    // In the user's language, as the desktop's other notices are.
    const bool stopped = m_guard.stopped();
    QString body;
    if (stopped) {
        body = QCoreApplication::translate("TrayStatus", "%1.")
                   .arg(QCoreApplication::translate("TrayStatus",
                       "Automatic logins have stopped: check the password, or log in once in the window "
                       "(在窗口中登录…)"));
    } else if (outcome == RunOutcome::LoginRefused) {
        const int left = LoginGuard::MaxLogins - m_guard.unconfirmed();
        body = QCoreApplication::translate("TrayStatus", "%1. %2.")
                   .arg(QCoreApplication::translate(
                            "TrayStatus", "Automatic logins are tried %n more time(s), then they stop", nullptr, left),
                       QCoreApplication::translate("TrayStatus", "%1, or log in once in the window (在窗口中登录…)")
                           .arg(RunOutcomes::advice(outcome)));
    } else {
        body = QCoreApplication::translate("TrayStatus", "%1.").arg(RunOutcomes::advice(outcome));
    }
    // Where a person may get through (a captcha, a code, a password to check), the notice
    // opens the window to log in by hand.
    const bool byHand = stopped || outcome == RunOutcome::FormIncomplete || outcome == RunOutcome::LoginRefused;
    m_notifier->notify(
        QCoreApplication::translate("TrayStatus", "Kestrova ranking: %1").arg(RunOutcomes::printed(outcome)), body,
        byHand ? QStringLiteral("在窗口中登录…") : QString(),
        byHand ? std::function<void()>([this] { Q_EMIT loginByHandRequested(); }) : std::function<void()>());
}

void TrayStatus::recall(const QList<RunRecord> &runs)
{
    for (const RunRecord &run : runs)
        m_status.record(run.outcome, run.started.toLocalTime(), run.answer);
    m_tray.setIcon(m_status.warns() ? AppIcon::withWarning() : m_icon);
    update();
}

void TrayStatus::update()
{
    const QDateTime now = Clock::now();
    // While automatic logins are stopped, or the user paused refreshing, that is what the
    // user needs to know next.
    const bool held = m_guard.stopped();
    m_retryAction->setEnabled(held);
    const std::optional<QDateTime> paused = m_schedule.pausedUntil();
    const QString nextText = held ? RefreshStatus::StoppedText
        : paused                  ? RefreshStatus::pausedText(*paused, now)
                                  : RefreshStatus::nextText(m_schedule.nextRefresh(), m_schedule.stopped(), now);
    const QString toolTip = m_status.toolTip(nextText, now);
    if (toolTip != m_tray.Hint())
        qCDebug(lcApp).noquote()
            << QStringLiteral("status: %1").arg(QString(toolTip).replace(QLatin1Char('\n'), QLatin1String(" | ")));
    m_tray.setHint(toolTip);
    m_statusAction->setText(m_status.menuText(nextText, now));
    if (m_label)
        m_label->setText(held || paused ? nextText : m_status.labelText(nextText, now));
    // Again when the words shown may change with the time alone: at midnight (today,
    // yesterday, tomorrow and the weekdays move on), and when a pause ends. Every other
    // change (a tick, a run, a setting, a wake) updates them as it comes.
    QDateTime next = QDateTime(now.date().addDays(1), QTime(0, 0));
    if (paused && *paused < next)
        next = *paused;
    m_nextChange->start(int(std::min<qint64>(now.msecsTo(next), qint64(24) * 3600 * 1000)) + 50);
}
