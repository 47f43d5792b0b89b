#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace lumeno::test {

// The portal's Screenshot as xdg-desktop-portal serves it: the call returns its Request's handle
// and the answer comes as that Request's Response signal, sent to the caller alone. It serves the
// connection it is given from the test's own thread, with the host registry of portal 1.19 and
// later unless told otherwise.
class FakeScreenshotPortal : public QObject
{
    Q_OBJECT

public:
    enum class Answer
    {
        AfterTheReply,
        BeforeTheReply,
        Never,
        CallFails
    };

    struct Options
    {
        Answer answer = Answer::AfterTheReply;
        uint response = 0;
        QVariantMap results;
        // Portal 1.16 has no host registry.
        bool registry = true;
    };

    FakeScreenshotPortal(QDBusConnection bus, Options options);
    ~FakeScreenshotPortal() override;

    // What was asked, in order: "Register <app id>" and "Screenshot".
    QStringList calls;
    QVariantMap lastOptions;
    QString lastParentWindow;

    // Answers a request now: by default the last one, else the one of this index in the order
    // they came.
    void respond(uint response, const QVariantMap &results, qsizetype request = -1);
    qsizetype requestCount() const { return m_handles.size(); }
    // Screenshot as its adaptor receives it; the call's reply is sent from here.
    void screenshot(const QString &parentWindow, const QVariantMap &options,
                    const QDBusMessage &call);

private:
    QDBusConnection m_bus;
    Options m_options;
    QString m_caller;
    QString m_handle;
    QStringList m_handles;
};

} // namespace lumeno::test
