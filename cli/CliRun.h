#pragma once
// quorvale-cli's Run: fill, run to one of the Run's ends, report. Exit codes: 0 done, 1 a file
// could not be written, 2 a bad option or a refused fill.

#include <iosfwd>

namespace quorvale {

struct CliOptions;
struct SweepOptions;

int RunCli(const CliOptions& options, std::ostream& out, std::ostream& err, bool showProgress);

// Exit codes: 0 done, 1 the output could not be written, 130 interrupted (the finished rows
// are written).
int RunSweepCli(const SweepOptions& options, std::ostream& out, std::ostream& err, bool showProgress);

// Parses the command line and runs it; what main() calls.
int CliMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool errIsTerminal);

} // namespace quorvale
