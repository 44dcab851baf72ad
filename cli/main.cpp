#include <iostream>
#include <unistd.h>

#include "CliRun.h"
#include "files/Output.h"

int main(int argc, char** argv)
{
    // Whether standard output is open is seen before any file the program opens could take its
    // number.
    quorvale::DescriptorOutput standardOutput(STDOUT_FILENO, "standard output");
    quorvale::HoldStandardDescriptors();
    std::ios::sync_with_stdio(false);
    // A closed pipe and a file size limit are failures of one output, said by its write
    // ("standard output: writing failed: Broken pipe"), not the end of the program: the other
    // outputs are still written whole.
    quorvale::IgnoreWriteSignals();
    return quorvale::CliMain(argc, argv, standardOutput, std::cerr, isatty(STDERR_FILENO) != 0);
}
