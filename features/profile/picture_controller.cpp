/*
 * Carries a profile picture from the phone's camera or gallery to the server. A button event opens
 * the choice window, the chosen source is asked through the picture bridge, and the plugin's
 * answer comes back as a router event with two file paths. The controller then runs two passes,
 * the original first and its thumbnail second, each made of a begin request, paced pieces and an
 * end request. The awaited reply id, the file being sent and the address to be replaced are shared
 * by all these steps. Success, failure and timeout all end by deleting the local files and
 * refreshing the screens.
 */
#include "features/profile/picture_controller.h"

#include <fstream>
#include <iterator>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/state_machine.h"
#include "core/text.h"
#include "data/state/user_info.h"
#include "engine/log.h"
#include "features/profile/picture_screens.h"
#include "platform/picture_plugin.h"
#include "protocol/front/network.h"
#include "protocol/profile.tmb.h"
#include "ui/windows/framework/modal_window_controller.h"

namespace tmb {

namespace {

TMBGlobalEventRouter* PictureRouter() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->router() : nullptr;
}

void PicturePopup(const std::string& text) {
  if (TMBGlobalEventRouter* r = PictureRouter())
    r->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"), text, nullptr, true);
}

}  // namespace

// ---- the bridge ----

void TMBUserPicturePlugin::Initialize() {
  // Both callbacks are registered before the plugin is initialized, so an answer it gives from
  // then on has a receiver. They go through the bridge's static instance and capture nothing, so
  // they don't depend on the lifetime of this object.
  platform::PicturePlugin* plugin = platform::PicturePlugin::Instance();
  if (!plugin) return;
  plugin->RegisterSuccessCallBack(
      "TMBUserPicture", [](const std::string& t) { TMBUserPicture::Instance().SuccessCallBack(t); });
  plugin->RegisterErrorCallBack("TMBUserPicture",
                                [](const std::string& t) { TMBUserPicture::Instance().ErrorCallBack(t); });
  plugin->Initialize();
}

void TMBUserPicturePlugin::TakePicture() {
  if (platform::PicturePlugin* plugin = platform::PicturePlugin::Instance()) plugin->TakePicture();
}

void TMBUserPicturePlugin::PickFromGallery() {
  if (platform::PicturePlugin* plugin = platform::PicturePlugin::Instance()) plugin->PickFromGallery();
}

// The plugin's answer travels from the bridge to this object and on to the router, where the
// controller is subscribed. Without a router it is dropped.
void TMBUserPicturePlugin::SuccessCallBack(const std::string& text) {
  if (TMBGlobalEventRouter* r = PictureRouter()) r->evt_GetUserPictureSucceeded.Fire(text);
}

void TMBUserPicturePlugin::ErrorCallBack(const std::string& text) {
  if (TMBGlobalEventRouter* r = PictureRouter()) r->evt_GetUserPictureFailed.Fire(text);
}

// Stands in where there is no picture plugin: the player gets a notice, and no success or failure
// event follows.
void TMBUserPictureNull::TakePicture() {
  PicturePopup(TMBLocalization::Get("@AvailableOnMobileDevice"));
}

void TMBUserPictureNull::PickFromGallery() {
  PicturePopup(TMBLocalization::Get("@AvailableOnMobileDevice"));
}

std::unique_ptr<ITMBUserPictureImpl> TMBUserPictureImplFactory::Create() {
  // The platform layer stands in for the phone: its picture plugin is there whenever a scene runs.
  if (platform::PicturePlugin::Instance()) return std::make_unique<TMBUserPicturePlugin>();
  return std::make_unique<TMBUserPictureNull>();
}

TMBUserPicture& TMBUserPicture::Instance() {
  static TMBUserPicture bridge;
  return bridge;
}

ITMBUserPictureImpl& TMBUserPicture::Impl() {
  // The implementation is chosen at first use and then kept. A plugin that appears after that does
  // not replace the null one.
  if (!impl_) impl_ = TMBUserPictureImplFactory::Create();
  return *impl_;
}

