#pragma once

#include <QTime>

// The program's clock, moved by the test.
namespace TestClock {

// The wall clock runs on from `timeOfDay` today, as if it had always shown that (the
// steady clock moves with it, so no jump shows).
void setTimeOfDay(const QTime &timeOfDay);
// The wall clock jumps by `ms` against the steady one, as a sleep or a clock change shows
// to the program.
void jump(qint64 ms);
// Both clocks move on by `ms` at once, as if that time had passed: each of the program's
// timers ticks as it falls due on the way, in order, with the clock at its moment.
void advance(qint64 ms);
// From now on both clocks stand still but as the test moves them (advance, jump): a test of
// rules alone runs the same however slow the machine is.
void freeze();
// The system's clock again.
void restore();

} // namespace TestClock
