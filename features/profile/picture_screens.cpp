/*
 * Draws a player's stored profile pictures twice: as a strip of slots in the house being shown,
 * and as a full-screen viewer with one page per picture. Both build their list through
 * ProfilePicturesOf, so slot and page order agree. The strip is redrawn whole by UpdateProfiles,
 * and BeginUploading then changes a single slot. The viewer builds its canvas on the first Open,
 * and from there RebuildPages remakes the pages and MovePage sets the current page with its
 * buttons. Clicks leave as router events, and neither class changes the stored profile. Downloads,
 * spinners and the page spring run as routines that outlive the call starting them, so they hold
 * ObjectRefs and look the object up again before using it.
 */
#include "features/profile/picture_screens.h"

#include <algorithm>
#include <cmath>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/ok_procedure.h"
#include "core/text.h"
#include "data/state/user_info.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "ui/hud/navigation.h"
#include "ui/startup/sound_controller.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/standard_dialogs.h"

namespace tmb {

namespace ui = engine::ui;
using engine::SceneObject;

namespace {

// Null while no binder exists, so callers test the result before firing an event.
TMBGlobalEventRouter* ScreensRouter() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->router() : nullptr;
}

// The pictures of a cached profile in page order: the main one first when there is one.
std::vector<TMBProfilePictureProperty> ProfilePicturesOf(const std::string& kakaoId) {
  // An unknown player, an empty id or missing user info gives an empty list, which the strip draws
  // as free slots and the viewer as "0 / 0".
  std::vector<TMBProfilePictureProperty> out;
  const TMBGlobalUserInfo* info = GlobalUserInfo();
  if (!info || kakaoId.empty()) return out;
  auto it = info->MyInfo.userProfiles.find(kakaoId);
  if (it == info->MyInfo.userProfiles.end()) return out;
  if (!it->second.url.empty()) out.emplace_back(it->second.url, true);
  // A profile holds no more pictures than its card: a longer list from a server makes no more pages
  // and downloads.
  for (const TMBProfilePictureProperty& p : it->second.pictures) {
    // The main picture counts towards the limit, so with one present at most MaxPictures - 1
    // others follow. Testing for equality is enough because the list grows by one at a time.
    if (out.size() == TMBUIProfilePictureViewer::MaxPictures) break;
    out.emplace_back(p.imageUrl, false);
  }
  return out;
}

// The owner of the house on screen, who need not be the player. Empty without user info, which
// ProfilePicturesOf answers with no pictures.
std::string ScreensShownHouse() {
  const TMBGlobalUserInfo* info = GlobalUserInfo();
  return info ? info->SceneInfo.KakaoId() : std::string();
}

// A null root, a missing child and a missing component all come back as null, so one test at the
// caller covers the three cases.
template <class T>
T* ScreenFind(SceneObject* root, const std::string& path) {
  SceneObject* o = root ? root->FindChild(path) : nullptr;
  return o ? o->GetComponent<T>() : nullptr;
}

}  // namespace

// ---- the strip ----

TMBUIProfilePictures::TMBUIProfilePictureBinder::TMBUIProfilePictureBinder(SceneObject* root) {
  // A null root leaves the references empty but still yields a binder entry, which keeps binder
  // indexes in line with those of profilePicture. That is why users of a binder test each
  // reference.
  if (!root) return;
  GetPictureButton = root->FindChild("GetPictureButton");
  DisplayPicture = root->FindChild("DisplayPicture");
  Loading = root->FindChild("Loading");
  Frame = ScreenFind<TMBKilnUIHudGraphic>(root, "DisplayPicture/Frame");
  Picture = ScreenFind<TMBKilnUIHudGraphic>(root, "DisplayPicture/Picture");
  LoadingSprite = ScreenFind<TMBKilnUIHudGraphic>(root, "Loading/Sprite");
}

void TMBUIProfilePictures::Awake() {
  // With no slots set, binder stays empty and UpdateProfiles returns at once.
  if (profilePicture.empty()) return;
  profilePictures.clear();
  BindProfilePictures();
}

void TMBUIProfilePictures::BindProfilePictures() {
  binder.clear();
  for (const auto& root : profilePicture) binder.emplace_back(root.get());
}