void TMBUserPicture::Initialize() {
  Impl().Initialize();
}
void TMBUserPicture::RequestTakePicture() {
  Impl().TakePicture();
}
void TMBUserPicture::RequestPickFromGallery() {
  Impl().PickFromGallery();
}
void TMBUserPicture::SuccessCallBack(const std::string& text) {
  Impl().SuccessCallBack(text);
}
void TMBUserPicture::ErrorCallBack(const std::string& text) {
  Impl().ErrorCallBack(text);
}

// ---- the controller ----

TMBControllerPicture::TMBControllerPicture(const TMBControllerPicture& o)
    : engine::ComponentOf<TMBControllerPicture>(o),
      uiTop(o.uiTop),
      uiViewer(o.uiViewer),
      thumbnailWidth(o.thumbnailWidth),
      thumbnailHeight(o.thumbnailHeight),
      originalWidth(o.originalWidth),
      originalHeight(o.originalHeight),
      jpegQuality(o.jpegQuality) {}

void TMBControllerPicture::Awake() {
  // The newest controller to wake becomes the instance. The router has to be fetched before
  // Subscribe, which does nothing without it.
  instance_ = this;
  TMBUserPicture::Instance().Initialize();
  router_ = PictureRouter();
  Subscribe();
  // Pieces go one after another without waiting for their answers, which nobody reads.
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  if (TMBGlobalPacketFilter* filter = b ? b->PacketFilter() : nullptr)
    filter->AddExceptList(msgid::M_ReqUploadProfile);
}

void TMBControllerPicture::OnDestroy() {
  subscriptions_.Clear();
  // The instance is cleared only if it is still this one, so a controller that woke later keeps
  // its place when an older one is destroyed.
  if (instance_.get() == this) instance_.reset();
}

void TMBControllerPicture::Subscribe() {
  if (!router_) return;
  using C = TMBControllerPicture;
  subscriptions_.On(router_->evt_SceneLoadingAnimationFinished, this, &C::OnSceneLoadingAnimationFinished)
      .On(router_->evt_GetUserPictureButtonClicked, this, &C::OnClickGetUserPictureButton)
      .On(router_->evt_ChangeUserPictureButtonClicked, this, &C::OnChangeUserPictureButtonClicked)
      .On(router_->evt_DeleteUserPictureButtonClicked, this, &C::OnDeleteUserPictureButtonClicked)
      .On(router_->evt_MarkAsMainPictureButtonClicked, this, &C::OnMarkAsMainPictureButtonClicked)
      .On(router_->evt_TakePictureSelected, this, &C::OnTakePictureSelected)
      .On(router_->evt_PickPictureSelected, this, &C::OnPickPictureSelected)
      .On(router_->evt_GetUserPictureSucceeded, this, &C::OnGetUserPictureSucceeded)
      .On(router_->evt_GetUserPictureFailed, this, &C::OnGetUserPictureFailed)
      .On(router_->evt_ShowPictureViewer, this, &C::OnShowPictureViewer)
      .On(router_->evt_ClosePictureViewer, this, &C::OnClosePictureViewer)
      .On(router_->evt_NetworkRpyUploadProfileBegin, this, &C::OnUploadProfileBegin)
      .On(router_->evt_NetworkRpyUploadProfileEnd, this, &C::OnUploadProfileEnd)
      .On(router_->evt_NetworkRpyDeleteProfile, this, &C::OnDeleteProfile)
      .On(router_->evt_MyProfileUpdated, this, &C::OnMyProfileUpdated)
      .On(router_->evt_ReconnectStarted, this, &C::OnReconnectStarted);
}

TMBNetwork* TMBControllerPicture::Network() const {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->Network() : nullptr;
}

void TMBControllerPicture::Notice(const std::string& text) const {
  PicturePopup(text);
}

