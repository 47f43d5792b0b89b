/*
 * Picks the moments of one capture through the program out of the bus monitor's messages and turns
 * them, with the polls' sighting, into ms since the press. The program's CaptureWorkspace call is
 * told apart from the bench's own by its sender, and KWin's reply to it by destination and reply
 * serial. read() fills the figures, and describe() and parts() then format them for the round's
 * line and the report.
 */
#include "KdeRound.h"

namespace lumeno::bench {

namespace {

std::optional<BusMessage> programCall(const BusTimeline &bus, const QString &self)
{
    // The first CaptureWorkspace call, in the bus's order, that `self` did not send.
    return bus.first([&](const BusMessage &m) {
        return m.kind == BusMessage::Kind::call && m.member == QLatin1String("CaptureWorkspace") &&
               m.sender != self;
    });
}

} // namespace

std::optional<BusMessage> KdeRound::answerToProgram(const BusTimeline &bus, const QString &self)
{
    const std::optional<BusMessage> asked = programCall(bus, self);
    // With no call seen, `asked` is empty and nothing matches. The reply is matched on both
    // destination and serial because serials are numbered per sender.
    return bus.first([&](const BusMessage &m) {
        return asked && m.kind == BusMessage::Kind::reply && m.destination == asked->sender &&
               m.replySerial == asked->serial;
    });
}

bool KdeRound::read(BenchClock::Clock::time_point start, const KWinAreaWatch::Sighting &sighting,
                    const BusTimeline &bus, const QString &self)
{
    shown = BenchClock::ms(start, sighting.seen);
    notYet = BenchClock::ms(start, sighting.before);
    polls = sighting.polls;
    look = sighting.look;
    const auto signal = bus.first([](const BusMessage &m) {
        return m.kind == BusMessage::Kind::signal &&
               m.member == QLatin1String("globalShortcutPressed");
    });
    const auto call = programCall(bus, self);
    const auto answer = answerToProgram(bus, self);
    // The sighting's figures are already set even when this returns false.
    if (!signal || !call || !answer)
        return false;
    signalled = BenchClock::ms(start, signal->at);
    requested = BenchClock::ms(start, call->at);
    answered = BenchClock::ms(start, answer->at);
    // From KWin's answer to the program until the polls began.
    armLag = BenchClock::ms(answer->at, sighting.started);
    return true;
}

QString KdeRound::describe() const
{
    return QStringLiteral("capture %1 ms (signal %2, request %3, answer %4, %5, poll before %6, "
                          "%7 polls, whole workspace %8, presses lost %9)")
        .arg(shown, 6, 'f', 1)
        .arg(signalled, 4, 'f', 1)
        .arg(requested, 4, 'f', 1)
        .arg(answered, 5, 'f', 1)
        .arg(look == KWinAreaWatch::Look::veiled ? QStringLiteral("veiled")
                                                 : QStringLiteral("framed"))
        .arg(notYet, 5, 'f', 1)
        .arg(polls)
        .arg(whole)
        .arg(lostPresses);
}

std::vector<std::pair<QString, double>> KdeRound::parts() const
{
    // Consecutive steps of the chain. For example, signal 5, request 12, answer 60 and shown 90
    // give 5, 7, 48 and 30. The last two entries are measured apart from that chain.
    return {{QStringLiteral("press to KWin's signal"), signalled},
            {QStringLiteral("signal to the program's request"), requested - signalled},
            {QStringLiteral("request to KWin's answer"), answered - requested},
            {QStringLiteral("answer to the overlay seen"), shown - answered},
            {QStringLiteral("poll gap at the sighting"), shown - notYet},
            {QStringLiteral("polls began after the answer"), armLag}};
}

} // namespace lumeno::bench
