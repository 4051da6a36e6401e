#include "TCoolTrayIcon.h"

#include "TrayHost.h"

#include <QEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

TCoolTrayIcon::TCoolTrayIcon(QWidget *owner)
    : QObject(owner)
    , m_owner(owner)
{
    owner->installEventFilter(this);
}

TCoolTrayIcon::~TCoolTrayIcon() = default;

void TCoolTrayIcon::setHint(const QString &hint)
{
    m_hint = hint;
    if (m_tray)
        m_tray->setToolTip(hint);
}

void TCoolTrayIcon::setIcon(const QIcon &icon)
{
    m_icon = icon;
    if (m_tray)
        m_tray->setIcon(icon);
}

void TCoolTrayIcon::setIconVisible(bool visible)
{
    m_visible = visible;
    if (visible)
        ensureTray();
    if (m_tray)
        m_tray->setVisible(visible);
}

void TCoolTrayIcon::setContextMenu(QMenu *menu)
{
    m_menu = menu;
    if (m_tray)
        m_tray->setContextMenu(menu);
}

void TCoolTrayIcon::ensureTray()
{
    if (m_tray)
        return;
    m_singleActivation = TrayHost::activatesWithSingleClick();
    m_tray = new QSystemTrayIcon(m_icon, this);
    m_tray->setToolTip(m_hint);
    if (m_menu)
        m_tray->setContextMenu(m_menu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick || (m_singleActivation && reason == QSystemTrayIcon::Trigger))
            Q_EMIT OnDblClick();
    });
}

bool TCoolTrayIcon::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_owner && event->type() == QEvent::WindowStateChange && m_minimizeToTray
        && m_owner->isMinimized()) {
        // Leave the state change to finish before the window goes.
        QTimer::singleShot(0, this, &TCoolTrayIcon::minimizeToTray);
    }
    return QObject::eventFilter(watched, event);
}

void TCoolTrayIcon::minimizeToTray()
{
    if (m_owner && m_owner->isMinimized())
        sendToTray();
}

bool TCoolTrayIcon::sendToTray()
{
    if (!m_owner || !QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    setIconVisible(true);
    m_owner->hide();
    return true;
}

void TCoolTrayIcon::sendToTrayWhenReady(int waitMs)
{
    if (sendToTray())
        return;
    auto *wait = new QTimer(this);
    wait->setInterval(500);
    connect(wait, &QTimer::timeout, this, [this, wait, tries = 0, waitMs]() mutable {
        const bool done = !m_owner || m_owner->isVisible() || sendToTray();
        if (done || ++tries * wait->interval() >= waitMs) {
            wait->stop();
            wait->deleteLater();
            if (!done)
                showOwnerMinimized();
        }
    });
    wait->start();
}

bool TCoolTrayIcon::ownerAway() const
{
    return m_owner && (!m_owner->isVisible() || m_owner->isMinimized());
}

void TCoolTrayIcon::restore()
{
    if (!ownerAway())
        return;
    m_owner->showNormal();
    m_owner->raise();
    m_owner->activateWindow();
    // Right after mapping, the window manager may not take the activation yet.
    QTimer::singleShot(150, m_owner, [owner = m_owner] {
        if (owner && owner->isVisible() && !owner->isActiveWindow()) {
            owner->raise();
            owner->activateWindow();
        }
    });
}

void TCoolTrayIcon::showOwnerMinimized()
{
    // Mapped minimised from the start, and without taking the focus from what the user
    // works in: a start with the session is no reason to interrupt anybody.
    const bool quiet = m_owner->testAttribute(Qt::WA_ShowWithoutActivating);
    m_owner->setAttribute(Qt::WA_ShowWithoutActivating, true);
    m_owner->setWindowState((m_owner->windowState() & ~Qt::WindowActive) | Qt::WindowMinimized);
    m_owner->show();
    m_owner->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
    // Some window managers map a new window normally whatever its first state says: it is
    // minimised again once it is on the screen.
    QTimer::singleShot(100, m_owner, [owner = m_owner] {
        if (owner && owner->isVisible() && !owner->isMinimized())
            owner->setWindowState(owner->windowState() | Qt::WindowMinimized);
    });
}