// False as well when no user info is held, so the profile strip is then left as it is.
bool TMBControllerPicture::InOwnHouse() const {
  const TMBGlobalUserInfo* info = GlobalUserInfo();
  return info && info->IsMyScene();
}

void TMBControllerPicture::OnSceneLoadingAnimationFinished() {
  if (InOwnHouse())
    if (TMBUIProfilePictures* top = uiTop.get()) top->UpdateProfiles();
}

void TMBControllerPicture::OnClickGetUserPictureButton() {
  // A second picture would take the place of the one being sent.
  if (Uploading()) return;
  // A free slot's picture is added: a change given up earlier names nothing to replace any more.
  willBeRemoved_.clear();
  OpenPictureWindow();
}

void TMBControllerPicture::OnChangeUserPictureButtonClicked(const std::string& url) {
  if (Uploading()) return;
  // The address of the picture to replace. It goes out with the begin and end requests of both
  // passes, and an empty one means the picture is added. It must therefore last until the upload
  // has ended.
  willBeRemoved_ = url;
  OpenPictureWindow();
}

void TMBControllerPicture::OpenPictureWindow() {
  if (TMBControllerModalWindow* windows = TMBControllerModalWindow::instance())
    windows->EnqueueWindow(TMBControllerModalWindow::Types::GetUserPicture, nullptr);
}

// Closing the window without a choice gives up the change. During an upload the address stays,
// because the end request still has to name it.
void TMBControllerPicture::OnPictureWindowClosedUnchosen() {
  if (!Uploading()) willBeRemoved_.clear();
}

// Nothing changes locally yet: the held pictures are updated in OnDeleteProfile, once the server
// has agreed.
void TMBControllerPicture::OnDeleteUserPictureButtonClicked(const std::string& url) {
  if (TMBNetwork* network = Network()) network->ReqDeleteProfile(url);
}

// The request carries the whole profile, so the current gender, birth date, memo and nickname are
// sent back unchanged beside the new main picture.
void TMBControllerPicture::OnMarkAsMainPictureButtonClicked(const std::string& url) {
  const TMBGlobalUserInfo* info = GlobalUserInfo();
  TMBNetwork* network = Network();
  if (!info || !network) return;
  const auto& me = info->MyInfo;
  // The stored nickname, never its shortened display form: the server would rename the player.
  network->ReqUpdateProfile(TranslateGender(me.Gender()), me.Birth(), me.Memo(), url, me.NickName());
}

void TMBControllerPicture::OnTakePictureSelected() {
  // The flag is set before the plugin is asked, so it already holds when the camera takes over.
  if (TMBGlobalBinder* b = TMBGlobalBinder::Existing())
    if (TMBGlobalStateMachine* state = b->State()) state->IsPausedByGame = true;
  TMBUserPicture::Instance().RequestTakePicture();
}

void TMBControllerPicture::OnPickPictureSelected() {
  if (TMBGlobalBinder* b = TMBGlobalBinder::Existing())
    if (TMBGlobalStateMachine* state = b->State()) state->IsPausedByGame = true;
  TMBUserPicture::Instance().RequestPickFromGallery();
}

