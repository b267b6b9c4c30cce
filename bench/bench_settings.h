#pragma once

#include <cstdint>
#include <string>

// How much each Windows-side benchmark runs, and where it works.
struct BenchSettings {
  int client_runs = 200;    // timed runs of each program in the client comparison
  int warm_up_runs = 3;     // untimed runs of each before those
  int memory_runs = 5;      // runs whose working set is sampled
  int cold_runs = 7;        // client runs per server delay
  int kill_runs = 15;       // terminator runs
  int kill_pairs = 0;       // interleaved whole runs of vqKillPID and the minimal watcher; 0: client_runs
  int server_calls = 2000;  // timed pairs of calls in the server kit's comparison
  int check_runs = 10;      // full checks of the reference server by vqServerCheck
  std::wstring work;        // an empty folder of the driver's own, trailing backslash
};

// What one benchmark measures that another one prints.
struct BenchFigures {
  double warm_call_median_ms = -1;    // one pipe call to the warm server; -1 when not measured
  double warm_client_median_ms = -1;  // a whole warm client run; -1 when not measured
  // Peak working sets and private bytes; 0 when not measured.
  uint64_t client_peak_bytes = 0;
  uint64_t minimal_client_peak_bytes = 0;
  uint64_t terminator_peak_bytes = 0;
  uint64_t client_private_bytes = 0;
  uint64_t minimal_client_private_bytes = 0;
  uint64_t terminator_private_bytes = 0;
};
