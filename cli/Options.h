#pragma once
// The command line of it4416-cli: the line's options, the command and the command's own
// options, in the conventions of getopt (short and long forms, "--port=X", "-pX", options
// before or after the command, "--" ends the options). Every value is checked here, so a
// command never starts with a wrong one.
#include "ServeOptions.h"

#include <QDateTime>
#include <cstdint>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct Options {
    // The line.
    int portNumber = 0; // 1..16 when the port was given by number, else 0
    QString portDevice; // the device when the port was given by its path or as tcp://HOST:PORT
    std::optional<int> baud;
    std::optional<int> parity; // 0 none, 1 odd, 2 even
    QList<int> addresses{1};
    std::optional<int> timeoutMs;        // default: the settings file's, else 3000
    std::optional<int> connectTimeoutMs; // default: the settings file's, else 3000
    QString settingsFile; // empty: the user's 4416.ini
    bool addressGiven = false; // -a was given: CSV rows carry the address
    bool verbose = false;      // the master's log (it4416.modbus) on standard error

    QString command;
    // values
    int count = 1; // 0: until interrupted
    int intervalMs = 1000;
    bool csv = false; // values, energy, scan, clock
    bool json = false; // values, info, clock, energy, scan: one JSON object per line
    bool excelCsv = false; // --csv-dialect excel: ';', the user's decimal character, a BOM
    bool noHeader = false; // CSV without its header row, to append to an earlier file
    // clock
    bool setNow = false;
    std::optional<QDateTime> setTime;
    // profile
    bool profile30min = false;
    QString csvFile; // "-": standard output
    // scan
    int firstAddress = 1, lastAddress = 247;
    QList<int> scanBauds;    // empty: every speed
    QList<int> scanParities; // empty: every parity
    bool quick = false;
    // config
    QString configAction; // read, diff or write
    QString configFile;   // read: empty for standard output
    bool identity = false; // diff, write: the device number, year and address count too
    bool dryRun = false;   // config write, read, write: print what would be sent, send nothing
    bool yes = false;      // config write to several devices: no question asked
    // read, write
    int registerNumber = 0;
    int valueCount = 1; // read: values of the type, each one or two registers
    enum class RegisterType { U16, S16, U32, Float } registerType = RegisterType::U16;
    uint32_t writeValue = 0; // write: the word, or the float's bits with --float
    bool force = false;      // write: an identity or line register too
    // serve
    ServeOptions serve;
};

struct ParsedCommandLine {
    std::optional<Options> options; // set when a command is to run
    int status = 0;                 // the exit status otherwise
    QString output;                 // help or version, for standard output
    QString error;                  // the usage message, for standard error
};

ParsedCommandLine ParseCommandLine(const QStringList& arguments);
QString HelpText();
