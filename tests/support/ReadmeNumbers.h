#pragma once

// The numbers the README promises, written out: a wrong constant in the program fails the
// suite instead of moving the test with it.
inline constexpr int ReadmeMaxLogins = 3; // unconfirmed logins before automatic logins stop
inline constexpr int ReadmeMaxRuns = 1000; // runs the history keeps
