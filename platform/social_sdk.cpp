#include "platform/social_sdk.h"

#include <nlohmann/json.hpp>

#include "engine/resources.h"
#include "engine/time.h"

namespace platform {

void SocialSdk::Init() {
  if (loaded_) return;
  loaded_ = true;
  if (auto text = engine::Resources::Load<engine::TextAsset>(FriendsResource)) ReadFriends(text->text());
}

void SocialSdk::SetFriends(std::vector<Friend> app, std::vector<Friend> others) {
  loaded_ = true;
  app_ = std::move(app);
  others_ = std::move(others);
}

bool SocialSdk::ReadFriends(std::string_view json) {
  const nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
  if (!doc.is_object()) {
    engine::Log::Warning("The social friends do not parse");
    return false;
  }
  auto read = [](const nlohmann::json& list, std::vector<Friend>* out) {
    if (!list.is_array()) return false;
    for (const auto& e : list) {
      if (!e.is_object() || !e.contains("id") || !e["id"].is_string()) return false;
      Friend f;
      f.userId = e["id"].get<std::string>();
      if (auto n = e.find("nickname"); n != e.end() && n->is_string()) f.nickname = n->get<std::string>();
      if (auto u = e.find("url"); u != e.end() && u->is_string()) f.profileImageUrl = u->get<std::string>();
      if (auto b = e.find("blocked"); b != e.end() && b->is_boolean()) f.messageBlocked = b->get<bool>();
      if (auto s = e.find("supported"); s != e.end() && s->is_boolean()) f.supportedDevice = s->get<bool>();
      out->push_back(std::move(f));
    }
    return true;
  };
  std::vector<Friend> app, others;
  const nlohmann::json none = nlohmann::json::array();
  if (!read(doc.value("app", none), &app) || !read(doc.value("others", none), &others)) {
    engine::Log::Warning("The social friends do not parse");
    return false;
  }
  SetFriends(std::move(app), std::move(others));
  return true;
}

const SocialSdk::Friend* SocialSdk::Find(const std::string& userId) const {
  for (const auto* list : {&app_, &others_})
    for (const Friend& f : *list)
      if (f.userId == userId) return &f;
  return nullptr;
}

void SocialSdk::SendLinkMessage(const std::string& templateId, const std::string& receiverId,
                                const std::string& imagePath, const std::string& executeParameters,
                                const std::map<std::string, std::string>& metaInfo, Complete onComplete,
                                Error onError) {
  sent_.push_back({templateId, receiverId, imagePath, executeParameters, metaInfo, ""});
  waiting_.push_back(
      {sent_.size() - 1, engine::Time::Current().frame_count(), std::move(onComplete), std::move(onError)});
}

void SocialSdk::Update() {
  const int frame = engine::Time::Current().frame_count();
  std::vector<Waiting> due;
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    if (it->sentFrame < frame) {
      due.push_back(std::move(*it));
      it = waiting_.erase(it);
    } else {
      ++it;
    }
  }
  // The callbacks may send again: what they send waits for a later frame.
  for (Waiting& w : due) {
    Message& m = sent_[w.message];
    const Friend* f = Find(m.receiverId);
    m.status = !f                    ? ErrorUnknown
               : f->messageBlocked   ? ErrorBlocked
               : !f->supportedDevice ? ErrorUnsupported
                                     : "";
    if (m.status.empty()) {
      if (w.onComplete) w.onComplete();
    } else if (w.onError) {
      const std::string status = m.status;
      w.onError(status, "the message did not go to " + m.receiverId);
    }
  }
}

}  // namespace platform