void TMBUIProfilePictures::FillPictureData() {
  profilePictures = ProfilePicturesOf(ScreensShownHouse());
}

// The three flags choose what a slot shows: the button to add a picture, the picture, or the
// spinner alone during an upload. A shown picture starts with its Loading object on as well, since
// its download has only begun. The slot must be below binder.size(), as it isn't checked here.
void TMBUIProfilePictures::SetState(size_t slot, bool free, bool picture, bool uploading) {
  TMBUIProfilePictureBinder& b = binder[slot];
  if (SceneObject* o = b.GetPictureButton.get()) o->SetActive(free);
  if (SceneObject* o = b.DisplayPicture.get()) o->SetActive(picture);
  if (SceneObject* o = b.Loading.get()) o->SetActive(picture || uploading);
}

// The routine name of a slot's download. UpdateProfiles starts and stops by this same name, so the
// two must not drift apart.
std::string TMBUIProfilePictures::SlotLoad(size_t slot) {
  return "SlotLoad" + std::to_string(slot);
}

// Every slot is first reset to free, then those with a picture are filled. A slot whose picture
// was deleted, or that BeginUploading had set to uploading, thus falls back to the stored profile.
void TMBUIProfilePictures::UpdateProfiles() {
  if (binder.empty()) return;
  FillPictureData();
  // A slot's earlier download is stopped: answered late, it would put the picture the slot held
  // before (perhaps one since deleted) over the one it holds now.
  for (size_t i = 0; i < binder.size(); ++i) {
    StopRoutine(SlotLoad(i));
    SetState(i, true, false, false);
  }
  // Bounded by both lists, because a profile may hold more pictures than the strip has slots, or
  // fewer.
  for (size_t i = 0; i < profilePictures.size() && i < binder.size(); ++i) {
    SetState(i, false, true, false);
    TMBUIProfilePictureBinder& b = binder[i];
    if (TMBKilnUIHudGraphic* frame = b.Frame.get())
      frame->SetSpriteName(profilePictures[i].isMain ? "Top_PicFrame01" : "Top_PicFrame02");
    if (TMBKilnUIHudGraphic* spinner = b.LoadingSprite.get()) PlayLoadingAnimation(spinner->object_ptr());
    // The callbacks run when the download ends, by which time the strip or its graphic may be
    // gone. They therefore capture references and not the raw pointers.
    engine::ObjectRef<TMBKilnUIHudGraphic> picture = b.Picture;
    engine::ObjectRef<TMBUIProfilePictures> self(this);
    StartRoutine(SlotLoad(i), TMBGlobalUtil::LoadProfileImage(
                                  profilePictures[i].imageUrl,
                                  [picture](std::shared_ptr<engine::Texture> t) {
                                    if (TMBKilnUIHudGraphic* g = picture.get()) g->SetTexture(std::move(t));
                                  },
                                  [self](bool ok) {
                                    if (TMBUIProfilePictures* s = self.get()) s->OnLoadingFinished(ok);
                                  },
                                  {}, true));
  }
}

// The index is into profilePictures and can lie past the last slot, so BeginUploading checks it
// against binder before use. Gives -1 when the address isn't in the list.
int TMBUIProfilePictures::FindPictureSlotIdx(const std::string& pictureUrl) const {
  for (size_t i = 0; i < profilePictures.size(); ++i)
    if (profilePictures[i].imageUrl == pictureUrl) return static_cast<int>(i);
  return -1;
}

// Free means that the slot's add button is switched on, as SetState left it. A slot already marked
// as uploading has its button off and so isn't picked a second time.
int TMBUIProfilePictures::FindEmptyPictureSlotIdx() const {
  for (size_t i = 0; i < binder.size(); ++i)
    if (SceneObject* o = binder[i].GetPictureButton.get(); o && o->active_self()) return static_cast<int>(i);
  return -1;
}

void TMBUIProfilePictures::BeginUploading(const std::string& targetUrl) {
  // An empty address means a new picture, which takes the first free slot. Otherwise the picture
  // with that address is being replaced, and its own slot shows the spinner.
  const int slot = targetUrl.empty() ? FindEmptyPictureSlotIdx() : FindPictureSlotIdx(targetUrl);
  if (slot < 0 || static_cast<size_t>(slot) >= binder.size()) return;
  SetState(static_cast<size_t>(slot), false, false, true);
  if (TMBKilnUIHudGraphic* spinner = binder[static_cast<size_t>(slot)].LoadingSprite.get())
    PlayLoadingAnimation(spinner->object_ptr());
}

