#pragma once

#include <functional>
#include <string>

// The library keeps process-wide objects, so each test gets a process of its own, in which `runOne`
// is called with its name and returns the exit status. Returns the status of the whole run.
int runEachTestAlone(int argc, char** argv, const std::function<int(const std::string&)>& runOne);

// Runs the named test in this process.
int runTest(const std::string& name);
