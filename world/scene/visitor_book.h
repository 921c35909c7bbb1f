#pragma once

// The visitor book of the house on screen: opened from the book on the tree top or the global menu's
// guest button, paged in from the server, kept current from replies and pushes, and the window's
// pins, deletions and writing turned into requests.

#include <functional>
#include <string>

#include "core/forward.h"
#include "core/subscriptions.h"
#include "engine/component.h"

namespace tmb {

class TMBGlobalEventRouter;
class TMBGlobalVisitorBookContainer;
class TMBNetwork;
struct TMBVisitorBookComment;

class TMBControllerVisitorBook : public engine::ComponentOf<TMBControllerVisitorBook> {
 public:
  // The window lives above the world and opens on evt_VisitorBookWindowRequested.
  TMBControllerVisitorBook();
  void Awake() override;
  void OnDestroy() override;

  void OnClickVisitorBook();
  void Evt_GlobalMenuButtonClick_Handler(TMBUIGlobalMenuButton_Types button);
  // Whether the player may delete the comment: its writer, or the owner of the book it is in.
  static bool MayDelete(const TMBVisitorBookComment& comment);

 private:
  void RequestPage(int64_t vguid);
  void OnUpdateRequested();
  // The restore's lists leave the own book as it was: it is fetched anew when next opened at home.
  void OnRestoreWhileVisiting();
  void OnMyPage(const M_RpyGetVisitorBooklist* msg);
  void OnRegAnnounce(TMBVisitorBookComment* c);
  void OnUnRegAnnounce(TMBVisitorBookComment* c);
  void OnDeleteComment(TMBVisitorBookComment* c);
  void OnDeleteAll();
  void OnWriteComment(TMBVisitorBookComment* c);
  void Updated();

  TMBNetwork* network = nullptr;
  TMBGlobalEventRouter* router = nullptr;
  TMBGlobalVisitorBookContainer* container = nullptr;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
