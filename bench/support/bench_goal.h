// Goals of the benchmarks: every benchmark prints each figure beside the
// goal it is held to and exits with kGoalMissed when a median misses one.
#pragma once

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace kv_bench {

// Exit status of a benchmark that ran but missed a goal (0: all met; other
// values: it could not run).
constexpr int kGoalMissed = 3;

// The median (the mean of the middle two for an even count); 0 when empty.
inline double MedianOf(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Runs the two sides `rounds` times each after one warm-up of each, the
// side that goes first swapping every round, so that neither always meets
// the machine first. Each side answers its own measure of the run.
inline void Alternating(int rounds, const std::function<double()>& a, const std::function<double()>& b,
                        std::vector<double>* ra, std::vector<double>* rb) {
  a();
  b();
  for (int r = 0; r < rounds; ++r) {
    if (r % 2 == 0) {
      ra->push_back(a());
      rb->push_back(b());
    } else {
      rb->push_back(b());
      ra->push_back(a());
    }
  }
}

// Collects the verdicts of one benchmark run.
class Goals {
 public:
  // "<what> <value> (goal >= <goal>): met" or "... MISSED"; answers whether met.
  bool AtLeast(const char* what, double value, double goal) { return Judge(what, value, ">=", goal, value >= goal); }
  bool AtMost(const char* what, double value, double goal) { return Judge(what, value, "<=", goal, value <= goal); }
  bool AllMet() const { return missed_ == 0; }
  // 0 when every goal was met, else kGoalMissed; prints the count.
  int ExitCode() const {
    if (missed_) std::printf("%d goal(s) missed\n", missed_);
    return missed_ ? kGoalMissed : 0;
  }

 private:
  bool Judge(const char* what, double value, const char* op, double goal, bool met) {
    std::printf("%s %.3f (goal %s %.3g): %s\n", what, value, op, goal, met ? "met" : "MISSED");
    if (!met) ++missed_;
    return met;
  }
  int missed_ = 0;
};

}  // namespace kv_bench
