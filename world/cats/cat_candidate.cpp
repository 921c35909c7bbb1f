/*
 * Runs a visiting cat from creation to departure. CreateCandidate takes a copy from the pool and
 * Set gives it a record, lists it, subscribes it to the router and loads its look through
 * callbacks that end in Arrive. From there it either wanders at once or waits for the popup queue
 * to start its first entrance, whose end leads to wandering and to a notice or a recruitment
 * offer. Wandering renews itself through a router event that every candidate hears, so handlers
 * first check whether the event is about them. Candidates share one static list and the stored
 * string sets of what the player has seen. _destroy undoes the listing, subscriptions, routine and
 * icons.
 */
#include "world/cats/cat_candidate.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "core/asset_sources.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/ok_procedure.h"
#include "core/scene_components.h"
#include "core/state_machine.h"
#include "core/text.h"
#include "core/ui_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/tables/cat_tables.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "engine/camera.h"
#include "engine/log.h"
#include "engine/media/animation.h"
#include "engine/random.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/settings.h"
#include "engine/transform.h"
#include "world/base/cat_anim_loader.h"
#include "world/base/cat_view.h"
#include "world/base/touch.h"
#include "world/base/utility_objects.h"
#include "world/base/world_services.h"
#include "world/house/cats.h"
#include "world/house/factory.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"

namespace tmb {

namespace {

// The popup queue stands above the house and hears its events on the router.
void AddPopupEvent(TMBPopupEvent_Type type, std::vector<std::any> data) {
  if (TMBGlobalEventRouter* r = ExistingRouter()) r->evt_PopupEventRequested.Fire(type, data, 0.0f);
}

}  // namespace

namespace {

// Holds plain pointers and owns nothing. Set adds an entry and _destroy takes it out, also on the
// way through OnDestroy, so the list does not keep a destroyed candidate.
std::vector<TMBCatCandidate*>& CandidateList() {
  static std::vector<TMBCatCandidate*> list;
  return list;
}

// Null when the id has no row or its row is of another type; callers test the result and fall
// back.
const TMBCatMetaData* CandidateKind(int32_t catId) {
  return dynamic_cast<const TMBCatMetaData*>(TMBMetaDataBinder::instance().itemMetaData().GetData(catId));
}

// Stored at once: what the player has seen must survive the game being killed.
bool CandidateRemember(const std::string& key, const std::string& value) {
  const bool added = TMBGlobalUtil::SharedStringSet::Add(key, value);
  // Saves when the set really changed, so remembering the same value again costs no write. The
  // result also tells Evt_CatDetailInfoOpened whether there is anything to refresh.
  if (added) engine::Settings::Game().Save();
  return added;
}

bool CandidateRemembers(const std::string& key, const std::string& value) {
  return TMBGlobalUtil::SharedStringSet::Contains(key, value);
}

// The first entry of a popup event's data as the candidate behaviour it names.
TMBCatAI* CandidateOfData(const std::vector<std::any>& data) {
  if (data.empty()) return nullptr;
  // The pointer form of any_cast gives null on another type instead of throwing, but it matches
  // the stored type exactly. That is why the senders cast to engine::Component* first: an entry
  // stored as TMBCatAI* would not be recognised here.
  if (auto* c = std::any_cast<engine::Component*>(&data.front())) return dynamic_cast<TMBCatAI*>(*c);
  return nullptr;
}

// Clears the ref along with the object, since an empty ref is how the rest of the class knows that
// an icon or balloon is not shown.
void CandidateDestroyObject(engine::ObjectRef<engine::SceneObject>& ref) {
  if (engine::SceneObject* o = ref.get()) o->Destroy();
  ref = nullptr;
}

TMBGlobalEventRouter* CandidateRouter() {
  return TMBGlobalBinder::IsShuttingDown() ? nullptr : GlobalRouter();
}

}  // namespace

TMBCatCandidate::TMBCatCandidate() {
  // The name must stay equal to the touchMeHandler that MakeIcon sets, or a touch on an icon finds
  // no handler here.
  AnswerMessage("OnClick", &TMBCatCandidate::OnClick);
}

// Passes on the base alone. Refs, record, flags and subscriptions start at their defaults, so a
// copy does not share icons with its source and registers for events itself.
TMBCatCandidate::TMBCatCandidate(const TMBCatCandidate& o) : engine::ComponentOf<TMBCatCandidate>(o) {}

void TMBCatCandidate::Awake() {
  if (!catAI) catAI = object().GetComponent<TMBCatAI>();
  _catView = object().GetComponentInChildren<TMBCatView>(true);
  if (TMBCatAI* ai = catAI.get()) ai->catView = _catView.get();
}

const std::vector<TMBCatCandidate*>& TMBCatCandidate::Candidates() {
  return CandidateList();
}

bool TMBCatCandidate::Contains(int32_t catId) {
  const auto& list = CandidateList();
  return std::any_of(list.begin(), list.end(), [catId](const TMBCatCandidate* c) {
    // A listed candidate may have no record, because Set accepts a null one.
    return c->_property && c->_property->catId == catId;
  });
}

// Tells that some candidate's entrance is on, not whose; Evt_GameObjectTouched looks at its own
// balloon to find that out.
bool TMBCatCandidate::NowPlaying() {
  return TMBCatCandidate::newCatEntranceShown();
}

int32_t TMBCatCandidate::QuestId() const {
  if (!_property) return -1;
  const TMBCatMetaData* kind = CandidateKind(_property->catId);
  // A getQuestId of 0 counts as no quest. A kind with id 1203 and no quest gives 1001203; a
  // candidate without a record gives -1.
  if (kind && kind->getQuestId != 0) return kind->getQuestId;
  return _property->catId + 1000000;
}

std::string TMBCatCandidate::ProgressKey(int32_t questId, float progress) {
  char buffer[32];
  // to_chars writes the shortest text that reads back as the same float, whatever the locale, so
  // equal progress gives an equal key: quest 12 at 0.5 is "12-0.5". Another number format would
  // miss the keys already stored.
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, progress);
  return std::to_string(questId) + "-" + std::string(buffer, r.ptr);
}

