#pragma once
// Keeps a C library's own printing (libxlsxwriter writes "[ERROR] ..." to stderr) off the
// terminal while it runs: the export reports its failures itself, in Spanish.

namespace nm {

class QuietStderr {
public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

} // namespace nm
