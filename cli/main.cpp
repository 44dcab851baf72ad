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
    return quorvale::CliMain(argc, argv, standardOutput, std::cerr, isatty(STDERR_FILENO) != 0);
}
