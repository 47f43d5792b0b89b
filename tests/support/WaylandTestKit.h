#pragma once

#include "Desktop.h"
#include "QtPrinters.h"
#include "QtScreens.h"

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPair>
#include <QRect>
#include <QString>
#include <QThread>

// What the unit tests of the Wayland desktop share: layouts of Qt screens, pictures of them as
// a desktop gives them, and a deadline for what the event loop brings.

namespace lumeno::test {

// Generous: the tests run on loaded machines and under sanitizers.
constexpr int kDeadlineMs = 20000;

// A screen as QtScreens makes it from Qt's geometry (layout points) and ratio; `primary` is the
// geometry of the primary screen.
inline DesktopScreen qtScreen(const QRect &geometry, qreal ratio, const QRect &primary)
{
    const QPointF bottomLeft =
        QtScreens::toGlobal(QPointF(geometry.left(), geometry.top() + geometry.height()), primary);
    return {nullptr, QRectF(bottomLeft, geometry.size()), ratio, geometry.topLeft()};
}

// Screens of these geometries and ratios, the primary first.
inline QList<DesktopScreen> qtScreens(const QList<QPair<QRect, qreal>> &geometries)
{
    QList<DesktopScreen> screens;
    for (const auto &[geometry, ratio] : geometries)
        screens.append(qtScreen(geometry, ratio, geometries.first().first));
    return screens;
}

// A picture of the layout: each rectangle (in picture pixels) filled with its colour.
inline QImage picture(QSize size, const QList<QPair<QRect, QColor>> &areas)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    for (const auto &[area, colour] : areas)
        painter.fillRect(area, colour);
    return image;
}

// Answers the desktop's callers must get on the main thread.
inline bool onMainThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace lumeno::test
