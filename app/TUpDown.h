#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// Up and down arrows bound to an edit box: each step moves the position by one within
// [Min, Max] and writes it into the box (which raises the box's own change handling).
class TUpDown : public QWidget {
    Q_OBJECT
public:
    explicit TUpDown(QWidget *parent = nullptr);

    void setAssociate(QLineEdit *edit);
    void setRange(int min, int max);
    void setPosition(int position);
    // Takes `position` (within the range) as where the arrows stand, leaving the box as it
    // is: the box was set already.
    void follow(int position);
    int Position() const { return m_position; }
    int Min() const { return m_min; }
    int Max() const { return m_max; }

    void stepBy(int steps);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLineEdit *m_edit = nullptr;
    QToolButton *m_up;
    QToolButton *m_down;
    int m_min = 0;
    int m_max = 100;
    int m_position = 0;
};