// ---- set and arrival ----

void TMBCatCandidate::Set(std::shared_ptr<TMBCatProperty> prop) {
  // A pooled candidate may still hold the flag from its last visit; it has to wander again before
  // it may talk.
  _isTalkReady = false;
  if (!catAI) catAI = object().GetComponent<TMBCatAI>();
  TMBCatAI* ai = catAI.get();
  if (ai) {
    ai->property = prop;
    // The pool's copies carry the template's clips.
    ai->isAnimationLoaded = true;
    // The old chain was built on the old room's way points, so both go together before a new room
    // is chosen.
    if (ai->currentRoom.get()) {
      ai->ResetActionChain();
      ai->currentRoom = nullptr;
    }
  }
  // Moved only now, after the AI has taken its own share of the record above.
  _property = std::move(prop);
  object().set_tag("Cat");
  object().set_name("Candidate Cat : " + (_property ? _property->Name() : std::string()));
  transform().set_local_scale(defaultScale);
  auto& list = CandidateList();
  // A second Set on a listed candidate swaps the record but adds no second entry.
  if (std::find(list.begin(), list.end(), this) == list.end()) {
    list.push_back(this);
    RegisterEvents();
  }
  // Needs the new _property for the quest id. With the quest already complete, this call can queue
  // the recruitment offer before the look has loaded.
  _refreshIcon();
  TMBCatView* view = _catView.get();
  if (!view) {
    Arrive();
    return;
  }
  view->property = _property;
  // The callbacks can run after the candidate is gone, so they hold a ref and look it up again
  // instead of keeping this.
  auto self = engine::ObjectRef<TMBCatCandidate>(this);
  view->UpdateAppearance([self] {
    TMBCatCandidate* c = self.get();
    TMBCatView* v = c ? c->_catView.get() : nullptr;
    if (!c || !v || !c->_property) return;
    // The view shares this record, so the default items written here are in place when
    // UpdateAttachedItems runs. Without a kind row the record keeps the items it has.
    if (const TMBCatMetaData* kind = CandidateKind(c->_property->catId))
      for (int32_t i = 0; i < TMBCatProperty::DECO_PART_COUNT; ++i)
        c->_property->SetDecoItemId(i, kind->defalutDecoItemIds[static_cast<size_t>(i)]);
    v->UpdateAttachedItems(true, [self] {
      if (TMBCatCandidate* c2 = self.get()) c2->Arrive();
    });
  });
}

// On false the candidate keeps its position and room. The floor of four way points covers the
// highest index asked for, 3 in EndEntrance.
bool TMBCatCandidate::PutInYardRoom(int32_t wayPoint) {
  TMBVisitorYard* yard = TMBVisitorYard::instance.get();
  TMBCatAI* ai = catAI.get();
  if (!yard || !ai) return false;
  // Only rooms that can hold the candidate count: a yard room needs its four way points.
  std::vector<TMBTreeRoom*> rooms;
  for (const auto& r : yard->rooms) {
    TMBTreeRoom* room = r.get();
    auto* wp = room ? dynamic_cast<TMBWayPoints*>(room->wayPoints) : nullptr;
    if (wp && wp->GetPointCnt() >= 4) rooms.push_back(room);
  }
  if (rooms.empty()) {
    engine::Log::Warning("The visitor yard has no room a candidate can walk in");
    return false;
  }
  TMBTreeRoom* room = rooms[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(rooms.size())))];
  ai->currentRoom = room;
  // Cannot be null: the filter above let in only rooms whose way points passed this same cast.
  auto* wp = dynamic_cast<TMBWayPoints*>(room->wayPoints);
  ai->wayPointIndex = wayPoint;
  ai->transform().set_position(wp->GetPoint(wayPoint));
  return true;
}