void TMBUIProfilePictures::PlayLoadingAnimation(SceneObject* loadingSprite) {
  // The flag is shared by all spinners of the strip, so one left set from an earlier stop would
  // end the new spinner on its first step.
  quitUploadingAnimation = false;
  if (loadingSprite) StartRoutine(Spin(loadingSprite));
}

engine::Routine TMBUIProfilePictures::Spin(engine::ObjectRef<SceneObject> sprite) {
  ++spinners_;
  while (true) {
    co_await engine::WaitFixedStep{};
    SceneObject* s = sprite.get();
    if (!s) break;
    if (quitUploadingAnimation) {
      // The sprite's parent is the slot's Loading object, so ending the animation also hides the
      // spinner.
      if (engine::Transform* parent = s->transform().parent()) parent->object().SetActive(false);
      break;
    }
    const float turn = std::fmod(engine::Time::Current().delta_time() * 360.0f, 360.0f);
    s->transform().Rotate({0, 0, -1}, turn);
  }
  --spinners_;
}

void TMBUIProfilePictures::OnClickGetPictureButton() {
  if (TMBGlobalEventRouter* r = ScreensRouter()) r->evt_GetUserPictureButtonClicked.Fire();
}

// The viewer is asked for by event with the house owner's id. Page numbers count from 1, as
// MovePage expects.
void TMBUIProfilePictures::HandleOnClickViewProfilePicture(int32_t pageNum) {
  if (TMBControllerSound* sound = TMBControllerSound::instance())
    sound->Play(TMBControllerSound::ClipTypes::GlobalClick);
  if (TMBGlobalEventRouter* r = ScreensRouter())
    r->evt_ShowPictureViewer.Fire(ScreensShownHouse(), pageNum, false);
}

// ---- the viewer ----

TMBUIProfilePictureViewer::TMBUIProfilePictureViewer(const TMBUIProfilePictureViewer& o)
    : engine::ComponentOf<TMBUIProfilePictureViewer>(o), pictureFont(o.pictureFont) {}

// The test for an empty id matters before user data is there: two empty ids would otherwise match
// and bring up the owner's buttons.
bool TMBUIProfilePictureViewer::IsOwnProfile() const {
  const TMBGlobalUserInfo* info = GlobalUserInfo();
  return info && !kakaoId_.empty() && kakaoId_ == info->MyInfo.KakaoId();
}

// currentPage_ counts from 1 and is 0 for an empty list, so page 1 reads pictures[0] and page 0
// gives an empty address.
std::string TMBUIProfilePictureViewer::CurrentUrl() const {
  if (currentPage_ < 1 || static_cast<size_t>(currentPage_) > pictures.size()) return {};
  return pictures[static_cast<size_t>(currentPage_ - 1)].imageUrl;
}

float TMBUIProfilePictureViewer::PageWidth() const {
  ui::ScrollRect* s = scroll_.get();
  ui::RectTransform* viewport = s ? s->viewport() : nullptr;
  return viewport ? viewport->rect().width : 0.0f;
}

// Where the content row must stand to show the current page. With pages 600 wide, page 1 is at 0
// and page 3 at -1200. The max keeps page 0, the empty list, at 0 as well.
float TMBUIProfilePictureViewer::PageX() const {
  return -PageWidth() * static_cast<float>(std::max(currentPage_ - 1, 0));
}

// Both are tested because the canvas is an object of its own, switched on and off apart from the
// viewer's object.
bool TMBUIProfilePictureViewer::Shown() const {
  return object().active_in_hierarchy() && canvas_.get() && canvas_->object().active_self();
}

// The index counts from 0 here, unlike currentPage_.
ui::RawImage* TMBUIProfilePictureViewer::PagePicture(size_t page) const {
  if (page >= pages_.size() || !pages_[page].get()) return nullptr;
  return ScreenFind<ui::RawImage>(&pages_[page]->object(), "Picture");
}

