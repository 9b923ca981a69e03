// A wall-clock deadline that a long computation polls: none by default, set
// as seconds from now. A deadline set to zero or fewer seconds has already
// passed, which gives tests a deterministic interrupt.
#pragma once

#include <chrono>

class Deadline {
public:
  void clear() { active = false; }
  void setAfter(double seconds) {
    active = true;
    when = std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
  }
  bool isSet() const { return active; }
  bool passed() const { return active && std::chrono::steady_clock::now() >= when; }

private:
  bool active = false;
  std::chrono::steady_clock::time_point when;
};
