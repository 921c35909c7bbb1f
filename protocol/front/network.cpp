/*
 * Drives the front's connection through contentState, keeps the server clock's offset and puts up
 * the common popups. Connect, Reconnect and AbandonConnect work on that state before or around
 * their transport calls, and the transport answers through OnConnect, OnConnectFail and
 * OnDisconnect, which read it to choose the next one. A state must therefore be set before the
 * transport is called. Time replies pass through AfterTimeReply, whose offset the time conversions
 * then use. Popups need the router and are dropped without one.
 */
#include "protocol/front/network.h"

#include <cmath>
#include <utility>

#include "core/global_binder.h"
#include "core/ok_procedure.h"
#include "core/seam_registry.h"
#include "core/state_machine.h"
#include "core/text.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/settings.h"
#include "platform/message_box.h"
#include "protocol/front/redact.h"

namespace tmb {

namespace {
// Changing this key would leave the ids already stored on devices unread, and SavedUserId would
// return an empty string for them.
constexpr const char* kUserIdKey = "USERID";
}

// A front copies this address when it is constructed, so a change has to come before that to reach
// it.
std::string& TMBNetwork::ConfiguredServerAddress() {
  static std::string address = "game.tamblet.example";
  return address;
}

// The slot itself is returned, empty until someone fills it. A front copies the pointer at
// construction, so replacing it later does not reach a front already made.
std::shared_ptr<TMBNetworkState>& TMBNetwork::DefaultState() {
  static std::shared_ptr<TMBNetworkState> state;
  return state;
}

namespace {

const TMBSeamRegistration kFrontState{
    "TMBNetwork.state", [] {
      // Shutdown is tested first, so that this check does not ask for the binder while it is going
      // away.
      TMBGlobalBinder* b = TMBGlobalBinder::IsShuttingDown() ? nullptr : TMBGlobalBinder::instance();
      return b && b->Network() && b->Network()->state != nullptr;
    }};

}  // namespace

TMBNetwork::TMBNetwork(NetworkService* service)
    : SERVER_ADDR(ConfiguredServerAddress()), SERVER_PORTS{DEFAULT_PORT}, state(DefaultState()) {
  // With the default slot empty the front gets a state of its own; the slot stays empty.
  if (!state) state = std::make_shared<TMBNetworkState>();
  const engine::DeviceInfo device = engine::Application::Device();
  // Four fields parted by tabs: an empty one still keeps its tab, so the positions hold.
  DEVICE_INFO = device.operating_system + "\t" + device.model + "\t" + device.name + "\t" + device.unique_id;
  contentState = ContentState::STATE_NOT_CONNECTED;
  facade_ = service;
  if (service) service->SetContent(this);
  if (TMBGlobalBinder* binder = TMBGlobalBinder::instance()) router = binder->router();
}

// The message box may outlive the front, so its callback is taken off here, or it would call into
// a destroyed object.
TMBNetwork::~TMBNetwork() {
  if (platform::MessageBox* box = platform::MessageBox::Existing()) box->RemoveMessageCallback(this);
}

std::string TMBNetwork::SavedUserId() {
  return engine::Settings::Game().GetString(kUserIdKey, "");
}

void TMBNetwork::SetSavedUserId(const std::string& id) {
  engine::Settings::Game().SetString(kUserIdKey, id);
  engine::Settings::Game().Save();
}

// Changes the identity in memory only: 42 gives "Player42", while the stored user id stays as it
// was.
void TMBNetwork::TemporarySetAGuid(int32_t aguid) {
  AGUID = aguid;
  USERID = "Player" + std::to_string(aguid);
}

int32_t TMBNetwork::GetRandomSeverPort() const {
  if (SERVER_PORTS.empty()) return DEFAULT_PORT;
  return SERVER_PORTS[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(SERVER_PORTS.size())))];
}

// ---- connection ----

