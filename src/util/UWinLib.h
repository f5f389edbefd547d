// Helpers over the operating system that several windows share: starting a
// program and waiting for it, file tests, thread names, print-size
// conversions, the clipboard text of a grid and version values.
// The window-bound half lives in util/gui/UWinLib.h.
#pragma once

#include <functional>
#include <string>
#include <vector>

// What RunProgram did: started or not, the exit code when waited for, the
// system error code (errno) when the start failed.
struct ExecuteOutcomeT {
  bool started = false;
  int exitCode = 0;
  int error = 0;
};

// Starts argv[0] (looked up on PATH when it holds no "/") with argv as its
// arguments, no shell involved. With `wait`, polls for its end every 100 ms
// and calls `pumpEvents` after each poll that found it still running; the
// result's exitCode is then the program's exit code (128 + signal when a
// signal ended it). Without `wait` the program runs on and exitCode is 0.
ExecuteOutcomeT RunProgram(const std::vector<std::string> &argv, bool wait,
                           const std::function<void()> &pumpEvents = {});

// The argument vector as one line, for messages: arguments with blanks quoted.
std::string JoinCommandLine(const std::vector<std::string> &argv);

// True when fileName names an existing regular file that this process can
// open for reading. Folders and missing files give false. `shareWrite` has no
// effect here (files are not locked against sharing on this system).
bool CanOpenFile(const std::string &fileName, bool shareWrite = false);

// Names the thread with kernel id `threadId` (0: the calling thread) for
// debuggers and process listings; names are cut to 15 bytes. Failures are
// ignored.
void SetDebugThreadName(const std::string &name, long threadId = 0);

// Print-size conversions: points are 1/72 inch, sizes in tenths of a mm.
// Both give the absolute value, rounded to the nearest whole number.
int PointsToTenthMm(int points);
int TenthMmToPoints(int tenthMm);

// Max(1, pixels * 254 / Max(dpiX, dpiY)) for a device of that resolution.
int DevicePixelsToTenthMm(int dpiX, int dpiY, int pixels);

// The clipboard text of a grid: every cell's text (cut to 1023 characters)
// followed by a tab, each row ended by a carriage return without a line feed.
std::string GridClipboardText(const std::vector<std::vector<std::string>> &rows);

// Version values of a file that ships with the program: the running
// program's identity ("ProductName", "FileVersion", "LegalCopyright",
// "CompanyName", "FileDescription", "ProductVersion") for the program's own
// executables, and the "@Key=" header values of a language module (".lng").
// Returns false and leaves dest empty when the file or the value is missing;
// the value is cut to maxLen characters.
bool GetVersionString(const std::string &fileName, const std::string &key, std::string &dest,
                      unsigned maxLen = 256);