void TMBUIProfilePictureViewer::Open(const std::string& userId, int32_t page, bool bringToTop) {
  kakaoId_ = userId;
  object().SetActive(true);
  // The view is built once and kept, and later openings only switch the canvas on and remake the
  // pages.
  if (!canvas_.get()) BuildView();
  if (!canvas_.get()) return;
  // Ending the modal first lets BeginModal below enter the viewer anew instead of finding it
  // already entered.
  if (bringToTop) TMBKilnUI::EndModal(&object());
  canvas_->object().SetActive(true);
  TMBKilnUI::BeginModal(&object(), modalCanvas_.get());
  RebuildPages(page);
}

void TMBUIProfilePictureViewer::UpdateList() {
  if (!canvas_.get() || !object().active_in_hierarchy() || !enabled()) return;
  // Goes back to page 1, since after a change the old page number may name another picture or
  // none.
  RebuildPages(1);
}

void TMBUIProfilePictureViewer::Close() {
  // A second Close does nothing, so the closed event fires once per closing. It fires after the
  // object is switched off, so a handler that asks Shown() gets false.
  if (!object().active_self()) return;
  object().SetActive(false);
  if (router_) router_->evt_ClosedPictureViewer.Fire();
}

void TMBUIProfilePictureViewer::OnDisable() {
  if (!canvas_.get()) return;
  StopAllRoutines();
  // Stopping all routines ends Settle before it reaches the line that clears this flag, so it is
  // cleared by hand. RebuildPages does the same.
  springing_ = false;
  if (ui::ScrollRect* s = scroll_.get()) s->StopMovement();
  canvas_->object().SetActive(false);
  TMBKilnUI::EndModal(&object());
}

void TMBUIProfilePictureViewer::OnDestroy() {
  TMBKilnUI::EndModal(&object());
  // The canvas was made through CreateModal without being given this object as its parent, so it
  // is destroyed explicitly here.
  if (ui::RectTransform* c = canvas_.get()) engine::Destroy(&c->object());
}

