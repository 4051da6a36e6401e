#pragma once

#include "RunOutcome.h"

#include <QObject>

#include <functional>
#include <memory>

class DesktopNotifier;
class RefreshState;
class TCoolTrayIcon;

// The one desktop notice of a trouble spell: what happened, what automatic logins do now,
// what to do; where a person may get through, it offers the login by hand. It watches the
// refresh state; whether the user wants notices, `wanted` says (the tray menu's 出错时通知).
class TroubleNotice : public QObject {
    Q_OBJECT
public:
    // `state` and `tray` must outlive this object.
    TroubleNotice(
        const RefreshState &state, TCoolTrayIcon &tray, std::function<bool()> wanted, QObject *parent = nullptr);
    ~TroubleNotice() override;

Q_SIGNALS:
    // The notice's 在窗口中登录… was clicked.
    void loginByHandRequested();

private:
    void tell(RunOutcome outcome);

    const RefreshState &m_state;
    std::function<bool()> m_wanted;
    std::unique_ptr<DesktopNotifier> m_notifier;
};