void TMBCatCandidate::Arrive() {
  auto& list = CandidateList();
  // The look may finish loading after _destroy has taken the candidate off the list; without this
  // test a candidate already back in the pool would be put into the yard.
  if (std::find(list.begin(), list.end(), this) == list.end() || !house::IsMyScene()) return;
  TMBCatAI* ai = catAI.get();
  if (!ai || !ai->property) return;
  const TMBCatMetaData* kind = CandidateKind(ai->property->catId);
  const bool known = CandidateRemembers(CANDIDATE_NEW_TAG, std::to_string(ai->property->catId));
  // Rare cash kinds and cats whose notice was already opened skip the entrance and start wandering
  // at way point 0.
  if ((kind && kind->catType == CAT_TYPE_CASH_RARE) || known) {
    if (!PutInYardRoom(0)) return;
    ai->ResetActionChain();
    ComposeFreeActSequence();
    return;
  }
  // Hidden until Evt_PopupEventStarted names this cat. Hiding comes before queueing: if the event
  // started within the call, the reverse order would hide the cat again in the middle of its
  // entrance.
  object().SetActive(false);
  AddPopupEvent(TMBPopupEvent_Type::NewCat, {std::any(static_cast<engine::Component*>(ai))});
}

// Appends to the AI's chain without clearing it, so callers reset the chain first or come here
// when it has run out. One act is drawn per sequence, and its motions and time serve every motion
// step in it.
void TMBCatCandidate::ComposeFreeActSequence() {
  TMBCatAI* ai = catAI.get();
  TMBTreeRoom* room = ai ? ai->currentRoom.get() : nullptr;
  auto* wp = room ? dynamic_cast<TMBWayPoints*>(room->wayPoints) : nullptr;
  if (!ai || !wp || wp->GetPointCnt() < 2) return;
  const TMBCatFreeActData* act = TMBMetaDataBinder::instance().catFreeActMetaData().ChooseAct(
      static_cast<int32_t>(TMBCatAI::State::Normal), {}, engine::Random::Value());
  const int32_t count = wp->GetPointCnt();
  // Way point 0 is where candidates come in; the walk never aims at it.
  auto move = [&] { return ai->AddMoveAction(wp->GetPoint(engine::Random::Range(1, count))); };
  TMBCatAction* last = move();
  for (int i = 0; i < 20; ++i) {
    // Draws 0 to 9: 0 to 5 add a motion, 6 to 9 a walk, so about 12 motions and 8 walks in 20
    // rounds. Without a usable act the low draws add nothing and the sequence is shorter.
    const int r = engine::Random::Range(0, 10);
    if (r < 6) {
      if (act && !act->motions.empty()) {
        const std::string& motion = act->motions[static_cast<size_t>(
            engine::Random::Range(0, static_cast<int>(act->motions.size())))];
        if (TMBCatAction* a = ai->AddMotionAction(motion, act->time)) last = a;
      }
    } else if (TMBCatAction* a = move()) {
      last = a;
    }
  }
  // The event hangs on the last action that was really added; a failed add leaves last as it was.
  // Evt_CandidateCatActionsFinished then composes the next sequence, so with no event here the cat
  // would stop after this one.
  if (TMBGlobalEventRouter* r = CandidateRouter(); r && last)
    last->exitEvent = &r->evt_CandidateCatActionsFinished;
  _isTalkReady = true;
}

// ---- icons ----

engine::SceneObject* TMBCatCandidate::MakeIcon(const std::string& path) {
  engine::SceneObject* icon = TMBAssetSources::CreateUIPrefab(path);
  if (!icon) return nullptr;
  TMBUIBinder* ui = TMBUIBinder::Existing();
  // The icon hangs under the UI layer and follows the cat through its billboard. It is therefore
  // no child of the candidate, and _destroy has to remove it separately.
  if (engine::SceneObject* layer = ui ? ui->catIcons() : nullptr) {
    icon->SetParent(layer, false);
    icon->SetLayerRecursively(layer->layer());
  }
  if (auto* billboard = icon->GetComponent<TMBBillboard>()) {
    billboard->SetTarget(&transform());
    billboard->relativePosition = kIconOffset;
  }
  if (auto* touch = icon->GetComponent<TMBTouch>()) {
    touch->listener = object_ptr();
    touch->touchMeHandler = "OnClick";
  }
  return icon;
}

