// The Api of decoder_fixture.h bound to the library loaded with dlopen.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "decoder_fixture.h"
#include "host_library.h"

namespace dvbsub_test {

// Loads on first use and shares one table among the tests. Without the library no test can run, so
// a failure prints the reason and aborts.
inline const Api& Loaded() {
  static Api api = [] {
    std::string error;
    const dvbsub_host::Library* lib = dvbsub_host::LoadLibrary(&error);
    if (!lib) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::abort();
    }
    // The members are filled by position, so this order must follow the declaration of Api.
    return Api{lib->Open, lib->RegisterCallback, lib->SendData, lib->FlushAll, lib->Close, lib->PayloadCallback};
  }();
  return api;
}

// A file that cannot be opened gives empty Bytes and no error, which is why callers check for
// empty input.
inline Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string Fixture(const std::string& name) { return std::string(DVBSUB_FIXTURES) + "/" + name; }

// No records give an empty string, which the tests use to detect a decoding without output.
inline std::string FormatAll(const std::vector<dvbsub_host::Record>& records, bool argb = false) {
  std::string out;
  for (const dvbsub_host::Record& r : records) out += dvbsub_host::FormatRecord(r, argb) + "\n";
  return out;
}

}  // namespace dvbsub_test
