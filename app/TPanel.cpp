#include "TPanel.h"

#include <QMouseEvent>

TPanel::TPanel(QWidget *parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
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