void TMBCatCandidate::_refreshIcon() {
  const int32_t q = QuestId();
  const std::optional<QuestView> quest = TMBCatCandidate::quest(q);
  // Without a quest definition the icons stay as they are.
  if (!quest) return;
  if (!quest->allCompleted) {
    const float p = quest->progress;
    // Shown strictly between 0 and 1, unless the player has already opened the details at this
    // exact progress. Seen at 0.5 the icon goes; at 0.75 the key is new and it comes back.
    const bool wanted = p > 0 && p < 1 && !CandidateRemembers(CANDIDATE_PROGRESS_REMOVED, ProgressKey(q, p));
    if (wanted && !_progressIcon.get()) _progressIcon = MakeIcon(kProgressIconPath);
    if (!wanted) CandidateDestroyObject(_progressIcon);
    CandidateDestroyObject(_completedIcon);
    return;
  }
  CandidateDestroyObject(_progressIcon);
  // The offer is tied to the moment the icon is made, so later refreshes of a completed quest do
  // nothing while it stands.
  if (!_completedIcon.get()) {
    _completedIcon = MakeIcon(kCompletedIconPath);
    QueueRecruitmentIfNeeded(false);
  }
}

// ---- talk ----

void TMBCatCandidate::Talk(float duration) {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  if ((b && b->State() && b->State()->IsTutorialMode()) || !_isTalkReady || !_property) return;
  TMBCatAI* ai = catAI.get();
  TMBCatView* view = _catView.get();
  // Made at the first talk and then reused. It starts hidden, and the view gets the balloon so
  // that the line can be shown in it.
  if (!_talkIcon.get()) {
    if (engine::SceneObject* icon = TMBAssetSources::CreateUIPrefab(kTalkIconPath)) {
      TMBUIBinder* ui = TMBUIBinder::Existing();
      if (engine::SceneObject* layer = ui ? ui->catDialogs() : nullptr) {
        icon->SetParent(layer, false);
        icon->SetLayerRecursively(layer->layer());
      }
      _talkIcon = icon;
      if (auto* balloon = icon->GetComponent<TMBUICatDialog>()) {
        balloon->Hide();
        if (view) view->uiDialog = balloon;
      }
    }
  }
  std::string line;
  const std::optional<QuestView> quest = TMBCatCandidate::quest(QuestId());
  // A quest with elements speaks through its hints; one without, or a missing quest, uses the
  // cat's own lines ment_1 to ment_3.
  if (quest && quest->elementCount > 0) {
    // The steps still open, in the quest's own words; nothing when each is met or has no hint.
    if (quest->unmetHelps.empty()) return;
    line = quest->unmetHelps[static_cast<size_t>(
        engine::Random::Range(0, static_cast<int>(quest->unmetHelps.size())))];
  } else {
    const std::string name = "ment_" + std::to_string(engine::Random::Range(1, 4));
    line = TMBMetaDataBinder::instance().catLinesMetaData().GetLines(_property->catId, name);
  }
  if (line.empty()) return;
  // The emotion controller shows the line in the balloon for the duration, then it closes.
  if (TMBGlobalEventRouter* r = CandidateRouter()) r->evt_CatDialogShow.Fire(ai, line, duration);
}

void TMBCatCandidate::_closeTalk() {
  if (engine::SceneObject* icon = _talkIcon.get())
    if (auto* balloon = icon->GetComponent<TMBUICatDialog>()) balloon->Hide();
}

// ---- first entrance ----

