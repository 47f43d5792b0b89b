/*
 * Lists the windows KWin manages by writing a one-off KWin script to a temporary file, loading and
 * running it through KWin's Scripting interface over D-Bus, and waiting for the script to call
 * report() back on this object with a JSON array. Each list() raises m_run, and the script echoes
 * that number, so report() keeps only the answer to the run now waiting and drops late replies to
 * runs given up on. The constructor must have exported the object for any reply to arrive. The
 * script is unloaded after every run, whether it answered or not.
 */
#include "KWinWindows.h"

#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>
#include <QTest>

namespace lumeno::test {

namespace {

// Both where this object is exported and where the script sends its reply.
const QString kPath = QStringLiteral("/KWinWindows");
// A script's answer comes within milliseconds; a loaded machine may take seconds.
constexpr int kAnswerTimeoutMs = 20000;

// The script for one run: every window with what the test needs of it, sent back to this
// connection. %1: the bus name to answer, %2: the object path, %3: its interface, %4: the run.
const char *const kScript = R"(
function rect(r) { return r ? {x: r.x, y: r.y, width: r.width, height: r.height} : null; }
var windows = workspace.clientList().map(function (w) {
    return {caption: w.caption, resourceClass: String(w.resourceClass), pid: w.pid,
            frame: rect(w.frameGeometry), buffer: rect(w.bufferGeometry), active: w.active};
});
callDBus("%1", "%2", "%3", "report", "%4", JSON.stringify(windows));
)";

// The script sends null for a missing rectangle; toObject() then gives an empty object, each
// toInt() gives 0, and the result is QRect(0, 0, 0, 0).
QRect rectOf(const QJsonValue &value)
{
    const QJsonObject rect = value.toObject();
    return QRect(rect["x"].toInt(), rect["y"].toInt(), rect["width"].toInt(),
                 rect["height"].toInt());
}

std::vector<KWinWindow> windowsOf(const QString &json)
{
    std::vector<KWinWindow> windows;
    // Text that is not a JSON array gives a null document, whose array() is empty, so the result
    // is an empty vector rather than an error.
    for (const QJsonValue &value : QJsonDocument::fromJson(json.toUtf8()).array()) {
        const QJsonObject window = value.toObject();
        // The field order follows KWinWindow, so the script's "buffer" rectangle becomes the
        // client field.
        windows.push_back({window["caption"].toString(), window["resourceClass"].toString(),
                           window["pid"].toInteger(), rectOf(window["frame"]),
                           rectOf(window["buffer"]), window["active"].toBool()});
    }
    return windows;
}

} // namespace

KWinWindows::KWinWindows(const QDBusConnection &bus, QObject *parent) : QObject(parent), m_bus(bus)
{
    // Only Q_SCRIPTABLE slots are exported, which here is report(). A failure is kept in m_error
    // rather than thrown, so callers must check error().
    if (!m_bus.registerObject(kPath, this, QDBusConnection::ExportScriptableSlots))
        m_error = QStringLiteral("cannot export %1: %2").arg(kPath, m_bus.lastError().message());
}

KWinWindows::~KWinWindows()
{
    m_bus.unregisterObject(kPath);
}

void KWinWindows::report(const QString &run, const QString &windows)
{
    // An answer to a run that was given up on is no answer to the one waiting now.
    if (run == QString::number(m_run))
        m_answer = windows;
}

std::optional<std::vector<KWinWindow>> KWinWindows::list()
{
    // m_run is raised before m_answer is cleared, so a reply to an earlier run can no longer pass
    // the check in report() and fill the new answer.
    ++m_run;
    m_answer.reset();
    QTemporaryFile file;
    if (!file.open()) {
        m_error = QStringLiteral("cannot write the script: ") + file.errorString();
        return std::nullopt;
    }
    // The first arg() fills %1 to %3 with the connection's unique name, the path and the
    // interface. The second fills %4, the lowest placeholder left: on the third run the script
    // calls report("3", ...).
    file.write(QString::fromLatin1(kScript)
                   .arg(m_bus.baseService(), kPath, interfaceName())
                   .arg(m_run)
                   .toUtf8());
    // Closing flushes the whole script to disk for KWin to read. The file itself stays until this
    // method returns, which is after the script has run.
    file.close();
    // The plugin name carries the run number, so each run loads under its own name.
    const QString plugin = QStringLiteral("lumeno-test-windows-%1").arg(m_run);
    m_error = runScript(file.fileName(), plugin);
    // qWaitFor spins the event loop, and only that lets the incoming report() call be dispatched
    // while waiting.
    if (m_error.isEmpty() &&
        !QTest::qWaitFor([this] { return m_answer.has_value(); }, kAnswerTimeoutMs))
        m_error = QStringLiteral("KWin's script did not answer");
    callScripting(QStringLiteral("/Scripting"), QStringLiteral("org.kde.kwin.Scripting"),
                  QStringLiteral("unloadScript"), {plugin});
    if (!m_answer)
        return std::nullopt;
    return windowsOf(*m_answer);
}

std::optional<KWinWindow> KWinWindows::find(qint64 pid, const QString &caption)
{
    if (const auto windows = list())
        for (const KWinWindow &window : *windows)
            if (window.pid == pid && window.caption == caption)
                return window;
    return std::nullopt;
}

QString KWinWindows::runScript(const QString &file, const QString &plugin)
{
    const QDBusMessage loaded =
        callScripting(QStringLiteral("/Scripting"), QStringLiteral("org.kde.kwin.Scripting"),
                      QStringLiteral("loadScript"), {file, plugin});
    // An error reply has no arguments, so value() falls back to -1 and the check below rejects it.
    const int id = loaded.arguments().value(0, -1).toInt();
    if (loaded.type() != QDBusMessage::ReplyMessage || id < 0)
        return QStringLiteral("KWin did not load the script: ") + loaded.errorMessage();
    // KWin 5 puts each loaded script at /<its number>.
    const QDBusMessage ran =
        callScripting(QStringLiteral("/%1").arg(id), QStringLiteral("org.kde.kwin.Script"),
                      QStringLiteral("run"), {});
    if (ran.type() != QDBusMessage::ReplyMessage)
        return QStringLiteral("KWin did not run the script: ") + ran.errorMessage();
    return {};
}

QString KWinWindows::interfaceName() const
{
    const QMetaObject *meta = metaObject();
    // Reads the Q_CLASSINFO interface name, so the script calls exactly the interface under which
    // report() is exported.
    return QString::fromLatin1(meta->classInfo(meta->indexOfClassInfo("D-Bus Interface")).value());
}

QDBusMessage KWinWindows::callScripting(const QString &path, const QString &interface,
                                        const QString &method, const QVariantList &arguments)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), path, interface, method);
    call.setArguments(arguments);
    // Blocks until KWin replies or the call fails; an error comes back as an error message, not as
    // an empty reply.
    return m_bus.call(call);
}

} // namespace lumeno::test
