#pragma once

#include <QFrame>

// A raised panel that reports a click on its own free area; a click on one of its child
// controls is the child's.
class TPanel : public QFrame {
    Q_OBJECT
public:
    explicit TPanel(QWidget *parent = nullptr);

Q_SIGNALS:
    void OnClick();

protected:
    // A tooltip asked for over a child that lets the mouse through (a label) is that child's.
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
};