engine::Routine TMBCatCandidate::ProceedNewCatEntranceSequence() {
  TMBCatAI* ai = catAI.get();
  if (!ai) co_return;
  // The entrance plays at the origin, outside the yard, so the room and the actions aimed at it
  // are dropped before the cat is moved.
  if (ai->currentRoom.get()) {
    ai->ResetActionChain();
    ai->currentRoom = nullptr;
  }
  ai->transform().set_position(engine::Vector3());
  ai->transform().set_rotation(engine::Quaternion::LookRotation({0, 0, 1}, {0, 1, 0}));
  if (TMBDarkPlane* dark = TMBDarkPlane::Instance()) {
    dark->Enable();
    dark->Highlight(&ai->object(), true);
  }
  TMBWorldSound::Play("Sounds/sfx/SFX_Cat_NewApper");
  // Stays 0 without an animation or clip, and the balloon then comes without a wait.
  float appear = 0;
  if (engine::Animation* anim = ai->Anim()) {
    anim->Play("C_Appear");
    anim->PlayQueued("C_Appear_Loop");
    if (auto clip = anim->GetClip("C_Appear")) appear = clip->length();
  }
  // A restarted entrance may still have the effect of the earlier run.
  CandidateDestroyObject(_effect);
  const engine::Vector3 at = ai->transform().position();
  auto self = engine::ObjectRef<TMBCatCandidate>(this);
  TMBAssetSources::CreateFXCatPrefab2(FX_APPEAR_PATH, [self, at](engine::SceneObject* fx) {
    TMBCatCandidate* c = self.get();
    if (!fx) return;
    // The effect can arrive after the candidate is gone; no one else holds it then, so it is
    // destroyed here.
    if (!c) {
      fx->Destroy();
      return;
    }
    c->_effect = fx;
    fx->transform().set_position(at + engine::Vector3(0, 0, -10));
    fx->SetLayerRecursively(engine::LayerMask::NameToLayer("Default"));
  });
  if (TMBGlobalEventRouter* r = CandidateRouter()) r->evt_CandidateCatFirstEntranceStarted.Fire(ai);
  // The balloon opens one second before the appear clip ends: a 2.5 s clip waits 1.5 s, and one
  // shorter than a second does not wait. _destroy stops this routine by name, so the code below
  // does not resume on a candidate that has left.
  co_await engine::WaitSeconds{std::max(0.0f, appear - 1.0f)};
  // From here on a touch can end the entrance, since Evt_GameObjectTouched and entranceReady test
  // for this balloon.
  if (!_uiCatDialogBalloon.get())
    _uiCatDialogBalloon = TMBAssetSources::CreateUIPrefab(catDialogBalloonPrefab);
  engine::SceneObject* balloon = _uiCatDialogBalloon.get();
  if (!balloon || !_property) co_return;
  std::string text;
  const std::string visit =
      TMBMetaDataBinder::instance().catLinesMetaData().GetLines(_property->catId, "visit");
  if (!visit.empty()) {
    const std::string name = _property->Name();
    // A name ending in a Korean final consonant takes the extra particle; other names get an empty
    // string in its place.
    const std::string particle =
        TMBGlobalUtil::HasKoreanFinalConsonant(name) ? TMBLocalization::Get("@KrSubjectParticle_I") : "";
    text = TMBFormat(visit, name, particle);
  }
  TMBUIBinder* ui = TMBUIBinder::Existing();
  engine::Camera* camera = ui ? ui->camera() : nullptr;
  if (camera) balloon->SetParent(&camera->object(), false);
  balloon->transform().set_local_scale({1, 1, 1});
  balloon->set_layer(engine::LayerMask::NameToLayer("UIEvent"));
  if (auto* dialog = balloon->GetComponent<TMBUICatDialog>()) {
    // A cat without a visit line shows the text the balloon prefab came with.
    const std::string shown = !text.empty() ? text : dialog->text;
    // The endless duration leaves closing to EndEntrance, which destroys the balloon on the
    // player's touch.
    dialog->Show(object_ptr(), shown, std::numeric_limits<float>::infinity());
  }
}

void TMBCatCandidate::EndEntrance() {
  // Goes first: with the balloon gone, another touch cannot end the same entrance twice.
  CandidateDestroyObject(_uiCatDialogBalloon);
  if (TMBDarkPlane* dark = TMBDarkPlane::Instance()) {
    dark->BackgroundAll();
    dark->Disable();
  }
  TMBCatAI* ai = catAI.get();
  // The candidate wanders from way point 3 of a yard room; a yard that cannot hold it leaves it put.
  if (PutInYardRoom(3)) ComposeFreeActSequence();
  if (ai)
    if (auto* highlight = ai->object().GetComponent<TMBDarkPlaneHighlight>()) highlight->maskZ = false;
  if (TMBGlobalEventRouter* r = CandidateRouter()) {
    // The NewCat event is closed before the finish is announced, because the finish handler queues
    // the next popup event.
    r->evt_PopupEventClose.Fire(TMBPopupEvent_Type::NewCat);
    r->evt_CandidateCatFirstEntranceFinished.Fire(ai);
  }
  CandidateDestroyObject(_effect);
}

// ---- recruitment ----

bool TMBCatCandidate::QueueTutorialRecruitment() {
  // True means that the tutorial has taken over this cat, even when no offer was queued because
  // the quest is still open. Callers then skip the notice, so the cat is marked as seen here
  // instead.
  if (!_property) return false;
  if (!TMBCatCandidate::isGuidedRecruitment(_property->catId)) return false;
  CandidateRemember(CANDIDATE_NEW_TAG, std::to_string(_property->catId));
  const std::optional<QuestView> quest = TMBCatCandidate::quest(QuestId());
  if (quest && quest->allCompleted) QueueRecruitmentIfNeeded(false);
  return true;
}

void TMBCatCandidate::QueueRecruitment() {
  if (!_property) return;
  // The offer can wait in the queue longer than the candidate lives; confirming it then does
  // nothing.
  auto self = engine::ObjectRef<TMBCatCandidate>(this);
  auto confirm = std::make_shared<TMBUIOKProcedure>([self] {
    if (TMBCatCandidate* c = self.get()) c->OnClickConfirm();
  });
  AddPopupEvent(TMBPopupEvent_Type::GetCatWindow, {std::any(_property->catId), std::any(confirm)});
}

