#include <iostream>
#include <unistd.h>

#include "CliRun.h"

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    return quorvale::CliMain(argc, argv, std::cout, std::cerr, isatty(STDERR_FILENO) != 0);
}
