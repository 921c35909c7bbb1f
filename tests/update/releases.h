#pragma once
// Signed content releases for the tests: bundles whose bytes name their key, a catalog that maps
// every key to its bundle, and a server fixture that publishes them.

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/update/fixture.h"
#include "tools/update_server/sample_release.h"
#include "tools/update_server/update_server.h"
#include "update/content/addressable_files.h"
#include "update/content/file_pack.h"

namespace tmb::upd::testing {

using TestRelease = updserver::SampleRelease;
using updserver::MakeRelease;

// Making a 3072-bit key takes a while; one per test run is enough.
inline updserver::TestSigner& SharedSigner() {
  static updserver::TestSigner signer;
  return signer;
}

class ServedContentTest : public UpdateTest {
 protected:
  static constexpr const char* kBase = "/content/tamblet-zurove/";
  void SetUp() override {
    UpdateTest::SetUp();
    auto s = CbtConfig::Get();
    s.caPem = server_.CertificatePem();
    s.updates = server_.Origin();
    s.modulus = signer_.ModulusBase64();
    s.exponent = signer_.ExponentBase64();
    CbtConfig::Set(s);
    origin_ = server_.Origin() + kBase;
    key_ = RsaPublicKey::FromBase64(signer_.ModulusBase64(), signer_.ExponentBase64());
  }
  void Publish(const TestRelease& r) { updserver::Publish(server_, signer_, kBase, r); }
  std::string Url(const std::string& path) const { return std::string(kBase) + path; }
  std::filesystem::path Root() const { return dir_ / "data" / "forest"; }
  std::shared_ptr<FilePack> MakePack(const std::string& id, bool required,
                                     const std::vector<std::string>& keys, const std::string& type,
                                     std::shared_ptr<ContentTransport> transport) {
    return std::make_shared<FilePack>(
        Root().string(), origin_, id, id == "music" ? "게임 음악" : "고양이 상세 배경", required, "Android",
        57, key_, std::move(transport), &FileRelease::FromJson,
        [keys, type](std::shared_ptr<const ContentCache> c, const engine::CancellationToken& t) {
          return std::static_pointer_cast<Disposable>(AddressableFiles::Load(*c, keys, type, t));
        });
  }

  updserver::UpdateServer server_;
  updserver::TestSigner& signer_ = SharedSigner();
  RsaPublicKey key_;
  std::string origin_;
};

}  // namespace tmb::upd::testing