void TMBCatCandidate::QueueRecruitmentIfNeeded(bool tutorialRetry) {
  if (!_property) return;
  const int32_t catId = _property->catId;
  // An offer already waiting blocks a second one in both modes. The stored tag limits the
  // automatic offer to once per cat; tutorialRetry passes over that tag, and a tap goes to
  // QueueRecruitment directly.
  if (TMBCatCandidate::containsRecruitment(catId)) return;
  if (!tutorialRetry && CandidateRemembers(CANDIDATE_COMPLETE_TAG, std::to_string(catId))) return;
  QueueRecruitment();
  CandidateRemember(CANDIDATE_COMPLETE_TAG, std::to_string(catId));
}

// Reached by a tap on the cat and by the icons' message. An open or missing quest opens the
// details, a full house gets a notice, and otherwise the recruitment is offered.
void TMBCatCandidate::OnClick() {
  if (!_property) return;
  const std::optional<QuestView> quest = TMBCatCandidate::quest(QuestId());
  if (!quest || !quest->allCompleted) {
    // The window may wait its turn while the candidate leaves or takes another record: it shares
    // this one.
    TMBCatCandidate::enqueueWindow(kWindowCatDetailInfo, {std::any(_property)}, nullptr);
    return;
  }
  TMBGameContextBinder* ctx =
      TMBGameContextBinder::IsShuttingDown() ? nullptr : TMBGameContextBinder::instance();
  TMBGlobalCatContainer* cats = ctx ? ctx->catContainer() : nullptr;
  if (cats && cats->IsMaxCatCount()) {
    if (TMBGlobalEventRouter* r = CandidateRouter())
      r->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"),
                                  TMBLocalizedFormat("@Collection_Message_Notice2", cats->MaxCatCount()),
                                  nullptr, false);
    return;
  }
  QueueRecruitment();
}

void TMBCatCandidate::OnClickConfirm() {
  // The candidate stays in the yard after the request; Evt_GetCatSucceeded removes it once its cat
  // is reported.
  TMBCatCandidate::requestCompletion(QuestId());
}

void TMBCatCandidate::EnsureTutorialRecruitment(int32_t catId) {
  const TMBCatMetaData* kind = CandidateKind(catId);
  if (!kind) return;
  if (!TMBCatCandidate::isNowDoing(kind->getQuestId)) return;
  const std::optional<QuestView> quest = TMBCatCandidate::quest(kind->getQuestId);
  if (!quest || !quest->allCompleted) return;
  auto find = [catId]() -> TMBCatCandidate* {
    for (TMBCatCandidate* c : CandidateList())
      if (c->_property && c->_property->catId == catId) return c;
    return nullptr;
  };
  TMBCatCandidate* found = find();
  if (!found) {
    // Set enters the new candidate in the list within this call, so the second search can find it;
    // without a pool it finds none. If Set has already queued the offer, containsRecruitment stops
    // the call below from adding another.
    TMBGlobalFactory::CreateCandidate(TMBGlobalFactory::CreateCatPropertyByCatId(catId));
    found = find();
  }
  if (found) found->QueueRecruitmentIfNeeded(true);
}

// ---- events ----

void TMBCatCandidate::RegisterEvents() {
  TMBGlobalEventRouter* r = CandidateRouter();
  // The flag prevents double subscription. It stays false when there is no router, so a later call
  // can still register.
  if (!r || _registered) return;
  _registered = true;
  subscriptions_.On(r->evt_SceneLoadingStarted, this, &TMBCatCandidate::Evt_SceneLoadingStarted);
  subscriptions_.On(r->evt_GetCatSucceeded, this, &TMBCatCandidate::Evt_GetCatSucceeded);
  subscriptions_.On(r->evt_GameObjectTouched, this, &TMBCatCandidate::Evt_GameObjectTouched);
  subscriptions_.On(r->evt_QuestTriggerRechecked, this, &TMBCatCandidate::Evt_QuestTriggerRechecked);
  subscriptions_.On(r->evt_QuestUpdateComponent, this, &TMBCatCandidate::Evt_QuestUpdateComponent);
  subscriptions_.On(r->evt_CandidateCatActionsFinished, this,
                    &TMBCatCandidate::Evt_CandidateCatActionsFinished);
  subscriptions_.On(r->evt_CandidateCatExit, this, &TMBCatCandidate::Evt_CandidateCatExit);
  subscriptions_.On(r->evt_CandidateCatFirstEntranceFinished, this,
                    &TMBCatCandidate::Evt_CandidateCatFirstEntranceFinished);
  subscriptions_.On(r->evt_PopupEventStarted, this, &TMBCatCandidate::Evt_PopupEventStarted);
  subscriptions_.On(r->evt_PopupEventEnded, this, &TMBCatCandidate::Evt_PopupEventEnded);
  subscriptions_.On(r->evt_CatDetailInfoOpened, this, &TMBCatCandidate::Evt_CatDetailInfoOpened);
}

