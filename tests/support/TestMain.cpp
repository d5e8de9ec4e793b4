/*
 * Runs each selected test in a process of its own.
 */
#include "support/TestRunner.h"

int main(int argc, char** argv) {
    return runEachTestAlone(argc, argv, runTest);
}