void TMBControllerPicture::OnGetUserPictureSucceeded(const std::string& text) {
  // The answer holds the thumbnail's path, a line feed and the original's path; anything after a
  // second line feed is cut off. "t.jpg\no.jpg\nx" gives "t.jpg" and "o.jpg". Without a line feed
  // the whole text is the thumbnail and the original stays empty, which is refused below.
  const size_t feed = text.find('\n');
  const std::string thumbnail = text.substr(0, feed);
  std::string original = feed == std::string::npos ? std::string() : text.substr(feed + 1);
  if (const size_t next = original.find('\n'); next != std::string::npos) original.resize(next);
  // Deletes just those of the given files that lie in the plugin's folder. A failed removal is
  // ignored.
  auto removeGiven = [&] {
    std::error_code ec;
    for (const std::string& path : {thumbnail, original})
      if (!path.empty() && IsOwnPictureFile(path)) std::filesystem::remove(path, ec);
  };
  if (Uploading()) {
    // One upload at a time: the new picture's files go, the running upload stays as it is.
    engine::Log::Warning("A picture arrived while another is being sent; it is dropped");
    removeGiven();
    return;
  }
  if (thumbnail.empty() || original.empty() || !IsOwnPictureFile(thumbnail) || !IsOwnPictureFile(original)) {
    // Half an answer starts nothing: an upload of it could never end. Nor does a file outside the
    // plugin's folder: it would go to the server and be served to other players as a picture.
    removeGiven();
    willBeRemoved_.clear();
    Notice(TMBLocalization::Get("@ProfilePictureRead_Failed"));
    return;
  }
  thumbnailFile_ = thumbnail;
  originalFile_ = original;
  // Stopping the routine first leaves one delayed start at most, working on the paths just stored.
  StopRoutine("DelayUploadPictureProc");
  StartRoutine("DelayUploadPictureProc", DelayUploadPictureProc());
}

void TMBControllerPicture::OnGetUserPictureFailed(const std::string& text) {
  // No picture came: a change asked for is given up with it.
  if (!Uploading()) willBeRemoved_.clear();
  // A cancel by the player needs no popup; any other text is shown as it came.
  if (text.find("cancelled") != std::string::npos) return;
  Notice(text);
}

// Starts the first pass, for the original. The server-side name is the file's stem, so
// "pics/123.jpg" is sent as "123".
engine::Routine TMBControllerPicture::DelayUploadPictureProc() {
  co_await engine::WaitSeconds{UploadDelaySeconds};
  uploadFile_ = originalFile_;
  targetFileName_ = FileStem(originalFile_);
  SendBegin();
}

// Opens either pass; uploadFile_ and targetFileName_ must be set before. The last argument is 1
// for the thumbnail pass and 0 for the original.
void TMBControllerPicture::SendBegin() {
  TMBNetwork* network = Network();
  if (network) network->ReqUploadProfileBegin(targetFileName_, willBeRemoved_, UploadThumbnailFlag() ? 1 : 0);
  // Called even without a network, because AwaitReply is what turns that case into a failed
  // upload.
  AwaitReply(network, msgid::M_RpyUploadProfileBegin);
}

void TMBControllerPicture::AwaitReply(TMBNetwork* network, int32_t replyId) {
  // A request that did not go out (no connection) is answered by nobody.
  if (!network || !network->LastSendWentOut()) return FailUpload(replyId);
  // The reply handlers accept just the reply noted here. A new wait restarts the limit, so each
  // request gets the full time.
  awaiting_ = replyId;
  StopRoutine("UploadReplyLimit");
  StartRoutine("UploadReplyLimit", ReplyLimit(replyId));
}

engine::Routine TMBControllerPicture::ReplyLimit(int32_t replyId) {
  // A limit on the server's answer: on the deadline clock.
  co_await engine::WaitDeadlineSeconds{ReplyLimitSeconds};
  // The awaited reply has come, or the upload has moved on or ended, so this limit no longer
  // applies.
  if (awaiting_ != replyId) co_return;
  // The request's pair is let go, so that the next try is not held back behind an answer never coming.
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  if (TMBGlobalPacketFilter* filter = b ? b->PacketFilter() : nullptr) filter->PerformReply(replyId);
  FailUpload(replyId);
}

// Between requests, while pieces go out or the start is delayed, no reply is awaited. The failure
// is then reported under the begin reply's id.
void TMBControllerPicture::OnReconnectStarted() {
  // What was sent before the connection dropped gets no answer on the new one.
  if (Uploading()) FailUpload(awaiting_ != 0 ? awaiting_ : msgid::M_RpyUploadProfileBegin);
}

