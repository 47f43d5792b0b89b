#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QRect>
#include <QString>
#include <optional>
#include <vector>

namespace lumeno::test {

// A window as KWin manages it; rectangles in KWin's global logical coordinates.
struct KWinWindow
{
    QString caption;
    QString resourceClass;
    qint64 pid = 0;
    // With the decoration KWin draws around it, if any.
    QRect frame;
    // The window's own surface, where its widgets lie: KWin's buffer geometry, which is the
    // client's area while KWin draws the decoration (Qt asks it to where it can).
    QRect client;
    bool active = false;
};

// The windows KWin manages, read as KWin's own scripts read them: KWin answers no such question
// over D-Bus, but it runs a script it is given (org.kde.kwin.Scripting), and the script calls
// back on this object. Main thread only.
class KWinWindows : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.lumeno.test.KWinWindows")

public:
    explicit KWinWindows(const QDBusConnection &bus, QObject *parent = nullptr);
    ~KWinWindows() override;

    // Every window now; nothing when KWin did not run the script or it did not answer in time,
    // and error() says which.
    std::optional<std::vector<KWinWindow>> list();
    // The first window of this process with this caption.
    std::optional<KWinWindow> find(qint64 pid, const QString &caption);

    const QString &error() const { return m_error; }

public slots:
    // The script's answer: the run it answers, and the windows as a JSON array.
    Q_SCRIPTABLE void report(const QString &run, const QString &windows);

private:
    QString interfaceName() const;
    QString runScript(const QString &file, const QString &plugin);
    QDBusMessage callScripting(const QString &path, const QString &interface, const QString &method,
                               const QVariantList &arguments);

    QDBusConnection m_bus;
    int m_run = 0;
    std::optional<QString> m_answer;
    QString m_error;
};

} // namespace lumeno::test
