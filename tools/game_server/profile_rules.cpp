/*
 * Answers the profile requests from state held in memory: profiles by identity, picture files by
 * name and one upload in progress per player, all behind one mutex. A picture takes two rounds of
 * Begin, Piece and End: the large round stores its file and leaves the address in the upload, and
 * the thumbnail round puts that address into the profile. The private helpers take no lock and
 * expect the caller to hold it, while PlayerOf locks by itself and so runs before a handler locks.
 * Addresses and file names are turned into each other by the origin, so SetOrigin comes before any
 * upload.
 */
#include "tools/game_server/profile_rules.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "core/global_util.h"
#include "core/text.h"
#include "protocol/friends.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/profile.tmb.h"

namespace tmb::loopback {

namespace {

template <class M>
GameAnswer ProfileReply(const M& message) {
  return GameAnswer{{GameFrame::Of(message)}};
}

// A table that does not load adds nothing, so its list stays empty. Empty attributes are skipped
// because Update looks for each chat word inside the message, and an empty word would be found in
// every one.
void EachProfileRow(const std::filesystem::path& file, const char* attribute, std::vector<std::string>* out) {
  pugi::xml_document doc;
  if (!doc.load_file(file.c_str())) return;
  for (const pugi::xml_node& e : doc.document_element().children("Element"))
    if (const char* v = e.attribute(attribute).as_string(); v && *v) out->push_back(v);
}

bool GenderLetter(const std::string& g) {
  return g == "M" || g == "W" || g == "N";
}

// 0, or a real day YYYYMMDD with or without the hidden-age marker.
bool BirthValue(int32_t birth) {
  if (birth == 0) return true;
  // The marker is 100000000 added to the day: 119990515 becomes 19990515, which splits into 1999,
  // 5 and 15.
  if (birth >= 100000000 && birth <= 199999999) birth -= 100000000;
  const int32_t year = birth / 10000, month = (birth / 100) % 100, day = birth % 100;
  if (year < 1900 || month < 1 || month > 12 || day < 1) return false;
  // February has 29 here so that the leap-year test below decides its last day: 20000229 passes
  // since 2000 divides by 400, 19000229 does not since 1900 divides by 100 only.
  static constexpr int32_t kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (day > kDays[month - 1]) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month != 2 || day <= (leap ? 29 : 28);
}

// A file name the server makes of the client's: letters, digits, '-' and '_' only.
std::string SafeName(const std::string& name) {
  // Dropping dots and slashes leaves the suffix the server adds as the only dot in a stored name,
  // and Begin cuts the extension at that dot. Different names may come out equal, so NewFileName
  // adds a counter.
  std::string out;
  for (char c : name)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') out += c;
  return out.substr(0, 40);
}

}  // namespace

ProfileRules::ProfileRules(const std::filesystem::path& dataFolder) {
  EachProfileRow(dataFolder / "FilterNick.xml", "Nick", &nicks_);
  EachProfileRow(dataFolder / "FilterChat.xml", "Chat", &chats_);
}

// Fills only the addresses of players already added; one added later must carry its full address.
void ProfileRules::SetOrigin(const std::string& origin) {
  std::lock_guard lock(mutex_);
  origin_ = origin;
  // Only a mark at the very start counts: "{origin}/pictures/a.png" becomes the origin followed by
  // "/pictures/a.png", and an address without the mark stays as it is.
  auto fill = [&](std::string& url) {
    if (url.rfind(OriginMark, 0) == 0) url = origin + url.substr(std::string(OriginMark).size());
  };
  for (auto& [id, p] : players_) {
    fill(p.url);
    for (std::string& u : p.pictures) fill(u);
  }
  // The sample player is held twice, in the map and here, so both copies need their addresses
  // filled.
  if (sample_) {
    fill(sample_->url);
    for (std::string& u : sample_->pictures) fill(u);
  }
}

// Takes no lock, since End calls it with the mutex already held.
std::string ProfileRules::PictureUrl(const std::string& file) const {
  return origin_ + PicturePath + file;
}

void ProfileRules::AddPlayer(Profile p) {
  std::lock_guard lock(mutex_);
  const std::string id = p.kakaoid;
  players_[id] = std::move(p);
}

// The map's copy is the one the requests read and change; the other mainly tells which id is the
// sample player's. A profile already stored under that id is replaced.
void ProfileRules::SetSamplePlayer(Profile p) {
  std::lock_guard lock(mutex_);
  players_[p.kakaoid] = p;
  sample_ = std::move(p);
}

// Changes only what SignIn does with an unknown identity; the stored profiles stay as they are.
void ProfileRules::RetireSamplePlayer() {
  std::lock_guard lock(mutex_);
  newPlayers_ = true;
}

void ProfileRules::StorePicture(const std::string& file, std::string bytes) {
  std::lock_guard lock(mutex_);
  files_[file] = std::move(bytes);
}

// Locks the mutex itself, and a std::mutex cannot be taken twice by one thread, so a handler that
// called this after locking would hang. The result is empty when there is neither an identity nor
// a sample player.
std::string ProfileRules::PlayerOf(const GameRequest& r) const {
  if (!r.identity.empty()) return r.identity;
  std::lock_guard lock(mutex_);
  return sample_ ? sample_->kakaoid : std::string();
}

// Returns a copy, so later changes by Update or End do not show in it.
ProfileRules::Profile ProfileRules::SignIn(const std::string& identity) {
  std::lock_guard lock(mutex_);
  if (identity.empty()) return sample_ ? *sample_ : Profile{};
  if (const Profile* known = Find(identity)) return *known;
  Profile p;
  // DeleteMe takes the player out of the map but leaves the sample copy, so the lookup is what
  // keeps a deleted sample player from coming back under the next unknown identity.
  if (sample_ && !newPlayers_ && players_.contains(sample_->kakaoid)) {
    // The sample world's one player goes with the identity that signs in, as its house, friends and
    // bistro do; the identity it had before is no longer known, so two players never share it.
    p = players_.extract(sample_->kakaoid).mapped();
    p.kakaoid = identity;
    // The sample id moves along, so that PlayerOf still leads requests without an identity to this
    // same profile.
    sample_->kakaoid = identity;
  } else {
    p.kakaoid = identity;
    p.aguid = nextAguid_++;
  }
  players_[identity] = p;
  return p;
}

ProfileRules::Profile* ProfileRules::Find(const std::string& kakaoid) {
  auto it = players_.find(kakaoid);
  return it == players_.end() ? nullptr : &it->second;
}

const ProfileRules::Profile* ProfileRules::Find(const std::string& kakaoid) const {
  auto it = players_.find(kakaoid);
  return it == players_.end() ? nullptr : &it->second;
}

// An empty address is nobody's, though a player without a main picture has an empty one stored;
// without the first test the two would match.
bool ProfileRules::Owns(const Profile& p, const std::string& url) const {
  if (url.empty()) return false;
  return p.url == url || std::find(p.pictures.begin(), p.pictures.end(), url) != p.pictures.end();
}

// Gives the name after the origin and picture path, or an empty string for an address from
// elsewhere, which Forget takes as nothing to erase.
std::string ProfileRules::FileOf(const std::string& url) const {
  const std::string prefix = origin_ + PicturePath;
  return url.rfind(prefix, 0) == 0 ? url.substr(prefix.size()) : std::string();
}

// The counter rises with each stored large picture, so two uploads of the same name never share a
// file. For player "p1" sending "cat.1" as the first upload the name is "p1_1_cat1".
std::string ProfileRules::NewFileName(const std::string& player, const std::string& filename) {
  return SafeName(player) + "_" + std::to_string(++stored_) + "_" + SafeName(filename);
}

// Erases files only; the caller takes the address out of the profile. For "p1_1_cat_large.png" the
// thumbnail "p1_1_cat.png" goes as well.
void ProfileRules::Forget(const std::string& url) {
  const std::string file = FileOf(url);
  if (file.empty()) return;
  files_.erase(file);
  // Its thumbnail went in beside it under the name without "_large".
  const size_t at = file.rfind("_large.png");
  if (at != std::string::npos) files_.erase(file.substr(0, at) + ".png");
}

// Opens a pass for the player. Every refusal comes before the upload's fields are changed, so a
// refused begin leaves a large picture that awaits its thumbnail as it was.
GameAnswer ProfileRules::Begin(const GameRequest& r) {
  using R = M_RpyUploadProfileBegin::Types::Result;
  const auto req = r.As<M_ReqUploadProfileBegin>();
  const std::string player = PlayerOf(r);
  std::lock_guard lock(mutex_);
  auto reply = [&](R result) {
    return ProfileReply(*M_RpyUploadProfileBegin::CreateBuilder()
                             .SetResult(result)
                             .SetFilename(req->Filename())
                             .SetDeleteUrl(req->DeleteUrl())
                             .SetThumbnail(req->Thumbnail())
                             .Build());
  };
  const Profile* p = Find(player);
  if (!p) return reply(R::RESULT_FAIL_INVALID_AGUID);
  const bool thumbnail = req->Thumbnail() == 1;
  // Counts the main picture too. With one main and five others held is 6, and a new picture is
  // refused; a replacement adds none and a thumbnail belongs to a picture already counted, so both
  // skip the cap.
  const size_t held = (p->url.empty() ? 0 : 1) + p->pictures.size();
  if (!req->DeleteUrl().empty() && !Owns(*p, req->DeleteUrl())) return reply(R::RESULT_FAIL_INVALID_URL);
  if (!thumbnail && req->DeleteUrl().empty() && held >= MaxPictures) return reply(R::RESULT_FAIL_FULL_SLOT);
  Upload& u = uploads_[player];
  if (thumbnail) {
    // The thumbnail follows its large picture, under the name that one's address gave.
    std::string expected = FileOf(u.largeUrl);
    // From "p1_1_cat_large.png" this leaves "p1_1_cat_large", and the loop then makes "p1_1_cat".
    // The loop removes every "_large", so one within the client's own name goes too.
    if (const size_t dot = expected.rfind('.'); dot != std::string::npos) expected.resize(dot);
    for (size_t at = expected.find("_large"); at != std::string::npos; at = expected.find("_large"))
      expected.erase(at, 6);
    if (u.largeUrl.empty() || req->Filename() != expected) return reply(R::RESULT_FAIL);
    // It takes the place its large picture was let in for: another would pass the cap unchecked.
    if (req->DeleteUrl() != u.deleteUrl) return reply(R::RESULT_FAIL_INVALID_URL);
  } else {
    // A new large pass starts from nothing, so an address left by an earlier one cannot be
    // finished by this one's thumbnail.
    u = Upload{};
  }
  u.filename = req->Filename();
  u.deleteUrl = req->DeleteUrl();
  u.thumbnail = thumbnail;
  // The thumbnail pass reuses the large pass's entry and keeps its largeUrl, so the bytes and the
  // overflow mark must be reset here.
  u.bytes.clear();
  u.overflow = false;
  return reply(R::RESULT_SUCCESS);
}

// Pieces carry no position and are joined in the order they arrive. They are matched by file name
// alone, so a piece without a begin, or under another name, is refused.
GameAnswer ProfileRules::Piece(const GameRequest& r) {
  using R = M_RpyUploadProfile::Types::Result;
  const auto req = r.As<M_ReqUploadProfile>();
  const std::string player = PlayerOf(r);
  std::lock_guard lock(mutex_);
  auto it = uploads_.find(player);
  R result = R::RESULT_SUCCESS;
  if (it == uploads_.end() || it->second.filename != req->Filename()) {
    result = R::RESULT_FAIL_NO_DATA;
  } else if (it->second.bytes.size() + req->Data().size() > MaxPictureBytes) {
    // The mark outlasts this piece: a smaller one after it might still fit and be added, but End
    // then refuses the whole file, which would have a gap. A file of exactly MaxPictureBytes is
    // accepted.
    it->second.overflow = true;
    result = R::RESULT_FAIL;
  } else {
    it->second.bytes += req->Data();
  }
  return ProfileReply(
      *M_RpyUploadProfile::CreateBuilder().SetResult(result).SetFilename(req->Filename()).Build());
}

GameAnswer ProfileRules::End(const GameRequest& r) {
  using R = M_RpyUploadProfileEnd::Types::Result;
  const auto req = r.As<M_ReqUploadProfileEnd>();
  const std::string player = PlayerOf(r);
  std::lock_guard lock(mutex_);
  auto b = M_RpyUploadProfileEnd::CreateBuilder();
  b.SetFilename(req->Filename()).SetDeleteUrl(req->DeleteUrl()).SetThumbnail(req->Thumbnail());
  // A failed end drops the whole upload, the awaited large address included, so the client must
  // begin again with the large picture. References into the entry are dead after this call.
  auto fail = [&](R result) {
    uploads_.erase(player);
    return ProfileReply(*b.SetResult(result).Build());
  };
  Profile* p = Find(player);
  auto it = uploads_.find(player);
  if (!p) return fail(R::RESULT_FAIL_INVALID_AGUID);
  if (it == uploads_.end() || it->second.filename != req->Filename() ||
      it->second.thumbnail != (req->Thumbnail() == 1))
    return fail(R::RESULT_FAIL_UPLOAD);
  // Begin checked the address to replace against the player's own, so End accepts only that same
  // address; ownership is then tested again because a Delete may have come between.
  Upload& u = it->second;
  if (u.overflow || u.bytes.empty()) return fail(R::RESULT_FAIL_UPLOAD);
  if (u.deleteUrl != req->DeleteUrl()) return fail(R::RESULT_FAIL_INVALID_URL);
  if (!u.deleteUrl.empty() && !Owns(*p, u.deleteUrl)) {
    // The picture to replace went (deleted) since the begin: the new one would take no place and be
    // lost under an answer of success.
    if (u.thumbnail) Forget(u.largeUrl);
    return fail(R::RESULT_FAIL_INVALID_URL);
  }
  // The large pass only stores the file and remembers its address; the profile does not change
  // until the thumbnail is in, so a picture never shows there without one.
  if (!u.thumbnail) {
    const std::string file = NewFileName(player, req->Filename()) + "_large.png";
    files_[file] = std::move(u.bytes);
    // A moved-from string may hold anything, so it is cleared; a second end without new pieces
    // then fails as empty.
    u.bytes.clear();
    u.largeUrl = PictureUrl(file);
    return ProfileReply(*b.SetResult(R::RESULT_SUCCESS).SetUploadUrl(u.largeUrl).Build());
  }
  const std::string large = FileOf(u.largeUrl);
  // Cuts at the last "_large.png" just as Forget does, so that a later deletion finds this
  // thumbnail: "p1_1_cat_large.png" gives "p1_1_cat.png".
  files_[large.substr(0, large.rfind("_large.png")) + ".png"] = std::move(u.bytes);
  // Both addresses are copied out because erasing the entry destroys the upload they are read
  // from.
  const std::string added = u.largeUrl;
  const std::string replaced = u.deleteUrl;
  uploads_.erase(it);
  // A new picture becomes the main one when there is none, else it goes last. A replacement keeps
  // the old one's place, main or in the list, and only then are the old files erased.
  if (replaced.empty()) {
    if (p->url.empty())
      p->url = added;
    else
      p->pictures.push_back(added);
  } else {
    if (p->url == replaced)
      p->url = added;
    else
      std::replace(p->pictures.begin(), p->pictures.end(), replaced, added);
    Forget(replaced);
  }
  b.SetResult(R::RESULT_SUCCESS).SetUploadUrl(added).SetUrl(p->url);
  for (const std::string& u2 : p->pictures) b.AddProfileUrl(u2);
  return ProfileReply(*b.Build());
}

GameAnswer ProfileRules::Delete(const GameRequest& r) {
  using R = M_RpyDeleteProfile::Types::Result;
  const auto req = r.As<M_ReqDeleteProfile>();
  const std::string player = PlayerOf(r);
  std::lock_guard lock(mutex_);
  auto b = M_RpyDeleteProfile::CreateBuilder();
  b.SetDeleteUrl(req->DeleteUrl());
  Profile* p = Find(player);
  if (!p) return ProfileReply(*b.SetResult(R::RESULT_FAIL_INVALID_AGUID).Build());
  if (!Owns(*p, req->DeleteUrl())) return ProfileReply(*b.SetResult(R::RESULT_FAIL_CANT_DELETE).Build());
  // With main A and others B and C, deleting A leaves main B and the list C. If no others are
  // left, the main address stays empty.
  if (p->url == req->DeleteUrl()) {
    // The next picture becomes the main one.
    p->url.clear();
    if (!p->pictures.empty()) {
      p->url = p->pictures.front();
      p->pictures.erase(p->pictures.begin());
    }
  } else {
    p->pictures.erase(std::remove(p->pictures.begin(), p->pictures.end(), req->DeleteUrl()),
                      p->pictures.end());
  }
  Forget(req->DeleteUrl());
  b.SetResult(R::RESULT_SUCCESS).SetUrl(p->url);
  for (const std::string& u : p->pictures) b.AddProfileUrl(u);
  return ProfileReply(*b.Build());
}

GameAnswer ProfileRules::Check(const GameRequest& r) const {
  using R = M_RpyCheckNickname::Types::Result;
  const auto req = r.As<M_ReqCheckNickname>();
  const std::string player = PlayerOf(r);
  std::lock_guard lock(mutex_);
  auto b = M_RpyCheckNickname::CreateBuilder();
  b.SetNickname(req->Nickname());
  if (TMBGlobalUtil::IsValidNick(req->Nickname(), nicks_) != ValidNickResult::valid)
    return ProfileReply(*b.SetResult(R::RESULT_FAIL_INVALID_NICKNAME).Build());
  // A taken nickname is still answered with success; the holder's id in the reply is what tells it
  // is taken. The asking player's own nickname is not reported.
  for (const auto& [id, p] : players_)
    if (id != player && p.nickname == req->Nickname()) b.SetKakaoid(id);
  return ProfileReply(*b.SetResult(R::RESULT_SUCCESS).Build());
}

// All checks come before the first write, so a refused update leaves the profile as it was.
GameAnswer ProfileRules::Update(const GameRequest& r) {
  using R = M_RpyUpdateProfile::Types::Result;
  const auto req = r.As<M_ReqUpdateProfile>();
  const std::string player = PlayerOf(r);
  std::lock_guard lock(mutex_);
  auto fail = [](R result) {
    return ProfileReply(*M_RpyUpdateProfile::CreateBuilder().SetResult(result).Build());
  };
  Profile* p = Find(player);
  if (!p) return fail(R::RESULT_FAIL_INVALID_AGUID);
  if (!GenderLetter(req->Gender()) || !BirthValue(req->Birth())) return fail(R::RESULT_FAIL_INVALID_ARGUMENT);
  // The length is counted in UTF-16 units, so a character outside the basic plane, as most emoji
  // are, counts as two and ten of them fill the greeting. A forbidden word is found anywhere in
  // the text, even inside a longer word.
  if (TMBToUtf16(req->Message()).size() > 20 ||
      std::any_of(chats_.begin(), chats_.end(),
                  [&](const std::string& w) { return req->Message().find(w) != std::string::npos; }))
    return fail(R::RESULT_FAIL_INVALID_ARGUMENT);
  // The nickname rules and the search for another holder apply only to the first choice;
  // afterwards the request must repeat the stored nickname exactly.
  if (p->nickname.empty()) {
    if (TMBGlobalUtil::IsValidNick(req->Nickname(), nicks_) != ValidNickResult::valid)
      return fail(R::RESULT_FAIL_INVALID_NICKNAME);
    for (const auto& [id, other] : players_)
      if (id != player && other.nickname == req->Nickname()) return fail(R::RESULT_FAIL_ALREADY_NICKNAME);
  } else if (req->Nickname() != p->nickname) {
    // A nickname is chosen once.
    return fail(R::RESULT_FAIL_INVALID_NICKNAME);
  }
  if (!req->Url().empty() && !Owns(*p, req->Url())) return fail(R::RESULT_FAIL_INVALID_URL);
  // The address is the player's own and not the main one, so it must be in the list and the find
  // cannot miss. With main A and others B and C, choosing C gives main C and others B and A. An
  // empty address in the request leaves the pictures alone.
  if (!req->Url().empty() && req->Url() != p->url) {
    // The chosen picture and the main one change places.
    auto at = std::find(p->pictures.begin(), p->pictures.end(), req->Url());
    if (p->url.empty())
      p->pictures.erase(at);
    else
      *at = p->url;
    p->url = req->Url();
  }
  p->nickname = req->Nickname();
  p->gender = req->Gender();
  p->birth = req->Birth();
  p->message = req->Message();
  auto b = M_RpyUpdateProfile::CreateBuilder();
  b.SetResult(R::RESULT_SUCCESS)
      .SetGender(p->gender)
      .SetBirth(p->birth)
      .SetMessage(p->message)
      .SetUrl(p->url)
      .SetNickname(p->nickname);
  for (const std::string& u : p->pictures) b.AddProfileUrl(u);
  return ProfileReply(*b.Build());
}

GameAnswer ProfileRules::Search(const GameRequest& r) const {
  using R = M_RpySearchNickname::Types::Result;
  const auto req = r.As<M_ReqSearchNickname>();
  std::lock_guard lock(mutex_);
  for (const auto& [id, p] : players_) {
    // Players who have not chosen a nickname are skipped, or an empty search would find one of
    // them.
    if (p.nickname.empty() || p.nickname != req->Nickname()) continue;
    auto b = M_RpySearchNickname::CreateBuilder();
    b.SetResult(R::RESULT_SUCCESS)
        .SetNickname(p.nickname)
        .SetKakaoid(p.kakaoid)
        .SetAguid(p.aguid)
        .SetLev(p.lev)
        .SetUrl(p.url)
        .SetGender(p.gender)
        .SetBirth(p.birth)
        .SetMessage(p.message);
    for (const std::string& u : p.pictures) b.AddProfileUrl(u);
    return ProfileReply(*b.Build());
  }
  return ProfileReply(
      *M_RpySearchNickname::CreateBuilder().SetResult(R::RESULT_FAIL_CANT_FIND_KAKAOID).Build());
}

GameAnswer ProfileRules::Get(const GameRequest& r) const {
  using R = M_RpyGetProfile::Types::Result;
  const auto req = r.As<M_ReqGetProfile>();
  std::lock_guard lock(mutex_);
  // The id asked for is looked up, not the asking player. One without a nickname is answered as if
  // unknown.
  const Profile* p = Find(req->Kakaoid());
  if (!p || p->nickname.empty())
    return ProfileReply(
        *M_RpyGetProfile::CreateBuilder().SetResult(R::RESULT_FAIL_CANT_FIND_KAKAOID).Build());
  auto b = M_RpyGetProfile::CreateBuilder();
  b.SetResult(R::RESULT_SUCCESS)
      .SetKakaoid(p->kakaoid)
      .SetAguid(p->aguid)
      .SetLev(p->lev)
      .SetNickname(p->nickname)
      .SetUrl(p->url)
      .SetGender(p->gender)
      .SetBirth(p->birth)
      .SetMessage(p->message);
  for (const std::string& u : p->pictures) b.AddProfileUrl(u);
  return ProfileReply(*b.Build());
}

GameAnswer ProfileRules::DeleteMe(const GameRequest& r) {
  using R = M_RpyDeleteMe::Types::Result;
  const auto req = r.As<M_ReqDeleteMe>();
  const std::string player = PlayerOf(r);
  std::lock_guard lock(mutex_);
  // Only the signed-in player's own account.
  if (req->Kakaoid().empty() || req->Kakaoid() != player || !Find(player))
    return ProfileReply(*M_RpyDeleteMe::CreateBuilder().SetResult(R::RESULT_FAIL_INVALID_KAKAOID).Build());
  // Leaving the map frees the nickname too, since Check and Update search only there. The profile
  // is kept until its picture files are erased, as their names come from its addresses.
  const Profile gone = players_.extract(player).mapped();
  Forget(gone.url);
  for (const std::string& u : gone.pictures) Forget(u);
  deleted_.push_back(player);
  return ProfileReply(*M_RpyDeleteMe::CreateBuilder().SetResult(R::RESULT_SUCCESS).Build());
}

std::optional<ProfileRules::Profile> ProfileRules::ProfileOf(const std::string& kakaoid) const {
  std::lock_guard lock(mutex_);
  const Profile* p = Find(kakaoid);
  return p ? std::optional<Profile>(*p) : std::nullopt;
}

// The prefix must stand at the start of the path. The bytes are returned as a copy, so the file
// may be erased once the lock is released.
std::optional<std::string> ProfileRules::Served(const std::string& path) const {
  if (path.rfind(PicturePath, 0) != 0) return std::nullopt;
  std::lock_guard lock(mutex_);
  auto it = files_.find(path.substr(std::string(PicturePath).size()));
  return it == files_.end() ? std::nullopt : std::optional<std::string>(it->second);
}

std::optional<std::string> ProfileRules::PictureBytes(const std::string& url) const {
  std::lock_guard lock(mutex_);
  auto it = files_.find(FileOf(url));
  return it == files_.end() ? std::nullopt : std::optional<std::string>(it->second);
}

bool ProfileRules::Deleted(const std::string& kakaoid) const {
  std::lock_guard lock(mutex_);
  return std::find(deleted_.begin(), deleted_.end(), kakaoid) != deleted_.end();
}

std::string ProfileRules::ProfileJson(const std::string& kakaoid) const {
  std::lock_guard lock(mutex_);
  const Profile* p = Find(kakaoid);
  if (!p) return "{}";
  return nlohmann::json{{"nickname", p->nickname}, {"gender", p->gender}, {"birth", p->birth},
                        {"message", p->message},   {"url", p->url},       {"pictures", p->pictures}}
      .dump();
}

std::string ProfileRules::FileJson(const std::string& file) const {
  std::lock_guard lock(mutex_);
  auto it = files_.find(file);
  if (it == files_.end()) return "{}";
  // zlib's checksum takes unsigned bytes. Together with the size it lets a test compare a stored
  // file with what was sent without fetching it.
  const auto* bytes = reinterpret_cast<const Bytef*>(it->second.data());
  return nlohmann::json{{"size", it->second.size()},
                        {"crc32", crc32(0, bytes, static_cast<uInt>(it->second.size()))}}
      .dump();
}

// Call this once the server's HTTPS port is known, as the origin is made from it here. Each
// handler holds its own shared pointer, so the rules live as long as the handlers do.
void InstallProfileRules(GameServer& server, const std::shared_ptr<ProfileRules>& rules) {
  rules->SetOrigin("https://127.0.0.1:" + std::to_string(server.HttpsPort()));
  server.On(msgid::M_ReqUploadProfileBegin, [rules](const GameRequest& r) { return rules->Begin(r); });
  server.On(msgid::M_ReqUploadProfile, [rules](const GameRequest& r) { return rules->Piece(r); });
  server.On(msgid::M_ReqUploadProfileEnd, [rules](const GameRequest& r) { return rules->End(r); });
  server.On(msgid::M_ReqDeleteProfile, [rules](const GameRequest& r) { return rules->Delete(r); });
  server.On(msgid::M_ReqCheckNickname, [rules](const GameRequest& r) { return rules->Check(r); });
  server.On(msgid::M_ReqUpdateProfile, [rules](const GameRequest& r) { return rules->Update(r); });
  server.On(msgid::M_ReqSearchNickname, [rules](const GameRequest& r) { return rules->Search(r); });
  server.On(msgid::M_ReqGetProfile, [rules](const GameRequest& r) { return rules->Get(r); });
  server.On(msgid::M_ReqDeleteMe, [rules](const GameRequest& r) { return rules->DeleteMe(r); });
  server.ServeFiles([rules](const std::string& path) { return rules->Served(path); });
}

}  // namespace tmb::loopback