// Ends the upload from any stage. It can be reached from inside each of the three routines it
// stops, and each of them makes that call its last step. Keep it so: code placed after the call
// might not run.
void TMBControllerPicture::FailUpload(int32_t replyId) {
  for (const char* routine : {"DelayUploadPictureProc", "UploadProfile", "UploadReplyLimit"})
    StopRoutine(routine);
  // With nothing awaited, a reply that arrives late fails the handlers' check and cannot revive
  // the upload.
  awaiting_ = 0;
  if (TMBNetwork* network = Network())
    network->showErrorMessage(TMBLocalization::Get("@ProfilePictureUpload_Failed"), replyId, 0);
  EndUpload();
}

void TMBControllerPicture::OnUploadProfileBegin(const M_RpyUploadProfileBegin* reply) {
  // Drops replies that belong to no current wait. A second begin reply, for example, finds
  // awaiting_ already 0 and cannot start the pieces twice.
  if (!reply || !Uploading() || uploadFile_.empty() || awaiting_ != msgid::M_RpyUploadProfileBegin) return;
  awaiting_ = 0;
  StopRoutine("UploadReplyLimit");
  if (reply->Result() != M_RpyUploadProfileBegin::Types::Result::RESULT_SUCCESS) {
    // Refused (a full set of pictures among the reasons): the upload ends without a word.
    willBeRemoved_.clear();
    // Unlike EndUpload, this path fires no profile event, since nothing in the profile has
    // changed.
    DeleteImages();
    if (TMBUIProfilePictures* top = uiTop.get()) top->EndUploading();
    UpdateUI();
    return;
  }
  // The screen's upload display starts with the original's pass and stays up through the
  // thumbnail's, so the second begin must not start it again.
  if (!UploadThumbnailFlag())
    if (TMBUIProfilePictures* top = uiTop.get()) top->BeginUploading(reply->DeleteUrl());
  StopRoutine("UploadProfile");
  StartRoutine("UploadProfile", UploadProfile(uploadFile_));
}

