/*
 * Program entry: hands the command line to runProgram() and returns its result as exit status.
 */
#include "control/RunProgram.h"

int main(int argc, char** argv)
{
    return runProgram(argc, argv, nullptr);
}