// Called by Open while canvas_ is empty. It also fetches router_, which stays null until the first
// opening, hence the tests before its use. The widgets that MovePage and RebuildPages touch later
// are kept as references.
void TMBUIProfilePictureViewer::BuildView() {
  router_ = ScreensRouter();
  ui::RectTransform* canvas = TMBKilnUI::CreateModal("TMBProfilePictureViewerCanvas");
  canvas_ = canvas;
  modalCanvas_ = canvas->object().GetComponent<ui::Canvas>();
  SceneObject* root = &canvas->object();
  ui::RectTransform* layout = TMBKilnUI::Rect(root, "PictureViewerLayout", {0, 0}, {640, 960});
  TMBKilnUI::Image(layout, nullptr, {0, 0, 0, 0.85f}, true);
  SceneObject* l = &layout->object();
  // The strip: a masked viewport one page wide and a content row that grows a page a picture.
  ui::RectTransform* list = TMBKilnUI::Rect(l, "PictureList", {0, 40}, {600, 760});
  TMBKilnUI::Image(list, nullptr, {1, 1, 1, 0.01f}, true);
  auto* scroll = list->object().AddComponent<ui::ScrollRect>();
  ui::RectTransform* content = ui::RectTransform::Create("Content", &list->object());
  content->Set({0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {0, 0}, {600, 760});
  scroll->set_content(content);
  scroll->set_viewport(list);
  scroll->set_horizontal(true);
  scroll->set_vertical(false);
  scroll_ = scroll;
  ui::RectTransform* page = TMBKilnUI::Rect(l, "PageTemplate", {0, 0}, {600, 760});
  TMBKilnUI::Rect(&page->object(), "Picture", {0, 0}, {600, 600})->object().AddComponent<ui::RawImage>();
  TMBKilnUI::Image(TMBKilnUI::Rect(&page->object(), "Loading", {0, 0}, {64, 64}),
                   engine::Resources::Load<engine::Sprite>("UI/Atlas/TMB_Loading"), engine::Color::white(),
                   false);
  // The template itself stays hidden. RebuildPages copies it and switches each copy on.
  page->object().SetActive(false);
  pageTemplate_ = page;
  pageCount_ = TMBKilnUI::Text(TMBKilnUI::Rect(l, "PageCountLabel", {0, 440}, {200, 40}), pictureFont, "", 26,
                               engine::Color::white(), ui::TextAnchor::kMiddleCenter);
  auto button = [&](SceneObject* parent, const char* name, engine::Vector2 at, const std::string& label,
                    std::function<void()> click) {
    ui::RectTransform* r = TMBKilnUI::Rect(parent, name, at, {110, 70});
    ui::Image* image = TMBKilnUI::Image(r, nullptr, {1, 1, 1, 0.9f}, true);
    ui::Button* b = TMBKilnUI::Button(image, std::move(click), nullptr, nullptr);
    if (!label.empty())
      TMBKilnUI::Text(TMBKilnUI::Rect(&r->object(), "Label", {0, 0}, {110, 70}), pictureFont, label, 22,
                      {0.3f, 0.05f, 0.05f, 1}, ui::TextAnchor::kMiddleCenter);
    return b;
  };
  // Click and drag handlers live in the canvas, apart from this component, so they reach the
  // viewer through a reference that may have gone empty.
  engine::ObjectRef<TMBUIProfilePictureViewer> self(this);
  previousButton_ = button(l, "PreviousBtn", {-270, 40}, "<", [self] {
    if (auto* v = self.get()) v->MovePage(v->currentPage_ - 1, false);
  });
  nextButton_ = button(l, "NextBtn", {270, 40}, ">", [self] {
    if (auto* v = self.get()) v->MovePage(v->currentPage_ + 1, false);
  });
  SceneObject* bottom = &TMBKilnUI::Rect(l, "Bottom", {0, -420}, {640, 80})->object();
  ui::Button* back = button(bottom, "GoBackButton", {0, 0}, TMBLocalization::Get("@BtnText_Back"), [self] {
    if (auto* v = self.get()) v->Close();
  });
  // Kept as a rectangle and not as a button because MovePage shifts it to make room for the
  // owner's buttons.
  closeButton_ = ui::RectTransform::Of(back->object());
  deleteButton_ = button(bottom, "DeleteButton", {-80, 0}, TMBLocalization::Get("@BtnText_Delete"), [self] {
    if (auto* v = self.get()) v->ConfirmDelete();
  });
  markAsMainButton_ =
      button(bottom, "MarkAsMainButton", {60, 0}, TMBLocalization::Get("@ProfilePictureMarkAsMain"), [self] {
        auto* v = self.get();
        if (v && v->router_) v->router_->evt_MarkAsMainPictureButtonClicked.Fire(v->CurrentUrl());
      });
  changeButton_ =
      button(bottom, "ChangeButton", {200, 0}, TMBLocalization::Get("@ProfilePictureChange"), [self] {
        auto* v = self.get();
        if (!v) return;
        if (v->router_) v->router_->evt_ChangeUserPictureButtonClicked.Fire(v->CurrentUrl());
        // The reference is read again because the handlers of the event just fired may have
        // removed the viewer. The address was read before Close, while the page was still current.
        if ((v = self.get())) v->Close();
      });
  auto* trigger = list->object().AddComponent<ui::EventTrigger>();
  trigger->Add(ui::EventTriggerType::kBeginDrag, [self](ui::BaseEventData&) {
    // Without this a running Settle would keep pulling the row to its page while the finger drags
    // it.
    if (auto* v = self.get()) v->StopPageSpring();
  });
  trigger->Add(ui::EventTriggerType::kEndDrag, [self](ui::BaseEventData&) {
    if (auto* v = self.get()) v->SettleSwipe();
  });
  layout->object().SetActive(true);
}

void TMBUIProfilePictureViewer::FillPictures() {
  pictures = ProfilePicturesOf(kakaoId_);
}

// Remakes all pages from the stored profile. Stopping every routine first ends the downloads and
// spinners of the old pages as well as a running page spring. Nothing is built before Open has
// made the scroll view.
void TMBUIProfilePictureViewer::RebuildPages(int32_t page) {
  StopAllRoutines();
  springing_ = false;
  ui::ScrollRect* scroll = scroll_.get();
  if (!scroll) return;
  scroll->StopMovement();
  for (auto& p : pages_)
    if (ui::RectTransform* r = p.get()) {
      // Hidden before being destroyed, so an old page can't show beside the new ones should its
      // destruction wait until later in the frame.
      r->object().SetActive(false);
      engine::Destroy(&r->object());
    }
  pages_.clear();
  FillPictures();
  const float w = PageWidth();
  ui::RectTransform* content = scroll->content();
  // Three pictures on pages 600 wide make a row of 1800. An empty list still keeps the width of
  // one page.
  content->set_size_delta(
      {w * static_cast<float>(std::max<size_t>(pictures.size(), 1)), content->size_delta().y});
  engine::Runtime* rt = engine::Runtime::Current();
  for (size_t i = 0; i < pictures.size() && rt && pageTemplate_.get(); ++i) {
    SceneObject* o = rt->Instantiate(pageTemplate_->object(), &content->object());
    auto* r = ui::RectTransform::Of(*o);
    r->set_anchors({0, 0.5f}, {0, 0.5f});
    // Pages are placed by their middle, measured from the row's left edge: at width 600 the first
    // sits at 300 and the second at 900.
    r->set_anchored_position({w * (static_cast<float>(i) + 0.5f), 0});
    pages_.push_back(r);
    o->SetActive(true);
    engine::ObjectRef<ui::RawImage> photo = ScreenFind<ui::RawImage>(o, "Picture");
    engine::ObjectRef<SceneObject> loading = o->FindChild("Loading");
    // The reference is passed as a parameter and not captured: a coroutine copies its parameters
    // into its own frame, while captures would die with this temporary lambda. The loop ends when
    // the page is destroyed or its spinner is hidden.
    StartRoutine([](engine::ObjectRef<SceneObject> spinner) -> engine::Routine {
      while (SceneObject* s = spinner.get()) {
        if (!s->active_self()) co_return;
        s->transform().Rotate({0, 0, 1}, -360.0f * engine::Time::Current().unscaled_delta_time());
        co_await engine::WaitNextFrame{};
      }
    }(loading));
    StartRoutine(TMBGlobalUtil::LoadProfileImage(
        pictures[i].imageUrl,
        [photo](std::shared_ptr<engine::Texture> t) { ShowPhoto(photo.get(), std::move(t)); },
        [loading](bool) {
          // Hidden whatever the result, so a failed download doesn't leave the spinner turning.
          // This also ends the spinner's routine.
          if (SceneObject* s = loading.get()) s->SetActive(false);
        },
        {}, true));
  }
  MovePage(page, true);
}

// Fits the picture to the page by its longer side and keeps its proportions. On a page 600 wide, a
// 512 x 256 image is scaled by 600 / 512 to 600 x 300. Without an image the graphic is switched
// off instead of being drawn blank.
void TMBUIProfilePictureViewer::ShowPhoto(ui::RawImage* photo, std::shared_ptr<engine::Texture> image) {
  if (!photo) return;
  // Noted before the image is moved away below, after which the pointer can no longer be tested.
  const bool has = image != nullptr;
  if (has) {
    auto* rect = ui::RectTransform::Of(photo->object());
    engine::Transform* parent = photo->object().transform().parent();
    ui::RectTransform* parentRect = parent ? ui::RectTransform::Of(parent->object()) : nullptr;
    const float side = static_cast<float>(std::max(image->width(), image->height()));
    if (parentRect && side > 0) {
      const float s = parentRect->rect().width / side;
      rect->set_size_delta({s * static_cast<float>(image->width()), s * static_cast<float>(image->height())});
    }
  }
  photo->set_texture(std::move(image));
  photo->set_enabled(has);
}

// The one place where currentPage_ changes, so the label, buttons and row position stay in step
// with it. Out-of-range pages are accepted: with three pictures, 4 becomes 3 and 0 becomes 1. With
// immediate the row jumps into place, otherwise it glides there through Settle.
void TMBUIProfilePictureViewer::MovePage(int32_t page, bool immediate) {
  StopPageSpring();
  const int32_t count = static_cast<int32_t>(pictures.size());
  // The empty list is handled apart because std::clamp requires its lower bound not to exceed the
  // upper, and 1 to 0 would break that.
  currentPage_ = count == 0 ? 0 : std::clamp(page, 1, count);
  if (ui::Text* t = pageCount_.get())
    t->set_text(std::to_string(currentPage_) + " / " + std::to_string(count));
  if (ui::Button* b = previousButton_.get()) b->object().SetActive(currentPage_ > 1);
  if (ui::Button* b = nextButton_.get()) b->object().SetActive(currentPage_ < count);
  const bool own = IsOwnProfile();
  // On the own profile Back moves left to -250, clear of the buttons at -80, 60 and 200, each 110
  // wide. On another player's profile it stands alone in the middle.
  if (ui::RectTransform* back = closeButton_.get()) back->set_anchored_position({own ? -250.0f : 0.0f, 0});
  // Page 1 holds the main picture when there is one, so deleting and marking as main are offered
  // from page 2 on.
  if (ui::Button* b = deleteButton_.get()) b->object().SetActive(own && currentPage_ > 1);
  if (ui::Button* b = markAsMainButton_.get()) b->object().SetActive(own && currentPage_ > 1);
  if (ui::Button* b = changeButton_.get()) b->object().SetActive(own);
  ui::ScrollRect* scroll = scroll_.get();
  if (!scroll) return;
  if (immediate) {
    scroll->content()->set_anchored_position({PageX(), 0});
    return;
  }
  // Set before the start because Settle clears the flag itself, and would do so at once if the row
  // already stood at its target.
  springing_ = true;
  StartRoutine("PageSpring", Settle(PageX()));
}

// Closes a share of the remaining distance each frame. The exponential makes the glide independent
// of the frame rate: two frames of 10 ms leave the same distance as one of 20 ms. Unscaled time
// keeps it moving when game time is slowed or stopped.
engine::Routine TMBUIProfilePictureViewer::Settle(float x) {
  while (true) {
    ui::ScrollRect* scroll = scroll_.get();
    if (!scroll) break;
    ui::RectTransform* content = scroll->content();
    const float now = content->anchored_position().x;
    // The share never covers the whole distance, so the row snaps to x once it is close enough.
    // Otherwise the loop would creep on.
    if (std::fabs(now - x) <= SettleEpsilon) {
      content->set_anchored_position({x, 0});
      break;
    }
    const float k =
        std::clamp(1.0f - std::exp(-SettleRate * engine::Time::Current().unscaled_delta_time()), 0.0f, 1.0f);
    content->set_anchored_position({now + (x - now) * k, 0});
    co_await engine::WaitNextFrame{};
  }
  springing_ = false;
}

// Halts both movers of the row, the scroll view's own glide and Settle, so that the next one
// starts alone.
void TMBUIProfilePictureViewer::StopPageSpring() {
  if (ui::ScrollRect* s = scroll_.get()) s->StopMovement();
  if (springing_) StopRoutine("PageSpring");
  springing_ = false;
}

void TMBUIProfilePictureViewer::SettleSwipe() {
  ui::ScrollRect* scroll = scroll_.get();
  if (!scroll) return;
  // The drag's offset from the page's resting place, negative when the row went left. On page 2 at
  // width 600 the rest is -600, so letting go at -800 gives -200, which turns to page 3 if
  // SwipeShare * 600 is below 200. A shorter drag springs back. One swipe turns one page at most,
  // and MovePage holds the ends.
  const float d = scroll->content()->anchored_position().x - PageX();
  int32_t target = currentPage_;
  if (std::fabs(d) > SwipeShare * PageWidth()) target = d < 0 ? currentPage_ + 1 : currentPage_ - 1;
  MovePage(target, false);
}

void TMBUIProfilePictureViewer::ConfirmDelete() {
  // The address is taken when the question is asked, so the answer applies to that picture even if
  // the viewer has since turned its page or closed. The confirm step looks the router up afresh
  // and doesn't need the viewer.
  const std::string url = CurrentUrl();
  if (!router_) return;
  engine::ObjectRef<TMBUIProfilePictureViewer> self(this);
  router_->evt_OKCancelPopupShow.Fire(TMBLocalization::Get("@GlobalOKCancelTitle"),
                                      TMBLocalization::Get("@ProfilePictureDelete_Confirm"),
                                      std::make_shared<TMBUIOKProcedure>([url] {
                                        if (TMBGlobalEventRouter* r = ScreensRouter())
                                          r->evt_DeleteUserPictureButtonClicked.Fire(url);
                                      }),
                                      static_cast<TMBUIWindowOKCancel_AutoCloseTag>(0), std::any(), true);
}

}  // namespace tmb
