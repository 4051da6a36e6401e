#include "TrayStatus.h"

#include "AppIcon.h"
#include "Clock.h"
#include "Diagnostics.h"
#include "RefreshState.h"
#include "TCoolTrayIcon.h"
#include "TrayMenu.h"

#include <QWidget>

TrayStatus::TrayStatus(QWidget *window, TCoolTrayIcon &tray, TrayMenu &menu, const RefreshState &state)
    : QObject()
    , m_tray(tray)
    , m_menu(menu)
    , m_state(state)
    , m_icon(window->windowIcon())
{
    connect(&m_menu, &TrayMenu::aboutToShow, this, &TrayStatus::update);
    connect(&state, &RefreshState::changed, this, &TrayStatus::update);
    m_tray.setHint(RefreshStatus::Hint);
    m_tray.setIcon(m_icon);
    m_tray.setContextMenu(m_menu.menu());
}

TrayStatus::~TrayStatus() = default;

void TrayStatus::update()
{
    const QDateTime now = Clock::now();
    if (m_state.warns() != m_warning) {
        m_warning = m_state.warns();
        m_tray.setIcon(m_warning ? AppIcon::withWarning() : m_icon);
    }
    const QString toolTip = m_state.toolTip(now);
    if (toolTip != m_tray.Hint())
        qCDebug(lcApp).noquote()
            << QStringLiteral("status: %1").arg(QString(toolTip).replace(QLatin1Char('\n'), QLatin1String(" | ")));
    m_tray.setHint(toolTip);
    m_menu.setStatusText(m_state.menuText(now));
}