void TMBCatCandidate::UnregisterEvents() {
  if (!_registered) return;
  _registered = false;
  subscriptions_.Clear();
}

void TMBCatCandidate::Evt_SceneLoadingStarted() {
  _destroy(true);
}

void TMBCatCandidate::Evt_GetCatSucceeded(TMBCatProperty* cat) {
  // Compared by kind id, since the cat gained need not be the same record object as the
  // candidate's.
  if (cat && _property && cat->catId == _property->catId) _destroy(true);
}

void TMBCatCandidate::Evt_GameObjectTouched(engine::SceneObject* touched, engine::TouchPhase phase) {
  // While an entrance is on, no candidate takes taps.
  if (NowPlaying()) {
    // Only the candidate whose balloon shows ends the entrance, on any touch after it appears.
    if (_uiCatDialogBalloon.get() && phase == engine::TouchPhase::kEnded) EndEntrance();
    return;
  }
  const bool me = touched && TMBGlobalUtil::CheckIsMe(object_ptr(), touched, true);
  if (!me) {
    // A tap must begin and end on this cat. Sliding off alone does not clear the flag, so a finger
    // that returns before lifting still counts; lifting elsewhere clears it.
    if (phase == engine::TouchPhase::kBegan || phase == engine::TouchPhase::kEnded) _isDowned = false;
    return;
  }
  if (phase == engine::TouchPhase::kBegan) {
    _isDowned = true;
  } else if (phase == engine::TouchPhase::kEnded) {
    const bool tapped = _isDowned;
    _isDowned = false;
    if (tapped) OnClick();
  }
}

void TMBCatCandidate::Evt_QuestTriggerRechecked() {
  _refreshIcon();
}

void TMBCatCandidate::Evt_QuestUpdateComponent(const QuestComponent*) {
  _refreshIcon();
}

void TMBCatCandidate::Evt_CandidateCatActionsFinished(TMBCatAI* cat) {
  // The pointer comes with the event and its cat may be gone, hence IsLive. The comparison keeps
  // one cat's finish from starting a new sequence on all the others.
  if (TMBCatAI::IsLive(cat) && cat == catAI.get()) ComposeFreeActSequence();
}

void TMBCatCandidate::Evt_CandidateCatExit(TMBCatAI* cat) {
  if (TMBCatAI::IsLive(cat) && cat->property && _property && cat->property->catId == _property->catId)
    _destroy(true);
}

void TMBCatCandidate::Evt_CandidateCatFirstEntranceFinished(TMBCatAI* cat) {
  if (!TMBCatAI::IsLive(cat) || cat != catAI.get()) return;
  // A cat guided by the tutorial goes straight to its recruitment; the others queue the notice
  // window.
  if (QueueTutorialRecruitment()) return;
  AddPopupEvent(TMBPopupEvent_Type::NewCatNoticeWindow, {std::any(static_cast<engine::Component*>(cat))});
}

void TMBCatCandidate::Evt_PopupEventStarted(TMBPopupEvent_Type type, const std::vector<std::any>& data) {
  TMBCatAI* named = CandidateOfData(data);
  if (!named || named != catAI.get() || !_property) return;
  if (type == TMBPopupEvent_Type::NewCat) {
    object().SetActive(true);
    // A repeated start replaces the running entrance, so two do not run side by side.
    StopRoutine("ProceedNewCatEntranceSequence");
    StartRoutine("ProceedNewCatEntranceSequence", ProceedNewCatEntranceSequence());
    return;
  }
  if (type != TMBPopupEvent_Type::NewCatNoticeWindow) return;
  // The tutorial may have reached this cat while the notice was waiting. No window opens then, so
  // nothing else would close the event and it is closed here.
  if (QueueTutorialRecruitment()) {
    if (TMBGlobalEventRouter* r = CandidateRouter()) r->evt_PopupEventClose.Fire(type);
    return;
  }
  // The popup event stays open as long as the window; closing the window ends it.
  auto close = [] {
    if (TMBGlobalEventRouter* r = CandidateRouter())
      r->evt_PopupEventClose.Fire(TMBPopupEvent_Type::NewCatNoticeWindow);
  };
  TMBCatCandidate::enqueueWindow(kWindowNewCat, {std::any(_property->catId)}, close);
  // The cat counts as seen from this point, not from its entrance. If the game is closed between
  // the two, its next arrival plays the entrance again.
  CandidateRemember(CANDIDATE_NEW_TAG, std::to_string(_property->catId));
}

