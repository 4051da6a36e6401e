#include "TrayMenu.h"

#include "Autostart.h"
#include "Clock.h"
#include "Diagnostics.h"
#include "LoginGuard.h"
#include "ProgramSettings.h"
#include "RefreshSchedule.h"
#include "RefreshStatus.h"
#include "Settings.h"
#include "SysPublic.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QMenu>
#include <QTimeZone>
#include <QWidget>

namespace {
// The stored value of 出错时通知: "0" is off; anything else, or nothing, is on.
bool notifyChosen()
{
    QString unreadable;
    const QString value = ProgramSettings::instance().value(Settings::Notify, {}, &unreadable).trimmed();
    const bool known = value == QLatin1String("0") || value == QLatin1String("1");
    if ((!unreadable.isEmpty() && unreadable != QLatin1String("(not text)")) || !known)
        qCWarning(lcSettings).noquote() << QCoreApplication::translate(
            "TrayMenu", "the setting Notify=%1 cannot be read; 1 (on) is taken instead")
                                               .arg(unreadable.isEmpty() ? value.left(60) : unreadable);
    return value != QLatin1String("0");
}
} // namespace

TrayMenu::TrayMenu(QWidget *window, LoginGuard &guard, RefreshSchedule &schedule)
    : m_guard(guard)
    , m_schedule(schedule)
    , m_autostart(Autostart::create(QCoreApplication::applicationFilePath()))
{
    m_menu = new QMenu(window);
    m_menu->setObjectName(QStringLiteral("TrayMenu"));
    m_statusAction = m_menu->addAction(QString());
    // Disabled because it is a line to read, not to click; its text comes from setStatusText.
    m_statusAction->setEnabled(false);
    m_statusAction->setObjectName(QStringLiteral("ActionStatus"));
    m_menu->addSeparator();
    QAction *show = m_menu->addAction(QStringLiteral("显示主窗口"), this, &TrayMenu::showRequested);
    show->setObjectName(QStringLiteral("ActionShow"));
    QAction *refresh = m_menu->addAction(QStringLiteral("立即刷新"), this, &TrayMenu::refreshRequested);
    refresh->setObjectName(QStringLiteral("ActionRefresh"));
    QAction *history = m_menu->addAction(QStringLiteral("最近记录…"), this, &TrayMenu::historyRequested);
    history->setObjectName(QStringLiteral("ActionHistory"));
    m_menu->addSeparator();
    addScheduleItems();
    m_menu->addSeparator();
    // Where the site wants a person (a captcha, a code), or automatic logins stopped.
    QAction *byHand = m_menu->addAction(QStringLiteral("在窗口中登录…"), this, &TrayMenu::loginByHandRequested);
    byHand->setObjectName(QStringLiteral("ActionLoginByHand"));
    m_retryAction = m_menu->addAction(QStringLiteral("重试登录"), this, [this] { m_guard.retryOnce(); });
    m_retryAction->setObjectName(QStringLiteral("ActionRetryLogin"));
    m_menu->addSeparator();
    m_autostartAction = m_menu->addAction(QStringLiteral("登录时启动"));
    m_autostartAction->setObjectName(QStringLiteral("ActionAutostart"));
    m_autostartAction->setCheckable(true);
    // Connected to triggered, which setChecked does not raise, so showAutostartState can set the
    // tick without writing the entry again. After a click the entry is read back: if it could not
    // be made, the tick goes off again.
    connect(m_autostartAction, &QAction::triggered, this, [this](bool checked) {
        m_autostart->setEnabled(checked);
        showAutostartState();
    });
    m_notifyAction = m_menu->addAction(QStringLiteral("出错时通知"));
    m_notifyAction->setObjectName(QStringLiteral("ActionNotify"));
    m_notifyAction->setCheckable(true);
    // Set before toggled is connected, so that showing the stored choice does not save it.
    m_notifyAction->setChecked(notifyChosen());
    connect(m_notifyAction, &QAction::toggled, this,
        [](bool on) { SaveSetting(Settings::Notify.key(), on ? QStringLiteral("1") : QStringLiteral("0")); });
    m_menu->addSeparator();
    QAction *quit = m_menu->addAction(QStringLiteral("退出"), this, &TrayMenu::quitRequested);
    quit->setObjectName(QStringLiteral("ActionQuit"));
    // The check mark says whether the entry is there now, whoever made or removed it.
    connect(m_menu, &QMenu::aboutToShow, this, &TrayMenu::showAutostartState);
    connect(m_menu, &QMenu::aboutToShow, this, &TrayMenu::showLoginState);
    // Comes after the menu's own updates, as slots run in the order they were connected: whoever
    // listens finds the autostart and login items already current.
    connect(m_menu, &QMenu::aboutToShow, this, &TrayMenu::aboutToShow);
    connect(&m_guard, &LoginGuard::changed, this, &TrayMenu::showLoginState);
    showLoginState();
    showAutostartState();
    // An entry written by an earlier version carried the settings row: it is written anew,
    // with --minimized alone (the row is kept in the settings).
    if (m_autostart->isEnabled())
        m_autostart->setEnabled(true);
}

