#include <gtest/gtest.h>

#include "tests/update/releases.h"
#include "update/support/files.h"

namespace tmb::upd {
namespace {

using updserver::Fault;

const std::vector<std::string> kFaultKeys = {"Sounds/bgm/TMB_BGM1", "Sounds/bgm/TMB_BGM2",
                                             "Sounds/bgm/TMB_BGM3"};

class TransportFaultTest : public testing::ServedContentTest {
 protected:
  void SetUp() override {
    ServedContentTest::SetUp();
    transport_ = std::make_shared<ContentTransport>(origin_, server_.CertificateSha256(), 15);
    release_ = testing::MakeRelease("music", true, kFaultKeys, "audio", 3, "f");
    Publish(release_);
    pack_ = MakePack("music", true, kFaultKeys, "audio", transport_);
  }
  std::shared_ptr<ContentTransport> transport_;
  testing::TestRelease release_;
  std::shared_ptr<FilePack> pack_;
};

// What a faulty manifest reply gives, and that nothing of it is parsed into a release.
TEST_F(TransportFaultTest, FaultyManifestRepliesAreRefused) {
  struct Case {
    const char* name;
    Fault fault;
    std::string message;  // empty: only the kind is checked
    bool io;              // an I/O error rather than invalid data
  };
  const int64_t over = static_cast<int64_t>(FileRelease::kMaxEnvelope) + 1;
  for (const auto& c :
       {Case{"bad signature", Fault{.bad_signature = true}, "Untrusted content release.", false},
        Case{"oversize, declared", Fault{.pad_to = over}, "Content manifest unavailable.", true},
        Case{"oversize, streamed", Fault{.pad_to = over, .no_length = true}, "Content manifest too large.",
             false},
        Case{"not found", Fault{.status = 404}, "Content manifest unavailable.", true},
        Case{"cut", Fault{.cut_after = 40}, "", true}}) {
    server_.AddFault(Url("music.manifest"), c.fault);
    try {
      pack_->Check({});
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const InvalidDataError& e) {
      EXPECT_FALSE(c.io) << c.name;
      if (!c.message.empty()) {
        EXPECT_EQ(e.what(), c.message) << c.name;
      }
    } catch (const IoError& e) {
      EXPECT_TRUE(c.io) << c.name;
      if (!c.message.empty()) {
        EXPECT_EQ(e.what(), c.message) << c.name;
      }
    }
  }
  EXPECT_NO_THROW(pack_->Check({})) << "the plain reply still verifies";
}

// What a faulty file reply gives, and what is left of the partial file afterwards.
TEST_F(TransportFaultTest, FaultyFileRepliesAreRefused) {
  auto candidate = pack_->Check({});
  auto file = candidate.Cache->Release()->files->at(2);
  const std::string bytes = release_.files.at(file->path);
  struct Case {
    const char* name;
    Fault fault;
    std::string message;
    bool range;  // a content range error: the partial file is gone
    int64_t prefix_after;
  };
  const int64_t size = file->bytes;
  for (const auto& c :
       {Case{"416", Fault{.status = 416}, "Range rejected.", true, 0},
        Case{"gzip", Fault{.headers = {{"Content-Encoding", "gzip"}}}, "Unexpected content encoding.", true,
             0},
        Case{"oversize, declared", Fault{.pad_to = size + 10}, "Content length mismatch.", true, 0},
        Case{"oversize, streamed", Fault{.pad_to = size + 10, .no_length = true}, "Excess bytes.", true, 0},
        Case{"wrong range", Fault{.content_range = "bytes 5-9/10"}, "Incorrect range.", true, 0},
        // A length that, added to the bytes held, would pass what 64 bits carry.
        Case{"length past 64 bits",
             Fault{.headers = {{"Content-Length", "9223372036854775800"}}, .no_length = true},
             "Content length mismatch.", true, 0}}) {
    // Each case starts from 100 bytes held, so a resume is asked for.
    files::WriteAll(candidate.Cache->Part(*file),
                    std::span(reinterpret_cast<const uint8_t*>(bytes.data()), 100));
    server_.AddFault(Url(file->path), c.fault);
    try {
      transport_->Receive(*candidate.Cache, file, {}, {});
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const ContentRangeException& e) {
      EXPECT_TRUE(c.range) << c.name;
      EXPECT_EQ(e.what(), c.message) << c.name;
    }
    EXPECT_EQ(candidate.Cache->Prefix(*file), c.prefix_after) << c.name;
    EXPECT_FALSE(candidate.Cache->Valid(*file)) << c.name;
    EXPECT_EQ(server_.Requests().back().range, "bytes=100-") << c.name;
  }
  // Bytes that do not match the digest never enter the store.
  std::string wrong = bytes;
  wrong[wrong.size() / 2] ^= 1;
  server_.Put(Url(file->path), wrong);
  EXPECT_THROW(transport_->Receive(*candidate.Cache, file, {}, {}), InvalidDataError);
  EXPECT_FALSE(candidate.Cache->Valid(*file));
  server_.Put(Url(file->path), bytes);
  transport_->Receive(*candidate.Cache, file, {}, {});
  EXPECT_TRUE(candidate.Cache->Valid(*file));
}

}  // namespace
}  // namespace tmb::upd
