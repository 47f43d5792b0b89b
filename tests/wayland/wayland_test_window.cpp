// A frameless full-screen panel on each screen, as the capture puts one on each output, for the
// tests of the Wayland session. Each is painted in a colour of its own and titled with its
// screen's name; what reaches it is written to standard output, one line each:
//
//   screen NAME X Y WIDTH HEIGHT DPR   each screen Qt sees, at start
//   shown NAME                         the panel on that screen painted for the first time
//   press NAME GX GY CX CY             a button press at global GX,GY; QCursor::pos() CX,CY
//   release NAME GX GY                 its release
//   key NAME KEY                       a key press, as QKeySequence names it
//
// The key C puts a 64x48 picture in the panel's colour on the clipboard.
//
// SIGTERM ends it with status 0, as the kit's program runner expects of a clean end.
#include "StandardOutput.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSocketNotifier>
#include <QWidget>
#include <csignal>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

class Panel : public QWidget
{
public:
    Panel(QScreen *screen, const QColor &colour)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_name(screen->name()),
          m_colour(colour)
    {
        setWindowTitle(QStringLiteral("panel ") + m_name);
        setScreen(screen);
        setGeometry(screen->geometry());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_colour);
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, windowTitle());
        if (!m_shown)
            lumeno::printLine(QStringLiteral("shown ") + m_name);
        m_shown = true;
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        const QPoint global = event->globalPosition().toPoint();
        const QPoint cursor = QCursor::pos();
        lumeno::printLine(QStringLiteral("press %1 %2 %3 %4 %5")
                              .arg(m_name)
                              .arg(global.x())
                              .arg(global.y())
                              .arg(cursor.x())
                              .arg(cursor.y()));
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const QPoint global = event->globalPosition().toPoint();
        lumeno::printLine(
            QStringLiteral("release %1 %2 %3").arg(m_name).arg(global.x()).arg(global.y()));
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        lumeno::printLine(
            QStringLiteral("key %1 %2").arg(m_name, QKeySequence(event->key()).toString()));
        if (event->key() == Qt::Key_C) {
            QImage picture(64, 48, QImage::Format_RGB32);
            picture.fill(m_colour);
            QGuiApplication::clipboard()->setImage(picture);
        }
    }

private:
    QString m_name;
    QColor m_colour;
    bool m_shown = false;
};

int g_termination[2];

void noteTermination(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(g_termination[1], &byte, 1);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Qt makes the Wayland app_id of it, which the tests find the panels by.
    QGuiApplication::setDesktopFileName(QStringLiteral("lumeno-test-window"));
    if (pipe(g_termination) != 0)
        return 1;
    QSocketNotifier termination(g_termination[0], QSocketNotifier::Read);
    QObject::connect(&termination, &QSocketNotifier::activated, &app, &QApplication::quit);
    std::signal(SIGTERM, noteTermination);

    const QColor colours[] = {QColor(0xcc, 0x33, 0x33), QColor(0x33, 0xaa, 0x55)};
    std::vector<std::unique_ptr<Panel>> panels;
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect area = screen->geometry();
        lumeno::printLine(QStringLiteral("screen %1 %2 %3 %4 %5 %6")
                              .arg(screen->name())
                              .arg(area.x())
                              .arg(area.y())
                              .arg(area.width())
                              .arg(area.height())
                              .arg(screen->devicePixelRatio()));
        panels.push_back(std::make_unique<Panel>(screen, colours[panels.size() % 2]));
        panels.back()->showFullScreen();
    }
    return app.exec();
}