// Defined here because the unique_ptr needs the whole Autostart type to delete it, and the header
// only declares that type.
TrayMenu::~TrayMenu() = default;

void TrayMenu::setStatusText(const QString &text)
{
    m_statusAction->setText(text);
}

bool TrayMenu::notifies() const
{
    // Answers from the tick rather than the settings, so a change counts at once.
    return m_notifyAction->isChecked();
}

void TrayMenu::showAutostartState()
{
    m_autostartAction->setChecked(m_autostart->isEnabled());
}

void TrayMenu::showLoginState()
{
    // One more try is offered only while the guard has stopped the logins.
    m_retryAction->setEnabled(m_guard.stopped());
}

void TrayMenu::addScheduleItems()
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
    // Captures the action pointers by value, since the connections below call it long after this
    // function has returned. Monday to Friday ticks 周一至周五 and the first five days; all seven tick
    // 每天 and each day.
    const auto showDays = [this, everyDay, workingDays, eachDay] {
        const RefreshDays on = m_schedule.days();
        everyDay->setChecked(on.isEveryDay());
        workingDays->setChecked(on == RefreshDays::workingDays());
        for (int d = 1; d <= 7; ++d)
            eachDay.at(d - 1)->setChecked(on.contains(d));
    };
    connect(everyDay, &QAction::triggered, this, [this, showDays] {
        m_schedule.setDays(RefreshDays::everyDay());
        // A click on a ticked item has already taken its tick off, although the days stay the
        // same; this puts it back without relying on a changed signal.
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
            // With Wednesday alone chosen, a click on it would leave no day: the schedule is not
            // touched, and showDays ticks Wednesday again.
            if (chosen.isEmpty())
                showDays();
            else
                m_schedule.setDays(chosen);
        });
    }
    // With the submenu as context, the connection ends when that menu is deleted, and its actions
    // with it.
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
    // A spread of 25 ticks ±25% and clears the rest; one of 15 clears all four.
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
    // Counted from the click: at 14:20 the pause is set to end at 15:20.
    connect(hour, &QAction::triggered, this, [this] { m_schedule.pauseUntil(Clock::now().addSecs(3600)); });
    QAction *tomorrow = m_menu->addAction(QStringLiteral("暂停到明天"));
    tomorrow->setObjectName(QStringLiteral("ActionPauseTomorrow"));
    connect(tomorrow, &QAction::triggered, this, [this] {
        const QDateTime now = Clock::now();
        // Tomorrow is the next calendar day, also just after midnight: with a window starting at
        // 08:00, a click at 00:30 on Tuesday pauses until Wednesday 08:00. The time zone is that
        // of the clock's own time.
        m_schedule.pauseUntil(QDateTime(now.date().addDays(1), m_schedule.window().start, now.timeZone()));
    });
    QAction *resume = m_menu->addAction(QStringLiteral("继续刷新"));
    resume->setObjectName(QStringLiteral("ActionResume"));
    connect(resume, &QAction::triggered, this, [this] { m_schedule.pauseUntil(QDateTime()); });
    const auto showPause = [this, resume] { resume->setEnabled(m_schedule.pausedUntil().has_value()); };
    connect(&m_schedule, &RefreshSchedule::changed, resume, showPause);
    // Read again at each opening too, because a pause can run out by the clock alone, without a
    // change to the schedule to announce it.
    connect(m_menu, &QMenu::aboutToShow, resume, showPause);
    showPause();
}
