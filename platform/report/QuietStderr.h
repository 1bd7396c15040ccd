#pragma once
// Keeps a C library's own printing (libxlsxwriter writes "[ERROR] ..." to stderr when it fails)
// off the terminal while it runs: the export reports its failures itself, in Spanish. Only what
// the calling thread prints through the C library's stderr is dropped (SystemFiles.h): the
// process's standard error stays where it is, and other threads, the sanitizers and Qt's messages
// reach it meanwhile.

namespace nm {

class QuietStderr {
public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;
};

} // namespace nm
