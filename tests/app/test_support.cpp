/*
 * Holds the test helpers that work on descriptors and files, and sets up one memory zone for the
 * whole test program. StdinPipe puts a pipe's read end on descriptor 0 and restores the saved one
 * when destroyed. The zone is made before the first test and removed after the last.
 */
#include "test_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/memory.h"

StdinPipe::StdinPipe() {
  int p[2];
  if (pipe(p) != 0) std::abort();
  saved_ = dup(0);
  dup2(p[0], 0);
  close(p[0]);
  writer_ = p[1];
}

StdinPipe::~StdinPipe() {
  CloseWriter();
  dup2(saved_, 0);
  close(saved_);
}

void StdinPipe::Write(const std::string& bytes) {
  if (write(writer_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
}

void StdinPipe::CloseWriter() {
  if (writer_ >= 0) close(writer_);
  // Marks the end as closed, so the destructor can call this again after a test did.
  writer_ = -1;
}

std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(KV_APP_FIXTURES) + "/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

namespace {

// The application's zone, which the memory hooks answer from.
class ZoneEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    buffer_ = std::malloc(kZoneSize);
    pZ0 = RMCreateZone(nullptr, RM_ZONE_CALLER_BUFFER, buffer_, kZoneSize);
    RMobject::CreateLock();
  }
  void TearDown() override {
    RMobject::DeleteLock();
    // The zone lies in buffer_, so it is deleted before that memory is freed.
    RMDeleteZone(nullptr, pZ0);
    pZ0 = nullptr;
    std::free(buffer_);
  }

 private:
  void* buffer_ = nullptr;
};

const auto* const kZoneEnvironment = testing::AddGlobalTestEnvironment(new ZoneEnvironment);

}  // namespace
