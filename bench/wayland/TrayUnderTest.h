#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <sys/types.h>
#include <vector>

namespace lumeno::bench {

// The tray program as a user runs it in a Wayland session, with settings and a runtime folder of
// its own (so the first-run hint stays away and its lock and capture socket are private), and
// service addresses where nothing listens: no OCR server of its own runs beside it.
class TrayUnderTest
{
public:
    explicit TrayUnderTest(QString program);
    ~TrayUnderTest();
    TrayUnderTest(const TrayUnderTest &) = delete;
    TrayUnderTest &operator=(const TrayUnderTest &) = delete;

    bool launch();
    // Ends the program as a log-out does.
    void stop();
    qint64 pid() const { return m_process.processId(); }
    bool isRunning() const { return m_process.state() == QProcess::Running; }

    // Everything the program printed so far, standard error included.
    QString output();
    int count(const QString &text) { return int(output().count(text)); }
    bool waitForCount(const QString &text, int count, std::chrono::milliseconds timeout);

    // Starts `lumeno-ocr --capture` beside the running program, as a desktop shortcut does; its
    // output goes nowhere. The commands started are reaped by reapCaptureCommands().
    bool startCaptureCommand();
    // Waits for each command started; false when one did not exit with 0.
    bool reapCaptureCommands();

    // Ends the capture under way with Escape, pressed as given until the program says the
    // capture ended: a new virtual keyboard may lose its first key while the seat takes it in.
    // False when three presses did not end it.
    bool cancelCapture(const std::function<void()> &pressEscape);

private:
    QString m_program;
    QTemporaryDir m_config;
    QTemporaryDir m_runtime;
    QProcess m_process;
    QString m_output;
    std::vector<pid_t> m_commands;
};

} // namespace lumeno::bench
