#pragma once
// The command-line options of the output formats (--json, --csv-dialect) and the arguments
// of read and write, checked into Options. Each returns what is wrong, or an empty text.
#include "Options.h"

class QCommandLineParser;

QString ParseOutputFormat(const QCommandLineParser& parser, Options& options);
// read REGISTER [COUNT] [--u16|--s16|--u32|--float], write REGISTER VALUE [--float]
// [--force]; a write to a register of the device's identity or of its RS-485 channels is
// refused here, before anything is sent, unless --force is given.
QString ParseRegisterArguments(const QCommandLineParser& parser, Options& options);
