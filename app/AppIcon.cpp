#include "AppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

// The pictures live in a static library; nothing else refers to them, so the linker would
// leave them out unless they are initialised by name. Outside any namespace, as the macro
// requires.
static void initIconResources()
{
    Q_INIT_RESOURCE(icons);
}

namespace AppIcon {

namespace {

    QString pictureOf(int size)
    {
        return QStringLiteral(":/icons/kestrova-refresher-%1.png").arg(size);
    }

    // An amber triangle with a dark "!" over the lower right part of the picture.
    void drawWarning(QPixmap &pixmap)
    {
        const qreal side = pixmap.width() * 0.6;
        const QRectF box(pixmap.width() - side, pixmap.height() - side, side, side);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath triangle;
        triangle.moveTo(box.center().x(), box.top());
        triangle.lineTo(box.right(), box.bottom());
        triangle.lineTo(box.left(), box.bottom());
        triangle.closeSubpath();
        p.setPen(QPen(QColor(0x80, 0x40, 0x00), std::max<qreal>(1.0, side / 16)));
        p.setBrush(QColor(0xff, 0xb3, 0x00));
        p.drawPath(triangle);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x20, 0x20, 0x20));
        const qreal w = std::max<qreal>(1.5, side / 8);
        const qreal x = box.center().x() - w / 2;
        p.drawRect(QRectF(x, box.top() + side * 0.35, w, side * 0.33));
        p.drawRect(QRectF(x, box.top() + side * 0.76, w, w));
    }

} // namespace

QIcon application()
{
    static const bool initialised = (initIconResources(), true);
    Q_UNUSED(initialised);
    QIcon icon;
    for (int size : Sizes)
        icon.addFile(pictureOf(size), QSize(size, size));
    return icon;
}

QIcon withWarning()
{
    const QIcon plain = application();
    QIcon icon;
    for (int size : Sizes) {
        QPixmap pixmap = plain.pixmap(QSize(size, size));
        if (pixmap.isNull())
            continue;
        drawWarning(pixmap);
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace AppIcon
