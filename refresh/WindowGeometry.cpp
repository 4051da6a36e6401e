#include "WindowGeometry.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

// The frame the window manager added to the last window fitted: the next window is sized
// for it from the start, so that it is not resized (and its page laid out again) once it
// is framed.
QSize g_lastMargins;

// Fits the client size once the frame is known, then removes itself. A minimised window
// is fitted once it is restored: resizing it would map it again (Qt restores a window whose
// geometry is set), and the window manager then gives it the focus.
class OuterSizeKeeper : public QObject {
public:
    OuterSizeKeeper(QWidget *window, QSize outer)
        : QObject(window)
        , m_window(window)
        , m_outer(outer)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window
            && (event->type() == QEvent::Move || event->type() == QEvent::Resize
                || event->type() == QEvent::WindowStateChange))
            fit();
        return false;
    }

private:
    void fit()
    {
        if (m_window->isMinimized())
            return;
        const QRect frame = m_window->frameGeometry();
        const QRect client = m_window->geometry();
        const QSize margins(frame.width() - client.width(), frame.height() - client.height());
        if (margins.width() <= 0 && margins.height() <= 0)
            return;
        g_lastMargins = margins;
        m_window->removeEventFilter(this);
        const QSize want = m_outer - margins;
        if (want != client.size() && want.isValid())
            m_window->resize(want);
        deleteLater();
    }

    QPointer<QWidget> m_window;
    QSize m_outer;
};

} // namespace

void setOuterGeometry(QWidget *window, const QRect &outer)
{
    const bool framed = !(window->windowFlags() & (Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint));
    const QSize guess = framed && g_lastMargins.isValid() ? outer.size() - g_lastMargins : outer.size();
    window->move(outer.topLeft());
    window->resize(guess.isValid() ? guess : outer.size());
    if (framed)
        new OuterSizeKeeper(window, outer.size());
}

QRect centredWithin(const QRect &available, const QSize &wanted)
{
    const QSize size = wanted.boundedTo(available.size());
    QRect placed(QPoint(0, 0), size);
    placed.moveCenter(available.center());
    return placed;
}
