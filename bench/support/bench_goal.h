// Goals of the benchmarks: every benchmark prints each figure beside the
// goal it is held to and exits with kGoalMissed when a median misses one.
// A figure made from a failed round, or from none, misses every goal.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <functional>
#include <vector>

namespace kv_bench {

// Exit status of a benchmark that ran but missed a goal (0: all met; other
// values: it could not run).
constexpr int kGoalMissed = 3;

// What a side answers for a round that failed, and what a figure made from
// failed or no rounds is: every goal judged on it fails.
constexpr double kFailedRound = std::numeric_limits<double>::quiet_NaN();

// Whether a round's figure is one: finite and not negative (a side that
// failed answers kFailedRound or a negative value).
inline bool IsFigure(double value) { return std::isfinite(value) && value >= 0; }

// The median (the mean of the middle two for an even count); kFailedRound
// when empty or when any round failed.
inline double MedianOf(std::vector<double> v) {
  if (v.empty() || !std::all_of(v.begin(), v.end(), IsFigure)) return kFailedRound;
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
  // A step the goals rest on that failed: counted as a missed goal.
  void Failed(const char* what, const char* why) {
    std::printf("%s: FAILED, %s\n", what, why);
    ++missed_;
  }
  bool AllMet() const { return missed_ == 0; }
  // 0 when every goal was met, else kGoalMissed; prints the count.
  int ExitCode() const {
    if (missed_) std::printf("%d goal(s) missed\n", missed_);
    return missed_ ? kGoalMissed : 0;
  }

 private:
  bool Judge(const char* what, double value, const char* op, double goal, bool met) {
    if (!IsFigure(value)) {
      std::printf("%s (goal %s %.3g): FAILED, no figure (a round failed or none ran)\n", what, op,
                  goal);
      ++missed_;
      return false;
    }
    std::printf("%s %.3f (goal %s %.3g): %s\n", what, value, op, goal, met ? "met" : "MISSED");
    if (!met) ++missed_;
    return met;
  }
  int missed_ = 0;
};

}  // namespace kv_bench
