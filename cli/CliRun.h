#pragma once
// quorvale-cli's Run and sweeps: fill, run to one of the Run's ends, report. Exit codes: 0 done;
// 1 a file could not be read or an output not written (one line each, naming it and the
// reason); 2 a bad option or a refused fill; 128 + the signal's number after SIGINT, SIGTERM or
// SIGHUP stopped the work at a frame (130, 143, 129), with whole outputs written.

#include <iosfwd>

namespace quorvale {

struct CliOptions;
struct SweepOptions;
class TextSink;

int RunCli(const CliOptions& options, TextSink& out, std::ostream& err, bool showProgress);
int RunSweepCli(const SweepOptions& options, TextSink& out, std::ostream& err, bool showProgress);

// Parses the command line and runs it, `out` being standard output; what main() calls.
int CliMain(int argc, const char* const* argv, TextSink& out, std::ostream& err, bool errIsTerminal);

} // namespace quorvale
