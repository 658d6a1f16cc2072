// Detection of a media server's item by its URL, served by python3's
// http.server on 127.0.0.1: the same answer as for the local file, and a
// clear failure, with nothing left open, for an item the server lacks or a
// server that does not answer.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "../../support/http_server.h"
#include "detection_test_support.h"

namespace {

using dettest::Detect;
using dettest::MediaDir;

class ServedMedia : public testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<kv_test::HttpServer>(MediaDir(), dettest::ScratchDir() + "/http-server.log");
    base_ = server_->Base();
    ASSERT_FALSE(base_.empty()) << "http.server did not start";
  }
  void TearDown() override { server_.reset(); }
  std::unique_ptr<kv_test::HttpServer> server_;
  std::string base_;
};

TEST_F(ServedMedia, UrlDetectsAsTheLocalFile) {
  for (const char* file : {"jpeg_420.jpg", "picture.png", "picture.gif", "ts_mpeg2.ts"}) {
    SCOPED_TRACE(file);
    const dettest::Run local = Detect(MediaDir() + "/" + file);
    const dettest::Run served = Detect(base_ + file);
    ASSERT_EQ(served.status, RM_OK) << served.err;
    EXPECT_EQ(served.application, local.application);
    EXPECT_EQ(served.info.stream_type, local.info.stream_type);
    EXPECT_EQ(served.info.format, local.info.format);
    EXPECT_EQ(served.app.picture_kind, local.app.picture_kind);
    EXPECT_EQ(served.video.jpeg_width, local.video.jpeg_width);
    EXPECT_EQ(served.video.jpeg_height, local.video.jpeg_height);
    EXPECT_EQ(served.app.file, nullptr) << "closed file left in the record";
    EXPECT_EQ(dettest::Leaks(), "");
  }
}

// A port bound on 127.0.0.1 that nobody listens on: connections are refused.
class RefusingPort {
 public:
  RefusingPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) == 0)
      port_ = ntohs(a.sin_port);
  }
  ~RefusingPort() { ::close(fd_); }
  int Port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST_F(ServedMedia, MissingItemOrRefusingServerFails) {
  RefusingPort refusing;
  ASSERT_NE(refusing.Port(), 0);
  const std::string refused = "http://127.0.0.1:" + std::to_string(refusing.Port()) + "/jpeg_420.jpg";
  for (const std::string& url : {base_ + "no-such-item.jpg", refused, std::string("http://")}) {
    SCOPED_TRACE(url);
    const dettest::Run r = Detect(url);
    EXPECT_NE(r.status, RM_OK);
    EXPECT_EQ(r.app.file, nullptr);
    EXPECT_EQ(dettest::Leaks(), "");
  }
}

}  // namespace
