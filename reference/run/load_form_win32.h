#pragma once

#include "reference/run/load_arguments.h"

// vq_run --load: runs the clients (vqPipeClient.exe beside vq_run.exe
// unless the settings name one), prints the report to standard output (and
// why the run stopped early to standard error), and gives vq_run's exit
// code: LoadExitCode's, or kRunCannotStart when the job cannot be made.
int RunLoadForm(const LoadSettings& settings);
