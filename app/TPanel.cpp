#include "TPanel.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QMouseEvent>

TPanel::TPanel(QWidget *parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
}

bool TPanel::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const auto children = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        for (QWidget *child : children) {
            if (!child->isHidden() && child->testAttribute(Qt::WA_TransparentForMouseEvents)
                && child->geometry().contains(help->pos())) {
                QHelpEvent passed(QEvent::ToolTip, child->mapFromParent(help->pos()), help->globalPos());
                QCoreApplication::sendEvent(child, &passed);
                return true;
            }
        }
    }
    return QFrame::event(event);
}

void TPanel::mousePressEvent(QMouseEvent *event)
{
    // Labels pass their clicks on to us: only the panel's own area counts.
    m_pressed = event->button() == Qt::LeftButton && !childAt(event->position().toPoint());
    event->accept();
}

void TPanel::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
        && !childAt(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        Q_EMIT OnClick();
}
