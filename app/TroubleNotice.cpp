#include "TroubleNotice.h"

#include "DesktopNotifier.h"
#include "Diagnostics.h"
#include "RefreshState.h"

#include <QCoreApplication>

TroubleNotice::TroubleNotice(
    const RefreshState &state, TCoolTrayIcon &tray, std::function<bool()> wanted, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_wanted(std::move(wanted))
    , m_notifier(DesktopNotifier::create(tray))
{
    connect(&state, &RefreshState::troubleBegan, this, &TroubleNotice::tell);
}

TroubleNotice::~TroubleNotice() = default;

void TroubleNotice::tell(RunOutcome outcome)
{
    // One notice a spell, with all the user needs: what happened, what logins do now, what
    // to do. Logins stopping later in the spell change the status alone.
    if (m_wanted && !m_wanted())
        return;
    qCDebug(lcApp).noquote()
        << QStringLiteral("trouble begins: %1; the desktop is told").arg(RunOutcomes::text(outcome));
    // In the user's language, as the desktop's other notices are.
    const bool stopped = m_state.loginsStopped();
    QString body;
    if (stopped) {
        body = QCoreApplication::translate("TrayStatus", "%1.")
                   .arg(QCoreApplication::translate("TrayStatus",
                       "Automatic logins have stopped: check the password, or log in once in the window "
                       "(在窗口中登录…)"));
    } else if (outcome == RunOutcome::LoginRefused) {
        const int left = m_state.loginsLeft();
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
    const bool byHand = stopped || RunOutcomes::loginByHandHelps(outcome);
    m_notifier->notify(
        QCoreApplication::translate("TrayStatus", "Kestrova ranking: %1").arg(RunOutcomes::printed(outcome)), body,
        byHand ? QStringLiteral("在窗口中登录…") : QString(),
        byHand ? std::function<void()>([this] { Q_EMIT loginByHandRequested(); }) : std::function<void()>(),
        stopped || RunOutcomes::needsUser(outcome));
}