// The path is taken by value because the routine outlives the call that starts it, while
// uploadFile_ can change or be cleared in between.
engine::Routine TMBControllerPicture::UploadProfile(std::string path) {
  std::error_code ec;
  // A file of exactly MaxUploadBytes still passes. When the size can't be read, ec is set and the
  // upload ends below.
  const uintmax_t size = std::filesystem::file_size(path, ec);
  std::ifstream in(path, std::ios::binary);
  if (ec || !in || size > MaxUploadBytes) {
    // Nothing of the pass goes out; the upload ends here rather than waiting for an end reply.
    Notice(TMBLocalization::Get("@ProfilePictureRead_Failed"));
    EndUpload();
    co_return;
  }
  // The file is read whole before the first wait, so the pieces no longer depend on the file
  // itself. The size limit above bounds the memory used.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A copy, so that all pieces and the end request of this pass carry the same name.
  const std::string fileName = targetFileName_;
  size_t at = 0;
  // Cuts the next piece and moves on; an empty piece means the end. With a chunk size of 1000, a
  // file of 2500 bytes gives 1000, 1000, 500 and then nothing. The position never passes the size,
  // so the subtraction can't wrap.
  auto next = [&bytes, &at] {
    const size_t n = std::min<size_t>(UPLOAD_CHUNK_SIZE, bytes.size() - at);
    std::vector<uint8_t> piece(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                               bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
    return piece;
  };
  std::vector<uint8_t> piece = next();
  // Spreads the sending over time: the first piece goes after one fixed step and each later one
  // two steps after the last. Three pieces go at steps 1, 3 and 5, and the end request at step 7.
  // An empty file goes straight to the end request.
  co_await engine::WaitFixedStep{};
  while (!piece.empty()) {
    // The network is looked up for each piece, since it may have gone during a wait.
    if (TMBNetwork* network = Network()) network->ReqUploadProfile(fileName, piece);
    co_await engine::WaitFixedStep{};
    std::vector<uint8_t> following = next();
    co_await engine::WaitFixedStep{};
    piece = std::move(following);
  }
  TMBNetwork* network = Network();
  if (network) network->ReqUploadProfileEnd(fileName, willBeRemoved_, UploadThumbnailFlag() ? 1 : 0);
  // Waiting starts once all pieces are out, so the reply limit does not count the time spent
  // sending them.
  AwaitReply(network, msgid::M_RpyUploadProfileEnd);
}

void TMBControllerPicture::OnUploadProfileEnd(const M_RpyUploadProfileEnd* reply) {
  // The same check as for the begin reply: a duplicate or late end reply changes nothing.
  if (!reply || !Uploading() || uploadFile_.empty() || awaiting_ != msgid::M_RpyUploadProfileEnd) return;
  awaiting_ = 0;
  StopRoutine("UploadReplyLimit");
  using R = M_RpyUploadProfileEnd::Types::Result;
  // The original is up, so the thumbnail pass begins. Its name comes from the address the server
  // gave the original, which ties the two together. The held profile stays untouched, and
  // willBeRemoved_ is kept because the second pass sends it again.
  if (reply->Result() == R::RESULT_SUCCESS && !UploadThumbnailFlag()) {
    uploadFile_ = thumbnailFile_;
    targetFileName_ = ThumbnailName(reply->UploadUrl());
    SendBegin();
    return;
  }
  if (reply->Result() == R::RESULT_SUCCESS) {
    if (TMBGlobalUserInfo* info = GlobalUserInfo()) {
      auto& me = info->MyInfo;
      // An added picture takes the server's whole list, while a replaced one is swapped in place
      // by its old and new address.
      if (willBeRemoved_.empty()) {
        // A reply without the main picture's address keeps the one held.
        if (reply->HasUrl()) me.SetMyMainProfileImage(reply->Url());
        me.UpdateProfilePicture(
            std::vector<std::string>(reply->ProfileUrlList().begin(), reply->ProfileUrlList().end()));
      } else if (reply->HasUploadUrl()) {
        // Without the new address the replaced picture keeps its own; the next profile read brings it.
        me.ChangeProfilePicture(reply->DeleteUrl(), reply->UploadUrl());
      }
    }
    // The picture is whole once its thumbnail pass has ended.
    if (router_) router_->evt_MyProfilePictureUploaded.Fire();
  } else if (TMBNetwork* network = Network()) {
    // A failed end in either pass comes here. The held pictures stay as they were, even if the
    // original had already gone up.
    network->showErrorMessage(TMBLocalization::Get("@ProfilePictureUpload_Failed"),
                              msgid::M_RpyUploadProfileEnd, static_cast<int32_t>(reply->Result()));
  }
  EndUpload();
}

// The common end after success and failure. The address and files are cleared before the event, so
// a listener finds no leftovers of this upload. The upload display is closed before UpdateUI draws
// the pictures again.
void TMBControllerPicture::EndUpload() {
  willBeRemoved_.clear();
  DeleteImages();
  if (router_) router_->evt_MyProfileUpdated.Fire();
  if (TMBUIProfilePictures* top = uiTop.get()) top->EndUploading();
  UpdateUI();
}

void TMBControllerPicture::OnDeleteProfile(const M_RpyDeleteProfile* reply) {
  if (!reply) return;
  if (reply->Result() != M_RpyDeleteProfile::Types::Result::RESULT_SUCCESS) {
    if (TMBNetwork* network = Network())
      network->showErrorMessage(TMBLocalization::Get("@ProfilePictureDelete_Failed"),
                                msgid::M_RpyDeleteProfile, static_cast<int32_t>(reply->Result()));
    return;
  }
  // The held list is replaced by the server's, not edited, so it matches the server even if other
  // pictures changed too.
  if (TMBGlobalUserInfo* info = GlobalUserInfo()) {
    // A reply without the main picture's address keeps the one held.
    if (reply->HasUrl()) info->MyInfo.SetMyMainProfileImage(reply->Url());
    info->MyInfo.UpdateProfilePicture(
        std::vector<std::string>(reply->ProfileUrlList().begin(), reply->ProfileUrlList().end()));
  }
  UpdateUI();
}

void TMBControllerPicture::OnShowPictureViewer(const std::string& kakaoId, int32_t page, bool bringToTop) {
  OpenProfilePictureViewer(kakaoId, page, bringToTop);
}

void TMBControllerPicture::OpenProfilePictureViewer(const std::string& kakaoId, int32_t page,
                                                    bool bringToTop) {
  if (TMBUIProfilePictureViewer* viewer = uiViewer.get()) viewer->Open(kakaoId, page, bringToTop);
}

void TMBControllerPicture::OnClosePictureViewer() {
  if (TMBUIProfilePictureViewer* viewer = uiViewer.get()) viewer->Close();
}

// The strip shows the player's own pictures and is redrawn in the own house alone. The viewer is
// refreshed whatever house is shown.
void TMBControllerPicture::UpdateUI() {
  if (InOwnHouse())
    if (TMBUIProfilePictures* top = uiTop.get()) top->UpdateProfiles();
  if (TMBUIProfilePictureViewer* viewer = uiViewer.get()) viewer->UpdateList();
}

// Both paths are forgotten even if a file could not be removed or lies outside the plugin's
// folder. Clearing uploadFile_ also makes the begin and end handlers ignore further replies.
void TMBControllerPicture::DeleteImages() {
  std::error_code ec;
  for (std::string* path : {&thumbnailFile_, &originalFile_}) {
    if (!path->empty() && IsOwnPictureFile(*path)) std::filesystem::remove(*path, ec);
    path->clear();
  }
  uploadFile_.clear();
}

// Decides whether a file may be uploaded or deleted. The status is read without following links,
// so a path that is itself a link is refused, as are folders and missing files.
bool TMBControllerPicture::IsOwnPictureFile(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec))) return false;
  // Resolves ".." and linked folders on both sides before comparing. With the folder "/data/pics",
  // the path "/data/pics/../x.jpg" becomes "/data/x.jpg" and is refused.
  const std::filesystem::path file = std::filesystem::weakly_canonical(path, ec);
  if (ec) return false;
  const std::filesystem::path folder =
      std::filesystem::weakly_canonical(platform::PicturePlugin::PictureFolder(), ec);
  // An empty folder would count as the beginning of every path, so it is refused.
  if (ec || folder.empty()) return false;
  // Inside the folder itself or one of its sub-folders.
  const auto [f, p] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
  // The paths are compared part by part, not by characters: "/data/pics/sub/a.jpg" lies inside
  // "/data/pics", but "/data/pics2/a.jpg" does not. The second test refuses the folder itself.
  return f == folder.end() && p != file.end();
}

// Drops the folders and the last extension only: "pics/a.b.jpg" gives "a.b".
std::string TMBControllerPicture::FileStem(const std::string& path) {
  return std::filesystem::path(path).stem().string();
}

// Takes the last part of the address, without its extension and "_large" marks:
// "pics/77_large.jpg" becomes "77". An address without a slash is used whole.
std::string TMBControllerPicture::ThumbnailName(const std::string& uploadUrl) {
  std::string name = uploadUrl.substr(
      uploadUrl.find_last_of('/') == std::string::npos ? 0 : uploadUrl.find_last_of('/') + 1);
  if (const size_t dot = name.find_last_of('.'); dot != std::string::npos) name.resize(dot);
  static const std::string large = "_large";
  // Each search starts again from the front, so a mark formed by joining the two ends is removed
  // too: "a_la_largerge" becomes "a_large" and then "a".
  for (size_t at = name.find(large); at != std::string::npos; at = name.find(large))
    name.erase(at, large.size());
  return name;
}

}  // namespace tmb
