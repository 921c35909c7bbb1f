/*
 * Carries the game's messages over one of two transports and passes what comes back to the
 * attached content. Init builds the TCP connection and adds the HTTPS session when an endpoint is
 * set; the calls below then try the session first and fall back to the connection. Frames from
 * both meet in Dispatch and go on to the content's DispatchFrame, while sendCommand takes messages
 * the other way. Those two content methods share the packet filter: one asks it to admit a
 * command, the other settles it when the reply's tag arrives.
 */
#include "net/front/network_service.h"

#include <cctype>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "net/https/https_session.h"
#include "net/https/session_seams.h"
#include "net/tcp/pb_conn.h"

namespace tmb {

// Init reads this once to choose the transport, so it has to be set before Init runs.
std::string& NetworkService::RequestEndpoint() {
  static std::string endpoint;
  return endpoint;
}

std::optional<std::string> NetworkService::SchemaFromResources() {
  auto asset = engine::Resources::Load<engine::TextAsset>("Porting/ZuroveWire");
  if (!asset) return std::nullopt;
  return std::string(asset->text());
}

std::string& NetworkService::CertificatePin() {
  static std::string pin;
  return pin;
}

// Defined here and not in the header because unique_ptr needs the complete transport types to
// destroy them, and the header merely forward-declares those.
NetworkService::NetworkService() = default;
NetworkService::~NetworkService() = default;

bool NetworkService::UsesNonKakaoHttps() const {
  return httpsSession_ && !httpsSession_->UsesKakaoAuthentication();
}

bool NetworkService::RecentDisconnect() const {
  return httpsSession_ && httpsSession_->RecentDisconnect();
}

HttpSender& NetworkService::SenderOverride() {
  static HttpSender sender;
  return sender;
}

namespace {
// True for an empty string too. The cast matters: isspace is undefined for a negative char.
bool Blank(const std::string& s) {
  for (char c : s)
    if (!std::isspace(static_cast<unsigned char>(c))) return false;
  return true;
}
}  // namespace

void NetworkService::Init() {
  if (initialized_) return;
  // Set before the work starts, so that a repeated call cannot build the transports or add their
  // handlers a second time.
  initialized_ = true;
  connection_ = std::make_unique<PBConn>();
  connection_->OnConnectCallback.Add([this] { OnConnect.Call(this); });
  connection_->OnConnectFailCallback.Add([this] { OnConnectFail.Call(this); });
  connection_->OnDisconnectCallback.Add([this] { OnDisconnect.Call(this); });
  connection_->OnErrorCallback.Add(
      [](const std::string& e) { engine::Log::Error("TCP connection failed: " + e); });
  connection_->SetDispatch([this](int id, const uint8_t* body, int size) {
    Dispatch(id, std::span<const uint8_t>(body, static_cast<size_t>(size)), 0, size);
  });
  const std::string endpoint = RequestEndpoint();
  // A blank endpoint ends the setup here: httpsSession_ stays null, which is what the other
  // methods test to choose TCP.
  if (Blank(endpoint)) return;
  auto text = schemaSource();
  if (!text) throw std::logic_error("Go RPC schema is missing");
  auto schema = engine::RunTask([t = std::move(*text)]() -> std::shared_ptr<const ZuroveRpcCodec> {
    Json doc = Json::parse(t);
    return std::make_shared<const ZuroveRpcCodec>(ZuroveRpcCodec::Object(doc));
  });
  bool windows = engine::Application::platform() == engine::Platform::kWindows;
  ZuroveHttpsSession::Options o;
  o.url = endpoint;
  o.schema = schema;
  o.certificateHash = CertificatePin();
  o.resumeFile = SessionAccount::Current().ResumePath();
  o.send = SenderOverride() ? SenderOverride() : HttpSender(&ZuroveKilnHttp::Send);
  o.enableRealtime = true;
  o.useKakaoAuthentication = false;
  o.decodeInitialLists = windows;
  httpsSession_ = std::make_unique<ZuroveHttpsSession>(std::move(o));
  // The session feeds the same three lists as the connection above, so a listener need not know
  // which transport runs.
  httpsSession_->Opened.Subscribe([this] { OnConnect.Call(this); });
  httpsSession_->FailedToOpen.Subscribe([this] { OnConnectFail.Call(this); });
  httpsSession_->Closed.Subscribe([this] { OnDisconnect.Call(this); });
  httpsSession_->Error.Subscribe([](const std::string& e) { engine::Log::Error(e); });
  httpsSession_->Message.Subscribe([this](int32_t tag, const std::vector<uint8_t>& bytes) {
    Dispatch(tag, bytes, 0, static_cast<int32_t>(bytes.size()));
  });
}

// With no content attached the message is dropped here, before the packet filter or the router's
// events hear of it.
void NetworkService::Dispatch(int32_t tag, std::span<const uint8_t> buff, int32_t offset, int32_t size) {
  if (content_) content_->DispatchFrame(tag, buff, offset, size);
}

void NetworkService::Update() {
  if (httpsSession_) {
    httpsSession_->Update();
  } else if (connection_) {
    connection_->Update();
  }
}

void NetworkService::OnDestroy() {
  Disconnect();
  if (httpsSession_) httpsSession_->Dispose();
}

// Over HTTPS the host and port are ignored: the address was set from the endpoint in Init.
bool NetworkService::Connect(const std::string& hostName, int port) {
  if (httpsSession_) {
    // The service is made before the boot fixes where the guest session is kept.
    httpsSession_->SetResumeFile(SessionAccount::Current().ResumePath());
    return httpsSession_->Connect();
  }
  return connection_ && connection_->Connect(hostName, port);
}

bool NetworkService::Connected() const {
  if (httpsSession_) return httpsSession_->Connected();
  return connection_ && connection_->Connected();
}

// Over TCP either of two key states will do; in another state this is false although Connected()
// is true, and sendCommand then returns false without raising an error.
bool NetworkService::ReadyToSend() const {
  if (!Connected()) return false;
  if (httpsSession_ || !connection_) return true;
  const CipherState state = connection_->State();
  return state == CipherState::STATE_RECEIVED_KEY || state == CipherState::STATE_SENT_KEY;
}

void NetworkService::Disconnect() {
  if (httpsSession_) {
    httpsSession_->Disconnect();
  } else if (connection_) {
    connection_->Disconnect();
  }
}

void NetworkService::SendCommand(int32_t cmd, std::span<const uint8_t> bytes) {
  if (httpsSession_) {
    httpsSession_->Send(cmd, bytes);
  } else if (connection_) {
    connection_->SendMsg(cmd, bytes);
  }
}

std::string NetworkService::LastSuccessfulIP() const {
  if (httpsSession_) return httpsSession_->Host();
  return connection_ ? connection_->LastSuccessfulIP().value_or("") : "";
}

// The old content is detached first, so its handlers are off the three lists before the new one
// adds its own.
void NetworkService::SetContent(NetworkServiceContentBase* content) {
  if (content_) content_->Detach(this);
  content_ = content;
  if (content_) content_->Attach(this);
}

void NetworkService::PrepareReady() {
  if (httpsSession_) httpsSession_->PrepareReady();
}
void NetworkService::HoldIntroLogin(bool hold) {
  if (httpsSession_) httpsSession_->SetWaitForTitle(hold);
}
void NetworkService::StartQueuedTreeLoad() {
  if (httpsSession_) httpsSession_->StartQueuedTreeLoad();
}
void NetworkService::PrepareInitialReads() {
  if (httpsSession_) httpsSession_->PrepareInitialReads();
}

// ---- content ----

NetworkServiceContentBase::~NetworkServiceContentBase() {
  // Never leave the facade pointing at a destroyed front.
  if (NetworkService* s = attachedTo_.get(); s && s->Content() == this) s->SetContent(nullptr);
}

// Leaves networkService_ unset until the next connect event, so content attached to a service
// already up answers false from Connected() and sendCommand until then.
void NetworkServiceContentBase::Attach(NetworkService* service) {
  attachedTo_ = service;
  connectId_ = service->OnConnect.Add([this](NetworkService* ns) { OnConnect(ns); });
  failId_ = service->OnConnectFail.Add([this](NetworkService* ns) { OnConnectFail(ns); });
  disconnectId_ = service->OnDisconnect.Add([this](NetworkService* ns) { OnDisconnect(ns); });
}

void NetworkServiceContentBase::Detach(NetworkService* service) {
  networkService_.reset();
  service->OnConnect.Remove(connectId_);
  service->OnConnectFail.Remove(failId_);
  service->OnDisconnect.Remove(disconnectId_);
  connectId_ = failId_ = disconnectId_ = 0;
  attachedTo_.reset();
}

void NetworkServiceContentBase::OnConnect(NetworkService* service) {
  // Stored before the callbacks run, so that a callback can already send. A disconnect does not
  // clear it, which is why Connected() asks the service as well.
  networkService_ = service;
  ConnectCallback.Call(this);
}
void NetworkServiceContentBase::OnConnectFail(NetworkService*) {
  ConnectFailCallback.Call(this);
}
void NetworkServiceContentBase::OnDisconnect(NetworkService*) {
  DisconnectCallback.Call(this);
}

bool NetworkServiceContentBase::Connected() const {
  NetworkService* s = networkService_.get();
  return s && s->Connected();
}

// Tells whether there was a usable connection, not whether bytes went out: a command the filter
// holds back also returns true, and LastSendAdmission() shows the difference. The two early exits
// clear that record, so it does not carry an older command's answer.
bool NetworkServiceContentBase::sendCommand(int32_t cmd, const Message& msg) {
  NetworkService* s = networkService_.get();
  TMBGlobalBinder* binder = TMBGlobalBinder::instance();
  TMBGlobalEventRouter* router = binder ? binder->router() : nullptr;
  if (!s || !s->Connected()) {
    // Nothing to cut: a connect under way (the connection being won back) is left to end on its own.
    lastAdmission_.reset();
    if (router)
      router->evt_Error.Fire(TMBErrorCode::ERROR_NETWORK_DISCONNECTED,
                             TMBLocalization::Get("@DisconnectedToServer"), false);
    return false;
  }
  // Up but still waiting for the server's key: the message cannot go out yet, and the connection
  // under way stays.
  if (!s->ReadyToSend()) {
    lastAdmission_.reset();
    return false;
  }
  TMBGlobalPacketFilter* filter = binder ? binder->PacketFilter() : nullptr;
  TMBSendAdmission admission = filter ? filter->Admit(cmd) : TMBSendAdmission::Sent;
  lastAdmission_ = admission;
  if (admission == TMBSendAdmission::Sent) {
    // Announced before the bytes are handed over, so that listeners hear of the send ahead of its
    // reply. The message is serialized after admission, which spares the work for one held back.
    if (router) router->evt_NetworkPacketSent.Fire(cmd);
    auto bytes = msg.ToByteArray();
    s->SendCommand(cmd, bytes);
  }
  return true;
}

bool NetworkServiceContentBase::sendCommand(const std::string&, const std::vector<std::string>&) {
  return false;
}

void NetworkServiceContentBase::DispatchFrame(int32_t tag, std::span<const uint8_t> buff, int32_t offset,
                                              int32_t size) {
  TMBGlobalBinder* binder = TMBGlobalBinder::instance();
  if (TMBGlobalEventRouter* router = binder ? binder->router() : nullptr)
    router->evt_NetworkPacketArriving.Fire(tag);
  // The handler runs before the filter is settled below, so the request it answers has not been
  // reported as answered yet.
  const bool parsed = DispatchMessage(tag, buff, offset, size);
  if (!binder) return;
  // A body that did not parse still settles its request (the filter has no time-out, so the request
  // would stay blocked for the run), but it is not announced as received.
  if (TMBGlobalPacketFilter* filter = binder->PacketFilter()) filter->PerformReply(tag);
  if (!parsed) return;
  if (TMBGlobalEventRouter* router = binder->router()) router->evt_NetworkPacketReceived.Fire(tag);
}

}  // namespace tmb
