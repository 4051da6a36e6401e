/*
 * Keeps a number within a range and moves it by arrow buttons or the Up and Down keys. Both go
 * through stepBy, which takes over what the edit box shows and lets setPosition clamp the result
 * and write it back.
 */
#include "TUpDown.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

TUpDown::TUpDown(QWidget *parent)
    : QWidget(parent)
    , m_up(new QToolButton(this))
    , m_down(new QToolButton(this))
{
    setFocusPolicy(Qt::TabFocus);
    for (QToolButton *b : { m_up, m_down }) {
        // The buttons take no focus, so Up and Down reach this widget's keyPressEvent.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
    }
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    connect(m_up, &QToolButton::clicked, this, [this] { stepBy(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { stepBy(-1); });
}

void TUpDown::setAssociate(QLineEdit *edit)
{
    m_edit = edit;
}

void TUpDown::setRange(int min, int max)
{
    m_min = min;
    // std::clamp needs min <= max, so a lower max is raised to min. The box keeps its text.
    m_max = std::max(min, max);
    m_position = std::clamp(m_position, m_min, m_max);
}

void TUpDown::setPosition(int position)
{
    m_position = std::clamp(position, m_min, m_max);
    if (m_edit)
        m_edit->setText(QString::number(m_position));
}

void TUpDown::follow(int position)
{
    m_position = std::clamp(position, m_min, m_max);
}

void TUpDown::stepBy(int steps)
{
    // Start from what the box shows when it holds a number, as the user sees it.
    if (m_edit) {
        bool ok = false;
        const int shown = m_edit->text().trimmed().toInt(&ok);
        // With the range 0 to 100 and "250" typed, a step down gives 99: 250 becomes 100 first.
        if (ok)
            m_position = std::clamp(shown, m_min, m_max);
    }
    setPosition(m_position + steps);
}

void TUpDown::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Up)
        stepBy(1);
    else if (event->key() == Qt::Key_Down)
        stepBy(-1);
    else
        QWidget::keyPressEvent(event);
}

void TUpDown::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    // Takes the odd pixel: a height of 21 gives 10 and 11.
    m_down->setGeometry(0, half, width(), height() - half);
}
