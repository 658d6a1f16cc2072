// slide_step_latency: the picture model over the simulated chip with
// 12-megapixel JPEGs. Prints, against their goals, the time from a stepped
// show's NEXT to the new picture on screen over the 1 s request poll
// (<= 1.0), and an automatic show's period over its slide time (<= 1.1).
// No arguments: it makes its pictures (ImageMagick's convert) in a device
// tree of its own.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench_goal.h"
#include "common/process_runner.h"
#include "common/time_scale.h"
#include "dcc.h"
#include "picture_model_fakes.h"
#include "player/picture_model.h"
#include "rua.h"

namespace {

using namespace picturefake;
using Ms = std::chrono::duration<double, std::milli>;

// Kept as text because it goes into the environment; at this scale a 5 s slide lasts 1000 ms and
// the 1 s poll 200 ms.
constexpr const char* kScale = "0.2";
constexpr int kPictures = 4;
constexpr RMuint32 kSlideSeconds = 5;
constexpr int kSteps = 6;
constexpr int kPeriods = 5;
constexpr double kPollMs = 1000;

// The chip binding, with the moment each picture reached the screen.
class TimedOps final : public PictureOps {
 public:
  // Takes ownership of the wrapped operations; calls are forwarded unchanged, and only Display
  // adds something of its own.
  explicit TimedOps(std::unique_ptr<PictureOps> inner) : inner_(std::move(inner)) {}
  RMstatus OpenBitmap(pictureItem* item, const char* path) override { return inner_->OpenBitmap(item, path); }
  RMstatus LoadPicture(pictureItem* item) override { return inner_->LoadPicture(item); }
  void CloseBitmap(pictureItem* item) override { inner_->CloseBitmap(item); }
  void FreePicture(pictureItem* item) override { inner_->FreePicture(item); }
  RMstatus SetUpRoute(process_data_ex* record) override { return inner_->SetUpRoute(record); }
  bool OfferColourMode(process_data_ex* record, pictureItem* item, RMuint32* scaler) override {
    return inner_->OfferColourMode(record, item, scaler);
  }
  RMstatus Display(process_data_ex* record, pictureItem* item, RMuint32 scaler) override {
    // The lock is taken after the inner call, so Count and At are not held up while a picture is
    // being displayed. The time is noted once the call has returned, and only for success, so a
    // failed display never counts as shown.
    const RMstatus status = inner_->Display(record, item, scaler);
    std::lock_guard<std::mutex> lock(mutex_);
    if (status == RM_OK) shown_.push_back(Clock::now());
    changed_.notify_all();
    return status;
  }
  void TearDownRoute(process_data_ex* record) override { inner_->TearDownRoute(record); }

  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_.size();
  }
  bool WaitCount(size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Returns at once when n pictures have already been shown. The limit turns a show that stalls
    // into a false result after 60 s instead of an endless wait.
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return shown_.size() >= n; });
  }
  Clock::time_point At(size_t i) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Indexes start at 0, so WaitCount(n + 1) must have succeeded before At(n); at() throws for a
    // picture not yet shown.
    return shown_.at(i);
  }

 private:
  std::unique_ptr<PictureOps> inner_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Clock::time_point> shown_;
};

struct Chip {
  RUA* rua = nullptr;
  DCC* dcc = nullptr;
  DCCContextInfo display{};
  bool Open() {
    // The order matters: DCCOpen works on the instance made just before it. After a failure
    // halfway, the destructor releases just the handles that were set.
    if (RUACreateInstance(&rua, 0) != RM_OK || DCCOpen(rua, &dcc) != RM_OK) return false;
    display.pRUA = rua;
    display.pDCC = dcc;
    return true;
  }
  ~Chip() {
    // Released in the reverse order of Open, because the DCC handle was opened on the RUA
    // instance.
    if (dcc) DCCClose(dcc);
    if (rua) RUADestroyInstance(rua);
  }
};

// Writes the files to root/mnt but hands back bare names such as p0.jpg. Each picture takes its
// own entry of colours, so kPictures must not exceed the four listed there.
bool MakePictures(const std::string& root, std::vector<std::string>* names) {
  if (kv::Run({"mkdir", "-p", root + "/mnt"}).status.Ok() == false) return false;
  const char* const colours[] = {"red-blue", "green-yellow", "white-black", "orange-purple"};
  for (int i = 0; i < kPictures; ++i) {
    const std::string name = "p" + std::to_string(i) + ".jpg";
    const std::string out = root + "/mnt/" + name;
    if (!kv::Run({"convert", "-size", "4000x3000", std::string("gradient:") + colours[i], "-quality", "85", out})
             .status.Ok())
      return false;
    names->push_back(name);
  }
  return true;
}

