#pragma once
// The exit statuses of it4416-cli, for scripts to test.
namespace status {
constexpr int Done = 0;
constexpr int Failed = 1;   // an output file or standard output not written; a setting did not take
constexpr int Differs = 1;  // config diff: writing the file would send changes
constexpr int Usage = 2;    // a wrong option, value or command: nothing was sent
constexpr int Port = 3;     // the port could not be opened or failed
constexpr int NoAnswer = 4; // the device did not answer within the time-out
constexpr int Refused = 5;  // the device answered with an exception
// Several devices (-a with more than one address): not every device was read, compared or
// written as asked; each device's line says what became of it.
constexpr int NotEveryDevice = 6;
// Ended by SIGINT or SIGTERM before the work was done: 128 + the signal's number (130 for
// Ctrl+C), what was read is written.
inline int Interrupted(int signal) {
    return 128 + signal;
}
} // namespace status