void TMBCatCandidate::Evt_PopupEventEnded(TMBPopupEvent_Type, const std::vector<std::any>&) {}

void TMBCatCandidate::Evt_CatDetailInfoOpened(TMBCatProperty* cat) {
  if (!cat || !_property || cat->catId != _property->catId) return;
  const int32_t q = QuestId();
  const std::optional<QuestView> quest = TMBCatCandidate::quest(q);
  if (!quest || quest->componentCount < 1) return;
  const float p = quest->progress;
  // Opening the details dismisses the progress icon for this progress value. Remember is true only
  // the first time, so reopening at the same progress skips the refresh.
  if (p > 0 && p < 1 && CandidateRemember(CANDIDATE_PROGRESS_REMOVED, ProgressKey(q, p))) _refreshIcon();
}

// ---- leaving ----

void TMBCatCandidate::_destroy(bool returnToPool) {
  // Unsubscribes first, so that nothing fired during the teardown comes back to this candidate.
  // _property and _isTalkReady keep their old values until the next Set.
  UnregisterEvents();
  auto& list = CandidateList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  StopRoutine("ProceedNewCatEntranceSequence");
  // An entrance cut short does not reach EndEntrance, so the dark plane is lifted here.
  if (TMBCatCandidate::cancelArrival(object_ptr()))
    if (TMBDarkPlane* dark = TMBDarkPlane::Instance()) {
      dark->BackgroundAll();
      dark->Disable();
    }
  CandidateDestroyObject(_uiCatDialogBalloon);
  if (TMBCatView* view = _catView.get()) {
    view->ReleaseResources();
    // The talk balloon is destroyed further down; the view must not keep pointing to it.
    view->uiDialog = nullptr;
  }
  if (TMBCatAI* ai = catAI.get()) {
    ai->ResetActionChain();
    ai->currentRoom = nullptr;
  }
  if (returnToPool)
    if (TMBObjectPool* pool = TMBObjectPool::instance()) pool->Free(object_ptr());
  CandidateDestroyObject(_talkIcon);
  CandidateDestroyObject(_completedIcon);
  CandidateDestroyObject(_progressIcon);
  CandidateDestroyObject(_effect);
}

void TMBCatCandidate::OnDestroy() {
  // The object is already being destroyed, so it must not go back to the pool.
  _destroy(false);
}

// ---- the pool's template ----

void TMBCatCandidate::PreparePoolSource(engine::SceneObject* poolObject) {
  if (!poolObject) return;
  engine::SceneObject* source = TMBAssetSources::CreateCatPrefab(kTemplatePath);
  if (!source) {
    engine::Log::Error("No candidate template at " + kTemplatePath);
    return;
  }
  source->SetParent(poolObject, false);
  // Kept inactive under the pool: it serves as the source of copies, not as a cat in the yard.
  source->SetActive(false);
  std::vector<std::string> names;
  TMBCatAnimLoader::AddCommonAnimNames(names);
  TMBCatAnimLoader::AddIdleAnimNames(names);
  // The clips load on their own time, and pool or template may be gone by then; the callback then
  // ends without telling the pool anything.
  auto pool = engine::ObjectRef<engine::SceneObject>(poolObject);
  auto held = engine::ObjectRef<engine::SceneObject>(source);
  TMBCatAnimLoader::Start(source->GetComponent<engine::Animation>(), names, [pool, held] {
    engine::SceneObject* p = pool.get();
    engine::SceneObject* s = held.get();
    if (!p || !s) return;
    if (auto* ai = s->GetComponent<TMBCatAI>()) ai->isAnimationLoaded = true;
    // The pool copies its children from here on.
    p->SendMessage("OnObjectCreateCompleted");
  });
}

// ---- the factory's candidate entries ----

std::shared_ptr<TMBCatProperty> TMBGlobalFactory::CreateCatPropertyByCatId(int32_t catId) {
  // Holds just the kind id; Set fills in the kind's default items once the look is loaded.
  auto p = std::make_shared<TMBCatProperty>();
  p->catId = catId;
  return p;
}

void TMBGlobalFactory::CreateCandidate(const std::shared_ptr<TMBCatProperty>& property) {
  TMBObjectPool* pool = TMBObjectPool::instance();
  if (!pool || !property) return;
  TMBCatCandidate* candidate = pool->Get<TMBCatCandidate>();
  if (!candidate) return;
  // Taken out from under the pool object before Set begins its arrival. With no pool, record or
  // free copy, no candidate appears and the caller is not told.
  candidate->object().SetParent(nullptr, true);
  candidate->Set(property);
}

}  // namespace tmb