void TMBNetwork::Connect() {
  // Forgets the address of an earlier connection; until OnConnect fills it in again, Reconnect
  // falls back to SERVER_ADDR.
  connectingIP.reset();
  connectingPort = GetRandomSeverPort();
  contentState = ContentState::STATE_TRYING_DNS;
  if (NetworkService* s = facade_.get())
    s->Connect(SERVER_ADDR, connectingPort);
  else
    engine::Log::Error("No transport to connect with");
}

void TMBNetwork::Disconnect() {
  if (NetworkService* s = facade_.get()) s->Disconnect();
}

// Starts only from a closed or failed connection. True says that the attempt was begun, not that
// it succeeded.
bool TMBNetwork::Reconnect() {
  if (contentState != ContentState::STATE_NOT_CONNECTED &&
      contentState != ContentState::STATE_FAILED_CONNECT) {
    return false;
  }
  // An address that is still held is used again together with its port; a new port is drawn only
  // when there is none.
  if (!connectingIP) {
    connectingIP = SERVER_ADDR;
    connectingPort = GetRandomSeverPort();
  }
  contentState = ContentState::STATE_TRYING_RECONNECT;
  if (NetworkService* s = facade_.get()) s->Connect(*connectingIP, connectingPort);
  return true;
}

void TMBNetwork::AbandonConnect() {
  if (contentState != ContentState::STATE_TRYING_DNS && contentState != ContentState::STATE_TRYING_REDIRECT &&
      contentState != ContentState::STATE_TRYING_RECONNECT)
    return;
  NetworkService* s = facade_.get();
  if (s) s->Disconnect();
  OnConnectFail(s);
}

void TMBNetwork::OnConnect(NetworkService* service) {
  // Subscribers of the connect callback still see the trying state.
  NetworkServiceContentBase::OnConnect(service);
  switch (contentState) {
    case ContentState::STATE_TRYING_DNS:
      // Kept so that a later Reconnect goes to the same machine without looking the name up again.
      connectingIP = service ? service->LastSuccessfulIP() : std::string();
      contentState = ContentState::STATE_CONNECTED_DNS;
      break;
    case ContentState::STATE_TRYING_RECONNECT:
      contentState = ContentState::STATE_CONNECTED_IP;
      break;
    case ContentState::STATE_TRYING_REDIRECT:
      contentState = ContentState::STATE_CONNECTED_REDIRECT;
      break;
    default:
      break;
  }
}

void TMBNetwork::OnConnectFail(NetworkService* service) {
  // Reports an attempt's failure once: a second call finds STATE_FAILED_CONNECT and returns.
  if (contentState != ContentState::STATE_TRYING_DNS && contentState != ContentState::STATE_TRYING_REDIRECT &&
      contentState != ContentState::STATE_TRYING_RECONNECT) {
    return;
  }
  contentState = ContentState::STATE_FAILED_CONNECT;
  NetworkServiceContentBase::OnConnectFail(service);
}

void TMBNetwork::OnDisconnect(NetworkService* service) {
  if (contentState == ContentState::STATE_TRYING_REDIRECT) {
    // The exchange uses the flag up, so one disconnect alone starts the connect to the other
    // server. The base handler is not called for this planned leave.
    if (std::exchange(leavingForRedirect_, false) && connectingIP) {
      if (NetworkService* s = facade_.get()) s->Connect(*connectingIP, connectingPort);
      return;
    }
    // The other server closed before its key came: connecting to it again would go on for ever, unseen.
    if (connectingIP) return OnConnectFail(service);
  }
  // Set before the base call, so that a Reconnect made from within it passes its state check.
  contentState = ContentState::STATE_NOT_CONNECTED;
  // No reply comes on a closed connection: the placement saves awaiting one answer nothing later.
  sentPlacements_.clear();
  NetworkServiceContentBase::OnDisconnect(service);
}

