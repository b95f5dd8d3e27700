#pragma once
// The commands of it4416-cli. Each runs on the line (open when it is called, except for
// scan, which opens its own, and config, which opens it once its file is checked) and
// returns the exit status.
#include "Options.h"

class Line;

int RunValues(Line& line, const Options& options);
int RunInfo(Line& line, const Options& options);
int RunClock(Line& line, const Options& options);
int RunEnergy(Line& line, const Options& options);
int RunProfile(Line& line, const Options& options);
int RunScan(Line& line, const Options& options);
int RunConfig(Line& line, const Options& options); // opens the line after checking the file
// Both open the line unless --dry-run, which only prints the frame.
int RunRead(Line& line, const Options& options);
int RunWrite(Line& line, const Options& options);
int RunServe(Line& line, const Options& options);  // polls with a port of its own until stopped
