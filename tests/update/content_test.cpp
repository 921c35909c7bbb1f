/*
 * Exercises the content update path against a loopback server: a signed envelope is verified,
 * missing bodies are received, and a release is activated or restored from disk. MakeRelease
 * builds the signed text together with the bytes it describes, Publish serves them, and Fetch runs
 * Check, Receive and Activate in that order. Packs built within one test share its data folder, so
 * another FilePack over it stands for a restarted process. Failures are injected at the server or
 * written straight into the folder.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/update/fixture.h"
#include "tools/update_server/update_server.h"
#include "update/content/addressable_files.h"
#include "update/content/file_pack.h"
#include "update/support/files.h"

namespace tmb::upd {
namespace {

using updserver::UpdateServer;

const std::vector<std::string> kMusic = {"Sounds/bgm/TMB_BGM1", "Sounds/bgm/TMB_BGM2", "Sounds/bgm/TMB_BGM3"};

struct Release {
  std::string json;
  std::map<std::string, std::string> files;  // path -> bytes
};

// Hashes and sizes come from the very bytes being served. The tag goes into the bundles but not
// into the catalog, so two revisions with different tags share an identical catalog and differ in
// the three bundles. Bundles are listed first and the catalog last; the transport test picks its
// file by that position.
Release MakeRelease(int revision, const std::string& tag) {
  Release r;
  std::string rel = "r" + std::to_string(revision);
  nlohmann::json locations = nlohmann::json::array();
  nlohmann::json files = nlohmann::json::array();
  std::vector<std::string> bundles;
  for (size_t i = 0; i < kMusic.size(); ++i) {
    std::string id = "bgm" + std::to_string(i + 1) + ".bundle";
    // Sizes grow by 3000 a track. The third body is 5 + 19 + 1 + the tag + 9000 bytes, 9026 for a
    // one-letter tag, so a cut at 100 or 5000 bytes lands inside it.
    std::string bytes = "clip " + kMusic[i] + " " + tag + std::string(3000 * (i + 1), 'm');
    r.files[rel + "/" + id] = bytes;
    files.push_back({{"id", id},
                     {"path", rel + "/" + id},
                     {"sha256", updserver::Sha256Hex(bytes)},
                     {"bytes", bytes.size()},
                     {"dependencies", nlohmann::json::array()}});
    locations.push_back({{"key", kMusic[i]}, {"type", "audio"}, {"id", "{Root}/" + id}, {"bundle", true}});
    bundles.push_back(id);
  }
  std::string catalog = nlohmann::json{{"locations", locations}}.dump();
  r.files[rel + "/catalog.json"] = catalog;
  files.push_back({{"id", "catalog.json"},
                   {"path", rel + "/catalog.json"},
                   {"sha256", updserver::Sha256Hex(catalog)},
                   {"bytes", catalog.size()},
                   {"dependencies", bundles}});
  // dump() writes no spaces, which the text edit in the envelope test counts on. The range 1 to
  // 100 covers the version 57 used by the packs.
  r.json =
      nlohmann::json{
          {"schema", 1},      {"revision", revision}, {"minVersion", 1},       {"maxVersion", 100},
          {"pack", "music"},  {"release", rel},       {"platform", "Android"}, {"catalog", "catalog.json"},
          {"required", true}, {"keys", kMusic},       {"files", files}}
          .dump();
  return r;
}

class ContentTest : public testing::UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    auto s = CbtConfig::Get();
    s.caPem = server_.CertificatePem();
    CbtConfig::Set(s);
    origin_ = server_.Origin() + "/content/tamblet-zurove/";
    key_ = RsaPublicKey::FromBase64(signer_.ModulusBase64(), signer_.ExponentBase64());
    transport_ = std::make_shared<ContentTransport>(origin_, server_.CertificateSha256(), 15);
  }
  void Publish(const Release& r, const std::string& envelope) {
    server_.Put("/content/tamblet-zurove/music.manifest", envelope);
    for (const auto& [p, b] : r.files) server_.Put("/content/tamblet-zurove/" + p, b);
  }
  // Each call gives an independent pack over the same folder; what it shares with earlier ones is
  // the stored files and the transport. The loader turns a cache into AddressableFiles for the
  // kMusic keys.
  std::shared_ptr<FilePack> Pack() {
    return std::make_shared<FilePack>(
        (dir_ / "data" / "forest").string(), origin_, "music", "게임 음악", true, "Android", 57, key_,
        transport_, &FileRelease::FromJson,
        [](std::shared_ptr<const ContentCache> c, const engine::CancellationToken& t) {
          return std::static_pointer_cast<Disposable>(AddressableFiles::Load(*c, kMusic, "audio", t));
        });
  }
  // Missing() leaves out objects already stored, so a later release downloads just what changed.
  // Activate comes last because it needs the bodies in place: with one incomplete it throws
  // InvalidDataError.
  void Fetch(FilePack& pack) {
    auto candidate = pack.Check({});
    for (const auto& f : candidate.Cache->Missing()) transport_->Receive(*candidate.Cache, f, {}, {});
    pack.Activate(candidate, {}, true);
  }
  Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

  UpdateServer server_;
  updserver::TestSigner signer_;
  RsaPublicKey key_;
  std::string origin_;
  std::shared_ptr<ContentTransport> transport_;
};

TEST_F(ContentTest, EnvelopeRefusedWhenOneByteChanges) {
  auto r = MakeRelease(3, "a");
  std::string env = signer_.Envelope(r.json);
  EXPECT_NO_THROW(
      FileRelease::Verify(B(env + "\n"), key_, &FileRelease::FromJson, "music", true, "Android", 57, 0));
  std::string changed = r.json;
  // The searched text up to the colon is 11 characters long, so this turns the digit 3 into 4 and
  // leaves the JSON well formed.
  changed[changed.find("\"revision\":3") + 11] = '4';
  // An envelope is the Base64 text, a dot and the signature. The changed text is encoded afresh
  // and joined to the original signature, so only the signature check can expose it.
  std::string forged = updserver::Base64(changed) + env.substr(env.find('.'));
  bool parsed = false;
  auto spy = [&](const std::string& t) {
    parsed = true;
    return FileRelease::FromJson(t);
  };
  try {
    FileRelease::Verify(B(forged), key_, spy, "music", true, "Android", 57, 0);
    FAIL();
  } catch (const InvalidDataError& e) {
    EXPECT_STREQ(e.what(), "Untrusted content release.");
  }
  EXPECT_FALSE(parsed) << "nothing is parsed before the signature holds";
  EXPECT_THROW(FileRelease::Verify(B(env + ".x"), key_, spy, "music", true, "Android", 57, 0),
               InvalidDataError);
  EXPECT_THROW(FileRelease::Verify(B(env), key_, spy, "music", true, "Android", 57, 4), InvalidDataError);
  // The envelope is signed by the same small key it is checked with, so mismatched keys can't be
  // the reason for the refusal.
  updserver::TestSigner small(2040);
  EXPECT_THROW(FileRelease::Verify(B(small.Envelope(r.json)),
                                   RsaPublicKey::FromBase64(small.ModulusBase64(), small.ExponentBase64()),
                                   spy, "music", true, "Android", 57, 0),
               InvalidDataError);
}

TEST_F(ContentTest, MusicPackReadyAndTrackFoundByKey) {
  auto r = MakeRelease(3, "a");
  Publish(r, signer_.Envelope(r.json));
  auto pack = Pack();
  EXPECT_FALSE(pack->Restore({})) << "nothing stored yet";
  Fetch(*pack);
  auto assets = std::dynamic_pointer_cast<AddressableFiles>(pack->Active());
  ASSERT_TRUE(assets);
  auto clip = (*assets)["Sounds/bgm/TMB_BGM2"];
  ASSERT_TRUE(clip);
  EXPECT_EQ(std::string(clip->data.begin(), clip->data.begin() + 24), "clip Sounds/bgm/TMB_BGM2");
  EXPECT_EQ((*assets)["Sounds/bgm/TMB_BGM4"], nullptr);
  // A new process restores it without the network.
  server_.Remove("/content/tamblet-zurove/music.manifest");
  auto again = Pack();
  EXPECT_TRUE(again->Restore({}));
  EXPECT_EQ(again->Revision(), 3);
}

TEST_F(ContentTest, RollbackAndConflictAreRefused) {
  auto r3 = MakeRelease(3, "a");
  Publish(r3, signer_.Envelope(r3.json));
  auto pack = Pack();
  Fetch(*pack);
  auto r2 = MakeRelease(2, "old");
  Publish(r2, signer_.Envelope(r2.json));
  EXPECT_THROW(pack->Check({}), InvalidDataError);
  // The same revision number with another tag has other bundle hashes, and so a different signed
  // text.
  auto other = MakeRelease(3, "b");
  Publish(other, signer_.Envelope(other.json));
  try {
    pack->Check({});
    FAIL();
  } catch (const InvalidDataError& e) {
    EXPECT_STREQ(e.what(), "Conflicting release at the same revision.");
  }
}

TEST_F(ContentTest, KillBetweenStepsNeverActivatesHalfWrittenObjects) {
  auto r3 = MakeRelease(3, "a");
  std::string env3 = signer_.Envelope(r3.json);
  Publish(r3, env3);
  Fetch(*Pack());
  // Revision 4 is fetched only in part, then the process dies: a cut body, a stray temporary of a
  // state write, and a partial file that was never sealed.
  auto r4 = MakeRelease(4, "new");
  Publish(r4, signer_.Envelope(r4.json));
  // The third body of this release is 9028 bytes long, so the cut at 5000 leaves it incomplete
  // while the other two arrive whole.
  server_.AddFault("/content/tamblet-zurove/r4/bgm3.bundle", updserver::Fault{.cut_after = 5000});
  {
    auto pack = Pack();
    auto candidate = pack->Check({});
    auto missing = candidate.Cache->Missing();
    ASSERT_EQ(missing.size(), 3u) << "the unchanged catalog is shared through the object store";
    for (const auto& f : missing) {
      try {
        transport_->Receive(*candidate.Cache, f, {}, {});
      } catch (const IoError&) {
      }
    }
    EXPECT_THROW(pack->Activate(candidate, {}, true), InvalidDataError);
    auto active = dir_ / "data" / "forest" / "music" / "active";
    files::WriteAll(active.string() + ".0123456789abcdef0123456789abcdef.tmp", B("half"));
  }
  auto restarted = Pack();
  ASSERT_TRUE(restarted->Restore({}));
  EXPECT_EQ(restarted->Revision(), 3) << "the old release stays active";
  // Damage the active release's object: restore falls back to previous only when one is complete.
  auto next = Pack();
  // The cut was used up by the first attempt, so the missing bodies now arrive and revision 4
  // becomes active, with 3 kept as previous.
  auto candidate = next->Check({});
  for (const auto& f : candidate.Cache->Missing()) transport_->Receive(*candidate.Cache, f, {}, {});
  next->Activate(candidate, {}, true);
  EXPECT_EQ(next->Revision(), 4);
  // The tags differ, so revision 3 refers to another bgm1 object and stays complete. With equal
  // tags both releases would share the damaged one and there would be nothing to fall back to.
  for (const auto& f : *candidate.Cache->Release()->files) {
    if (f->id == "bgm1.bundle") files::WriteAll(candidate.Cache->FilePath(*f), B("corrupt"));
  }
  auto after = Pack();
  ASSERT_TRUE(after->Restore({}));
  EXPECT_EQ(after->Revision(), 3) << "previous stands in for a damaged active release";
  EXPECT_EQ(*ContentCache::ReadActive((dir_ / "data" / "forest").string(), "music", false),
            B(signer_.Envelope(r4.json)))
      << "restoring never rewrites the stored envelopes";
}

TEST_F(ContentTest, TransportRangesAndFaults) {
  auto r = MakeRelease(5, "t");
  Publish(r, signer_.Envelope(r.json));
  auto pack = Pack();
  auto candidate = pack->Check({});
  auto file = (*candidate.Cache->Release()->files)[2];  // bgm3, 9000+ bytes
  const std::string url = "/content/tamblet-zurove/" + file->path;
  server_.AddFault(url, updserver::Fault{.cut_after = 100});
  EXPECT_THROW(transport_->Receive(*candidate.Cache, file, {}, {}), IoError);
  EXPECT_EQ(candidate.Cache->Prefix(*file), 100);
  // The next request continues from byte 100, so an answer claiming bytes 0-10 of 11 doesn't fit.
  // It has its own exception type, apart from the IoError of a cut.
  server_.AddFault(url, updserver::Fault{.content_range = "bytes 0-10/11"});
  EXPECT_THROW(transport_->Receive(*candidate.Cache, file, {}, {}), ContentRangeException);
  EXPECT_EQ(candidate.Cache->Prefix(*file), 0) << "a range fault deletes the partial file";
  server_.AddFault(url, updserver::Fault{.cut_after = 100});
  EXPECT_THROW(transport_->Receive(*candidate.Cache, file, {}, {}), IoError);
  std::vector<int64_t> seen;
  // Progress counts the whole file, not this request: the first report is the 100 bytes already
  // held, the last is the full size.
  transport_->Receive(*candidate.Cache, file, [&](int64_t n) { seen.push_back(n); }, {});
  EXPECT_EQ(seen.front(), 100);
  EXPECT_EQ(seen.back(), file->bytes);
  EXPECT_TRUE(candidate.Cache->Valid(*file));
  EXPECT_EQ(server_.Requests().back().range, "bytes=100-");
}

TEST_F(ContentTest, SilentManifestIsATimeoutNotACancel) {
  auto r = MakeRelease(5, "t");
  Publish(r, signer_.Envelope(r.json));
  server_.AddFault("/content/tamblet-zurove/music.manifest", updserver::Fault{.hold = true});
  // Manifest blocks the test's own thread, so a second thread has to move the manual clock past
  // the transport's limit of 15.
  std::thread mover([this] {
    // Time moves once the request is held at the server, so the transport's own wait is under way.
    EXPECT_TRUE(deadline::WaitUntil([&] {
      for (const auto& seen : server_.Requests())
        if (seen.path.starts_with("/content/tamblet-zurove/music.manifest")) return true;
      return false;
    })) << "the manifest request never arrived";
    clock_->Advance(16);
  });
  EXPECT_THROW(transport_->Manifest("music", {}), TimeoutError);
  mover.join();
  server_.Release();
  // A 64-character digest is accepted for the loopback origin in SetUp but refused for this one.
  // The next two calls fail on a digest one character short and on an origin without its closing
  // slash.
  EXPECT_THROW(ContentTransport("https://cdn.example/c/", std::string(64, 'a'), 15), ArgumentError);
  EXPECT_THROW(ContentTransport(origin_, std::string(63, 'a'), 15), ArgumentError);
  EXPECT_THROW(ContentTransport("https://cdn.example/c", "", 15), ArgumentError);
  EXPECT_THROW(transport_->Manifest("mu.sic", {}), ArgumentError);
}

}  // namespace
}  // namespace tmb::upd
