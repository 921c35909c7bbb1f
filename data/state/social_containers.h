#pragma once

// The player's social day: helps received and given with their daily limits, and the visitor books
// of the own tree and of the friend's tree being visited.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/subscriptions.h"
#include "data/state/records.h"
#include "engine/component.h"

namespace tmb {

class TMBGlobalEventRouter;

struct TMBHelpFrom {
  explicit TMBHelpFrom(const TMBHelpRecord& r)
      : FromKakaoid(r.from_kakaoid),
        FromNickname(r.from_nickname),
        FromUrl(r.from_url),
        Hguid(r.hguid),
        Itemid(r.itemid) {}
  std::string FromKakaoid, FromNickname, FromUrl;
  int64_t Hguid = 0;
  int32_t Itemid = 0;
};

struct TMBMyHelp {
  explicit TMBMyHelp(const TMBMyHelpRecord& r) : kakaoid(r.kakaoid), itemIdList(r.itemid) {}
  TMBMyHelp(std::string id, int32_t itemId) : kakaoid(std::move(id)), itemIdList{itemId} {}
  void AddItemId(int32_t itemId) { itemIdList.push_back(itemId); }
  std::string kakaoid;
  std::vector<int32_t> itemIdList;
};

class TMBGlobalSocialActivityContainer : public engine::ComponentOf<TMBGlobalSocialActivityContainer> {
 public:
  const std::vector<std::shared_ptr<TMBHelpFrom>>& HelpFromList() const { return helpFromList; }
  const std::vector<std::shared_ptr<TMBMyHelp>>& MyHelpList() const { return myHelpList; }
  // A help already held (by its id) is not added again: a repeated notice would leave a second
  // portrait whose reward the server refuses. Nor is one without its id, which no request could
  // collect. False when skipped.
  bool AddHelpFrom(const TMBHelpRecord& r) {
    if (r.hguid == 0 || FindHelpFromGuid(r.hguid)) return false;
    helpFromList.push_back(std::make_shared<TMBHelpFrom>(r));
    return true;
  }
  // One entry an owner: a list naming the owner again adds its items to the first, each item once, so
  // that every count of the helps given in that house sees them all.
  void AddMyHelp(const TMBMyHelpRecord& r) {
    std::shared_ptr<TMBMyHelp> held = FindMyHelp(r.kakaoid);
    if (!held) held = myHelpList.emplace_back(std::make_shared<TMBMyHelp>(TMBMyHelpRecord{r.kakaoid, {}}));
    for (int32_t id : r.itemid)
      if (std::find(held->itemIdList.begin(), held->itemIdList.end(), id) == held->itemIdList.end())
        held->AddItemId(id);
  }
  void AddMyHelp(const std::string& kakaoid, int32_t itemId) {
    myHelpList.push_back(std::make_shared<TMBMyHelp>(kakaoid, itemId));
  }
  std::shared_ptr<TMBHelpFrom> FindHelpFromGuid(int64_t hGuid) const;
  std::shared_ptr<TMBHelpFrom> FindHelpFromItemId(int32_t itemId) const;
  std::shared_ptr<TMBMyHelp> FindMyHelp(const std::string& kakaoid) const;
  void RemoveHelpFrom(const TMBHelpFrom* help);
  int32_t RemainHelpCountTo(const std::string& kakaoid);
  int32_t MaxHelpCount();
  int32_t MaxVisitCount() const;
  void Clear();

  double ExpireTime = 0;

 private:
  std::vector<std::shared_ptr<TMBHelpFrom>> helpFromList;
  std::vector<std::shared_ptr<TMBMyHelp>> myHelpList;
  int32_t _MaxHelpCount = -1;
};

enum class CommentState : int32_t { New = 0, Deleted = 1, Read = 2 };

struct TMBVisitorBookComment {
  TMBVisitorBookComment() = default;
  explicit TMBVisitorBookComment(const TMBVisitorBookRecord& r);
  int64_t guid = 0;
  CommentState state = CommentState::New;
  std::string profileUrl, kakaoid, nickName, message;
  double regTime = 0;
  float height = 0;
};

class TMBGlobalVisitorBookContainer : public engine::ComponentOf<TMBGlobalVisitorBookContainer> {
 public:
  void Awake() override;
  void OnDestroy() override;

  const std::vector<TMBVisitorBookComment>& Comments() const { return *current; }
  const std::vector<TMBVisitorBookComment>& GetCommonComments() const { return *current; }
  void Add(const TMBVisitorBookRecord& record) { Add(TMBVisitorBookComment(record)); }
  void Add(const TMBVisitorBookComment& comment);
  bool AddToMe(const TMBVisitorBookRecord& record);
  // One page of the player's own book from the list reply: a page of 9 comments or fewer is the last,
  // deleted comments are left out, and the page that starts the book carries its announcement.
  // Returns how many comments were new.
  int32_t AddMyPage(const std::vector<TMBVisitorBookRecord>& page, bool startsBook,
                    const std::string& announcement, double announcementTime);
  void Sort();
  const TMBVisitorBookComment* Get(int64_t guid) const;
  void Remove(int64_t guid);
  void RemoveMine(int64_t guid);
  // A comment of the own book the server holds as read now; false when not held or read already.
  bool MarkMineRead(int64_t guid);
  int64_t GetHighestGuid() const;
  int64_t GetLowestGuid() const;
  void RegisterAnnounce(const std::string& message, double regTime);
  void UnRegisterAnnounce() { RegisterAnnounce("", 0); }
  const TMBVisitorBookComment& GetAnnounce() const { return *currentAnnounce; }
  int32_t UnReadNewCommentCount() const { return unReadnewCommnetCount; }
  void SetUnReadNewCommentCount(int32_t count);
  void Clear();
  // Empties the own book or the visited friend's, whether or not it is the one on screen.
  void ClearBook(bool mine);
  // Whether the book on screen is the own one.
  bool ShowsMine() const { return current == &myComments; }

  std::vector<TMBVisitorBookComment> myComments, friendComments;
  TMBVisitorBookComment myAnnounce, friendAnnounce;
  bool RefreshMineOnOpen = false;
  bool myCommentNoMoreData = false, friendCommentNoMoreData = false;

 private:
  void OnSceneLoadingEnded();
  static void SortList(std::vector<TMBVisitorBookComment>& list);

  std::vector<TMBVisitorBookComment>* current = &myComments;
  TMBVisitorBookComment* currentAnnounce = &myAnnounce;
  int32_t unReadnewCommnetCount = 0;
  TMBGlobalEventRouter* router = nullptr;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
