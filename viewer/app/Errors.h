// Failures of a vqnote command. Each is reported as one line on standard error and ends the
// program with its exit code: 2 for a command line that cannot be used, 1 for an operation that
// failed (a file that cannot be read or written, a note that is not there).
#pragma once

#include <stdexcept>
#include <string>

enum VqExitCode { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

class VqCommandError : public std::runtime_error {
 public:
  explicit VqCommandError(const std::string& message, int exitCode = kExitFailed)
      : std::runtime_error(message), m_exitCode(exitCode) {}
  int exitCode() const { return m_exitCode; }

 private:
  int m_exitCode;
};

// A value on the command line that does not say what it must (exit code 2).
class VqUsageError : public VqCommandError {
 public:
  explicit VqUsageError(const std::string& message) : VqCommandError(message, kExitUsage) {}
};

// The text with its line breaks turned into spaces and no trailing white space.
std::string vqOneLine(std::string text);
// A warning on standard error, one line; the command goes on.
void vqWarn(const std::string& text);
