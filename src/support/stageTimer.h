// Wall-clock timing of the stages of a run (parsing, compiling, each part of
// the SMT loop and of the hybrid simplex), in seconds.
#pragma once

#include <chrono>

// Seconds elapsed since construction or the last restart.
class Stopwatch {
public:
  Stopwatch() : start(Clock::now()) {}
  double seconds() const { return std::chrono::duration<double>(Clock::now() - start).count(); }
  void restart() { start = Clock::now(); }

private:
  typedef std::chrono::steady_clock Clock;
  Clock::time_point start;
};

// Adds the time between its construction and the end of its scope to an
// accumulator that outlives it.
class StageTimer {
public:
  explicit StageTimer(double& total0) : total(total0) {}
  ~StageTimer() { total += watch.seconds(); }
  StageTimer(const StageTimer&) = delete;
  StageTimer& operator=(const StageTimer&) = delete;

private:
  double& total;
  Stopwatch watch;
};