void TMBNetwork::ExitGameCallback(int32_t, int32_t msgResult) {
  if (msgResult == platform::MessageBox::RESULT_OK) engine::Application::Quit();
  if (platform::MessageBox* box = platform::MessageBox::Existing()) box->RemoveMessageCallback(this);
}

// ---- server time ----

double TMBNetwork::GetSystemTime() {
  return TMBClock::GetSystemTime();
}

// `cool_time` is on the server's clock. With an offset of 5, a cool time of 1000 falls at 995 on
// the device: at 980 there are 15 seconds left, from 995 on 0.
double TMBNetwork::GetCoolTime(double cool_time) const {
  const double t = cool_time - deltaToServerTime;
  const double now = GetSystemTime();
  return now < t ? t - now : 0.0;
}

// Rounds down, also below zero, where a plain cast would round up: -0.5 becomes -1. The value must
// be finite and fit 64 bits.
TMBDateTime TMBNetwork::GetDateTime(double totalSeconds) {
  return TMBDateTime::FromCivilSeconds(static_cast<int64_t>(std::floor(totalSeconds)));
}

TMBDateTime TMBNetwork::GetServerDateTime() const {
  return TMBClock::ToDeviceLocal(GetServerTime());
}

void TMBNetwork::AfterTimeReply(std::optional<double> svrtime, std::optional<double> loctime) {
  // A time left out, or one outside the calendar (1970 to 9999), is no reading: taken, it would move
  // every clock of the game, and the dates made of it would not fit their 64-bit ticks.
  constexpr auto kLastSecond = static_cast<double>(TMBDateTime::kLastCivilSecond);
  // A NaN fails both comparisons and so is refused as well.
  auto isTime = [](const std::optional<double>& t) { return t && *t >= 0 && *t <= kLastSecond; };
  if (!isTime(svrtime) || !isTime(loctime)) {
    engine::Log::Warning("A time reply without both of its times; the server's clock offset stays");
    return;
  }
  // `loctime` is on the device's clock. With svrtime 1010, loctime 1000 and the device now at
  // 1002, the offset is 10 and the latency 2.
  deltaToServerTime = *svrtime - *loctime;
  latency = GetSystemTime() - *loctime;
  // The core's time helpers read the same offset.
  TMBClock::SetDeltaToServerTime(deltaToServerTime);
}

// ---- popups ----

std::shared_ptr<TMBUIOKProcedure> TMBNetwork::MakeOK(std::function<void()> action) const {
  return std::make_shared<TMBUIOKProcedure>(std::move(action));
}

// `message` is a format text that takes the field number and the error code, in that order.
void TMBNetwork::showErrorMessage(const std::string& message, int32_t fieldNumber, int32_t errorCode) {
  if (!router) return;
  router->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"),
                                   TMBFormat(message, fieldNumber, errorCode), nullptr, false);
}

void TMBNetwork::showErrorMessage(int32_t fieldNumber, int32_t errorCode) {
  showErrorMessage(TMBLocalization::Get("@CommonFail2"), fieldNumber, errorCode);
}

// The title is a localization key, but the body is shown as given and must already be in the
// player's language.
void TMBNetwork::ShowQuitPopup(const std::string& titleKey, const std::string& body) {
  if (!router) return;
  router->evt_NotifyPopupShow.Fire(TMBLocalization::Get(titleKey), body,
                                   MakeOK([] { engine::Application::Quit(); }), false);
}

bool TMBNetwork::Send(int32_t id, const Message& msg) {
  if (engine::Log::Level() <= engine::LogLevel::kDebug) engine::Log::Debug("send " + TMBRedactedText(msg));
  return sendCommand(id, msg);
}

// Tells of the latest send only, so ask before anything else is sent.
bool TMBNetwork::LastSendWentOut() const {
  return LastSendAdmission() == TMBSendAdmission::Sent;
}

void TMBNetwork::SetUpdatingMap(bool on) {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  if (b && b->State()) b->State()->IsUpdatingMap = on;
}

}  // namespace tmb
