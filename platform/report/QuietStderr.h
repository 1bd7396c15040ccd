#pragma once
// Keeps a C library's own printing (libxlsxwriter writes "[ERROR] ..." to stderr) off the
// terminal while it runs: the export reports its failures itself, in Spanish. It silences the
// process's standard error, so what must reach the terminal meanwhile (the command line's
// progress) writes to a descriptor of its own.

namespace nm {

class QuietStderr {
public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;
};

} // namespace nm
