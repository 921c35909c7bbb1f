#pragma once
// The loopback game server's profiles: each player's nickname, gender, birth, greeting and pictures,
// the players known by their signed-in identity. An identity the server does not know signs in as the
// sample world's own player, whose house and friends are the world's; once the run asks for new players,
// or that player's account is deleted, it is a new player with an empty nickname, who must choose one.
//
// Pictures come in two passes of pieces (the large picture, then its thumbnail under the name the
// large one's address gives), up to a size cap; a seventh picture is refused. The server keeps both
// files byte for byte and serves them from its own HTTPS address. A deletion and a replacement name
// only the player's own addresses; a replacement whose picture went before its end is refused. The nickname
// rules and the forbidden words are the data tables' own; a taken nickname is refused, and so is a gender
// other than "M", "W" or "N". A stored nickname is never changed. Lookups by nickname and by id answer for
// known players only. An account is deleted only for the signed-in player's own id.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "net/message.h"
#include "tools/game_server/game_server.h"

namespace tmb {
class M_ReqCheckNickname;
class M_ReqDeleteMe;
class M_ReqDeleteProfile;
class M_ReqGetProfile;
class M_ReqSearchNickname;
class M_ReqUpdateProfile;
class M_ReqUploadProfile;
class M_ReqUploadProfileBegin;
class M_ReqUploadProfileEnd;
}  // namespace tmb

namespace tmb::loopback {

class ProfileRules {
 public:
  static constexpr size_t MaxPictures = 6;             // the main one and five more
  static constexpr size_t MaxPictureBytes = 2u << 20;  // a pass's file, as the client's loader takes
  static constexpr const char* PicturePath = "/pictures/";
  // An address given before the server listens may begin with this mark, which stands for the
  // server's own origin and is filled in once it is known.
  static constexpr const char* OriginMark = "{origin}";

  struct Profile {
    std::string kakaoid, nickname, gender = "N", message, url;
    int64_t aguid = 0;
    int32_t lev = 1, birth = 0;
    std::vector<std::string> pictures;  // besides the main one, in order
  };

  // `dataFolder`: the sample tables (the forbidden nicknames and chat words).
  explicit ProfileRules(const std::filesystem::path& dataFolder);

  // ---- the world ----
  // Where the pictures are served from ("https://127.0.0.1:port"); set once the server listens.
  void SetOrigin(const std::string& origin);
  const std::string& Origin() const { return origin_; }
  // The address of a stored picture's file name.
  std::string PictureUrl(const std::string& file) const;
  void AddPlayer(Profile p);
  // The sample world's own player, whom an identity the server does not know becomes.
  void SetSamplePlayer(Profile p);
  // From now on every identity the server does not know is a new player, as on a real server; the
  // sample player stays with the identity that has it.
  void RetireSamplePlayer();
  // A picture the server serves (for the sample players' pictures).
  void StorePicture(const std::string& file, std::string bytes);

  // ---- the session ----
  // The player a request speaks for: its identity, or the sample player over TCP.
  std::string PlayerOf(const GameRequest& r) const;
  // At log-in: the identity's profile, made now for a new identity.
  Profile SignIn(const std::string& identity);

  // ---- requests ----
  GameAnswer Begin(const GameRequest& r);
  GameAnswer Piece(const GameRequest& r);
  GameAnswer End(const GameRequest& r);
  GameAnswer Delete(const GameRequest& r);
  GameAnswer Check(const GameRequest& r) const;
  GameAnswer Update(const GameRequest& r);
  GameAnswer Search(const GameRequest& r) const;
  GameAnswer Get(const GameRequest& r) const;
  GameAnswer DeleteMe(const GameRequest& r);

  // ---- what the tests can tell ----
  std::optional<Profile> ProfileOf(const std::string& kakaoid) const;
  // The stored file behind a served path ("/pictures/<file>"); none when nothing is stored there.
  std::optional<std::string> Served(const std::string& path) const;
  std::optional<std::string> PictureBytes(const std::string& url) const;
  bool Deleted(const std::string& kakaoid) const;
  // The profile of that id as JSON text ({"nickname", "gender", "birth", "message", "url", "pictures"}),
  // "{}" for an id nobody has; a stored file's {"size", "crc32"}, "{}" when none is stored under it.
  std::string ProfileJson(const std::string& kakaoid) const;
  std::string FileJson(const std::string& file) const;

 private:
  struct Upload {
    std::string filename, deleteUrl, bytes;
    bool thumbnail = false, overflow = false;
    std::string largeUrl;  // the large pass's stored address, while its thumbnail is awaited
  };
  Profile* Find(const std::string& kakaoid);
  const Profile* Find(const std::string& kakaoid) const;
  bool Owns(const Profile& p, const std::string& url) const;
  std::string FileOf(const std::string& url) const;
  std::string NewFileName(const std::string& player, const std::string& filename);
  void Forget(const std::string& url);

  mutable std::mutex mutex_;
  std::string origin_;
  std::vector<std::string> nicks_, chats_;
  std::map<std::string, Profile> players_;
  std::map<std::string, std::string> files_;  // file name -> bytes
  std::map<std::string, Upload> uploads_;     // by player
  std::optional<Profile> sample_;
  bool newPlayers_ = false;  // unknown identities are new players, not the sample player
  std::vector<std::string> deleted_;
  int64_t nextAguid_ = 5001;
  int32_t stored_ = 0;
};

// Answers the profile messages (581 to 591, 597, 1025 and the account deletion) on `server`, and
// serves the stored pictures from its address.
void InstallProfileRules(GameServer& server, const std::shared_ptr<ProfileRules>& rules);

}  // namespace tmb::loopback
