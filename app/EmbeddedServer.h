#pragma once

#include "RestartBackoff.h"
#include "Result.h"

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>
#include <QUrl>

namespace lumeno {

// The maker's OCR server run as a child of the tray program, so that one command gives a working
// product offline. It is started only where the program would otherwise find no server: the
// configured address is the default loopback one and nothing answers there. A child that ends
// by itself (a crash, the kernel's memory killer) is started again, at once or, while it keeps
// ending, after a growing wait; each restart prints one line.
class EmbeddedServer : public QObject
{
    Q_OBJECT

public:
    explicit EmbeddedServer(QObject *parent = nullptr);
    // Stops the child: a server of ours never outlives the program.
    ~EmbeddedServer() override;

    // Whether the configured base address is the default local one, the only address the
    // program serves itself.
    static bool isDefaultAddress(const QUrl &configured);
    // lumeno-ocr-server beside the program (installed) or in the build tree's server/ folder,
    // else the one on PATH; empty when there is none.
    static QString locateProgram();

    // Starts `program --host H --port P --workers-per-request N` for the address, N the number of
    // cores, unless something accepts connections there already (then it succeeds without a
    // child). Fails when the program cannot be run.
    Result start(const QUrl &address, const QString &program);
    // Asks the child to end (SIGTERM), waiting a bounded time before killing it; it is not
    // started again.
    void stop();
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }

private:
    Result launch();
    void childEnded(int exitCode, QProcess::ExitStatus status);
    void restart();
    void scheduleRestart(const QString &what, std::chrono::milliseconds ranFor);

    QProcess m_process;
    QUrl m_address;
    QString m_program;
    QElapsedTimer m_running;
    RestartBackoff m_backoff;
    QTimer m_restartTimer;
    bool m_stopping = false;
};

} // namespace lumeno