// A process of its own for a run: the record and the simulated chip.
struct Show {
  // Members are destroyed from last to first: the run goes before the operations its record points
  // to, and the chip, whose display the record also uses, goes last. Keep this order when adding
  // members.
  Chip chip;
  FakeHost host;
  std::unique_ptr<TimedOps> ops;
  std::unique_ptr<ModelRun> run;
  explicit Show(const std::vector<std::string>& names) : host(names) {}
  bool Start(RMuint32 state) {
    if (!chip.Open()) return false;
    host.state = state;
    host.slideSeconds = kSlideSeconds;
    // The run comes first because MakeSdkPictureOps needs its record; the timed wrapper must then
    // be in the record before run->Start().
    run = std::make_unique<ModelRun>(&host, nullptr);
    run->record.display = &chip.display;
    set_default_out_window(&run->record.description.inputWindow);
    set_default_out_window(&run->record.description.outputWindow);
    ops = std::make_unique<TimedOps>(MakeSdkPictureOps(&run->record));
    run->record.ops = ops.get();
    run->Start();
    return true;
  }
};

// Runs a show in state 2, which moves on by request, and returns the median time from request to
// screen as a share of the scaled poll interval.
double StepLatency(const std::vector<std::string>& names, bool* ok) {
  Show show(names);
  *ok = show.Start(2) && show.ops->WaitCount(1);
  std::vector<double> latencies;
  for (int i = 0; *ok && i < kSteps; ++i) {
    // The next picture is decoded ahead before the step.
    while (show.run->Cached() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The count before the request is also the index of the picture it will bring: with 3 shown,
    // the loop waits for a count of 4 and reads At(3). The clock is read before Ask, so the cost
    // of asking is included.
    const size_t n = show.ops->Count();
    const Clock::time_point asked = Clock::now();
    show.run->Ask(kSlideRequestNext);
    *ok = show.ops->WaitCount(n + 1);
    if (*ok) latencies.push_back(Ms(show.ops->At(n) - asked).count());
  }
  show.run->Stop();
  // At scale 0.2 the divisor is 200 ms, so a median of 50 ms gives 0.25.
  return kv_bench::MedianOf(latencies) / (kPollMs * kv::TimeScale());
}

// Runs a show in state 1, which advances without requests, and compares the median gap between
// pictures with the scaled slide time.
double PeriodRatio(const std::vector<std::string>& names, bool* ok) {
  Show show(names);
  *ok = show.Start(1) && show.ops->WaitCount(kPeriods + 2);
  std::vector<double> periods;
  // Seven pictures give five gaps, from At(2) - At(1) to At(6) - At(5); the gap after the very
  // first picture is left out, so start-up does not count.
  for (int i = 2; *ok && i <= kPeriods + 1; ++i) periods.push_back(Ms(show.ops->At(i) - show.ops->At(i - 1)).count());
  show.run->Stop();
  return kv_bench::MedianOf(periods) / (kSlideSeconds * 1000.0 * kv::TimeScale());
}

}  // namespace

int main() {
  char dir[] = "/tmp/slide_step_latency.XXXXXX";
  if (!mkdtemp(dir)) return 2;
  const std::string root = dir;
  setenv("DEVICE_ROOT", root.c_str(), 1);
  setenv("SIM_TIME_SCALE", kScale, 1);
  // Must follow the setenv above and precede the shows, as both ratios divide by kv::TimeScale().
  kv::ReloadTimeScale();
  std::vector<std::string> names;
  if (!MakePictures(root, &names)) {
    std::printf("slide_step_latency: could not make the pictures (convert)\n");
    return 2;
  }
  // Empties the buffer while stdout is still the real one, so that nothing printed so far is lost
  // to /dev/null.
  fflush(stdout);
  bool stepOk = false, periodOk = false;
  // The model's own texts are not the benchmark's.
  const int saved = dup(1);
  freopen("/dev/null", "w", stdout);
  const double step = StepLatency(names, &stepOk);
  const double period = PeriodRatio(names, &periodOk);
  // The shows' buffered text has to go to /dev/null before dup2 puts the real output back on
  // descriptor 1, or it would appear among the results.
  fflush(stdout);
  dup2(saved, 1);
  close(saved);
  kv::Run({"rm", "-rf", root});
  // Checked after the folder is removed, so a show that failed does not leave its pictures behind.
  // Exit code 2 means that nothing could be measured.
  if (!stepOk || !periodOk) {
    std::printf("slide_step_latency: a show did not run\n");
    return 2;
  }
  std::printf("slide_step_latency: 12-megapixel JPEGs, SIM_TIME_SCALE %s\n", kScale);
  kv_bench::Goals goals;
  goals.AtMost("stepped NEXT to the screen / 1 s poll", step, 1.0);
  goals.AtMost("automatic period / slide time", period, 1.1);
  return goals.ExitCode();
}
