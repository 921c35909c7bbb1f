/*
 * Keeps the player's answers to the game's terms in one JSON record and, at start, holds the boot
 * back until the device has agreed. Answers are tied to document versions, so a changed version is
 * asked again. Ask works off the main thread: it looks at the record, posts ShowWindow to the main
 * thread, waits for the window to go and only then writes the device's entry. The functions that
 * use the record hold g_recordMutex for the whole read, or the whole read and write.
 */
#include "account/game/cbt_terms.h"

#include <fstream>
#include <mutex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "account/android/account_storage.h"
#include "account/client/errors.h"
#include "account/client/secret.h"
#include "account/game/cbt_account.h"
#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/font.h"
#include "ui/windows/terms_window.h"

namespace tmb {

using nlohmann::json;

namespace {

// The record is read and written whole by the screen (main thread) and the boot's flow thread.
std::mutex g_recordMutex;
engine::ObjectRef<engine::SceneObject> g_window;

// Takes no lock itself: callers hold g_recordMutex, and one that goes on to write keeps it until
// after WriteRecord, or an answer saved in between would be lost.
json ReadRecord() {
  std::ifstream in(CbtAgreements::RecordPath(), std::ios::binary);
  if (!in) return json::object();
  std::ostringstream text;
  text << in.rdbuf();
  json record = json::parse(text.str(), nullptr, false);
  // Unreadable: nothing agreed; the next answer writes it afresh.
  if (!record.is_object()) return json::object();
  return record;
}

void WriteRecord(const json& record) {
  const std::filesystem::path path = CbtAgreements::RecordPath();
  std::filesystem::create_directories(path.parent_path());
  android::WritePrivateFileAtomic(path, record.dump());
}

// The entry of an account ("" for the device); null when there is none.
const json* Entry(const json& record, const std::string& account) {
  // The device's entry is the whole "device" object, while an account's sits one level down:
  // {"device": {"documents": ...}, "accounts": {"u1": {"documents": ...}}}. The returned pointer
  // leads into `record`, which must outlive it.
  const char* group = account.empty() ? "device" : "accounts";
  auto g = record.find(group);
  if (g == record.end() || !g->is_object()) return nullptr;
  if (account.empty()) return &*g;
  auto e = g->find(account);
  return e != g->end() && e->is_object() ? &*e : nullptr;
}

// Writing counterpart of Entry: makes what is missing and replaces what is not an object, since
// indexing a string or number by key would throw.
json& MutableEntry(json& record, const std::string& account) {
  json& group = record[account.empty() ? "device" : "accounts"];
  if (!group.is_object()) group = json::object();
  if (account.empty()) return group;
  json& entry = group[account];
  if (!entry.is_object()) entry = json::object();
  return entry;
}

// The documents of an entry to write into; what the record held there in another shape is no answer
// (as Version reads it) and gives way: written into as it is, it would throw.
json& MutableDocuments(json& entry) {
  json& documents = entry["documents"];
  if (!documents.is_object()) documents = json::object();
  return documents;
}

// A null entry, a missing document and a version that is not a string all give nullopt, which
// compares unequal to any version, even an empty one.
std::optional<std::string> Version(const json* entry, const std::string& document) {
  if (!entry) return std::nullopt;
  auto docs = entry->find("documents");
  if (docs == entry->end() || !docs->is_object()) return std::nullopt;
  auto d = docs->find(document);
  if (d == docs->end() || !d->is_object()) return std::nullopt;
  auto v = d->find("version");
  return v != d->end() && v->is_string() ? std::optional(v->get<std::string>()) : std::nullopt;
}

bool AgreedTo(const json* entry, const std::string& document, const std::string& version) {
  // This test must come first: it proves that the path indexed below exists, and indexing a const
  // json by a missing key is undefined.
  if (Version(entry, document) != version) return false;
  const json& d = (*entry)["documents"][document];
  auto agreed = d.find("agreed");
  return agreed != d.end() && agreed->is_boolean() && agreed->get<bool>();
}

// The receiver the window tells when it goes.
class TermsAwaiter : public engine::ComponentOf<TermsAwaiter> {
 public:
  TermsAwaiter() { AnswerMessage(TMBUIWindowTerms::DestroyedMessage, &TermsAwaiter::Destroyed); }
  TermsAwaiter(const TermsAwaiter& o) : ComponentOf(o) {
    AnswerMessage(TMBUIWindowTerms::DestroyedMessage, &TermsAwaiter::Destroyed);
  }
  void Destroyed() {
    // Runs before the result is set, so windowGone is called while the agreement is still
    // unwritten; Ask records it only after this task is done.
    if (CbtTerms::windowGone) CbtTerms::windowGone();
    done.SetResult(true);
  }
  // Ends the wait when the holder goes without the window's message; otherwise Ask would poll a
  // task that never completes.
  void OnDestroy() override { done.SetCanceled(); }
  engine::TaskCompletionSource<bool> done;
};

// Sixteen random bytes become 32 lower-case hex characters, high half first: 0xAF gives "af".
std::string Receipt() {
  std::vector<uint8_t> bytes = vyx::secret::RandomBytes(16);
  static const char* kHex = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) out += {kHex[b >> 4], kHex[b & 15]};
  return out;
}

}  // namespace

std::optional<std::vector<vyx::AccountDocument>> CbtAgreements::Documents() {
  auto asset = engine::Resources::Load<engine::DataAsset>(kDocumentsPath);
  if (!asset) return std::nullopt;
  auto list = asset->data().find("documents");
  if (list == asset->data().end() || !list->is_array()) return std::nullopt;
  std::vector<vyx::AccountDocument> documents;
  try {
    for (const json& d : *list) {
      if (!d.is_object()) return std::nullopt;
      // A missing key falls back to the default, but a key of the wrong type makes value() throw;
      // the catch then drops the whole list rather than return part of it.
      auto text = [&d](const char* key) { return d.value(key, std::string()); };
      documents.emplace_back(text("id"), text("version"), text("title"), text("body"),
                             d.value("required", false));
    }
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("The terms documents cannot be read: ") + e.what());
    return std::nullopt;
  }
  return documents;
}

std::filesystem::path CbtAgreements::RecordPath() {
  return android::AndroidContext::Current().files_dir / "agreements.json";
}

engine::Task<std::optional<std::vector<vyx::AccountDocument>>> CbtAgreements::RequiredAsync(
    const std::string&, vyx::ProfilePtr profile, engine::CancellationToken) {
  using Result = std::optional<std::vector<vyx::AccountDocument>>;
  // Remembered for the RecordAsync that follows; without a profile the key is empty and means the
  // device.
  key_ = profile ? profile->UserId() : std::string();
  auto documents = Documents();
  if (!documents) return engine::Task<Result>::FromResult(std::nullopt);
  std::lock_guard lock(g_recordMutex);
  const json record = ReadRecord();
  const json* entry = Entry(record, key_);
  if (!entry && !key_.empty()) entry = Entry(record, "");
  // Only versions are compared, not the choice: an optional document declined at version "2" is
  // not asked again until the shipped version differs from "2".
  std::vector<vyx::AccountDocument> asked;
  for (const auto& d : *documents)
    if (Version(entry, d.Id) != d.Version) asked.push_back(d);
  return engine::Task<Result>::FromResult(std::move(asked));
}

engine::Task<void> CbtAgreements::RecordAsync(const std::string& action, const std::string& receipt,
                                              std::vector<vyx::AccountDocument> documents,
                                              std::vector<bool> choices, engine::CancellationToken) {
  try {
    std::lock_guard lock(g_recordMutex);
    json record = ReadRecord();
    json& entry = MutableEntry(record, key_);
    // A choice missing from a shorter list counts as declined: with three documents and two
    // choices, the third is stored with agreed false. Documents not in this list keep their
    // earlier answers.
    for (size_t i = 0; i < documents.size(); ++i)
      MutableDocuments(entry)[documents[i].Id] = {{"version", documents[i].Version},
                                                  {"agreed", i < choices.size() && choices[i]}};
    entry["receipt"] = receipt;
    entry["action"] = action;
    WriteRecord(record);
  } catch (...) {
    auto failed = engine::TaskCompletionSource<void>();
    failed.SetException(std::current_exception());
    return failed.GetTask();
  }
  return engine::Task<void>::FromResult();
}

std::optional<std::string> CbtAgreements::AgreedVersion(const std::string& account,
                                                        const std::string& document) {
  std::lock_guard lock(g_recordMutex);
  const json record = ReadRecord();
  return Version(Entry(record, account), document);
}

bool CbtAgreements::DeviceAgreed() {
  auto documents = Documents();
  std::lock_guard lock(g_recordMutex);
  const json record = ReadRecord();
  const json* entry = Entry(record, "");
  for (const char* id : {kServiceTerms, kPrivacyPolicy}) {
    // When the shipped documents cannot be read the version stays empty, here and in
    // RecordDeviceAgreement, so an agreement stored in that state is found again until a document
    // with a version can be read.
    std::string version;
    if (documents)
      for (const auto& d : *documents)
        if (d.Id == id) version = d.Version;
    if (!AgreedTo(entry, id, version)) return false;
  }
  return true;
}

void CbtAgreements::RecordDeviceAgreement(const std::string& receipt) {
  auto documents = Documents();
  std::lock_guard lock(g_recordMutex);
  json record = ReadRecord();
  json& entry = MutableEntry(record, "");
  for (const char* id : {kServiceTerms, kPrivacyPolicy}) {
    std::string version;
    if (documents)
      for (const auto& d : *documents)
        if (d.Id == id) version = d.Version;
    MutableDocuments(entry)[id] = {{"version", version}, {"agreed", true}};
  }
  entry["receipt"] = receipt;
  entry["action"] = "window";
  WriteRecord(record);
}

// ---- the terms window at start ----

namespace {

// Shows the window (main thread); the task ends when the window went.
engine::Task<bool> ShowWindow() {
  auto documents = CbtAgreements::Documents();
  auto body = [&documents](const char* id) -> std::optional<std::string> {
    if (!documents) return std::nullopt;
    for (const auto& d : *documents)
      if (d.Id == id) return d.Title + "\n\n" + d.Body;
    return std::nullopt;
  };
  engine::Runtime& rt = *engine::Runtime::Current();
  engine::SceneObject* waiting = rt.CreateObject("Terms Agreement");
  auto* awaiter = waiting->AddComponent<TermsAwaiter>();
  engine::SceneObject* window = rt.CreateObject("Terms", waiting);
  // The window stays inactive until its texts and receiver are set, so nothing that starts with
  // its activation finds them unset.
  window->SetActive(false);
  auto* terms = window->AddComponent<TMBUIWindowTerms>();
  terms->termsFont = engine::ui::Font::Default();
  terms->serviceTerms = body(CbtAgreements::kServiceTerms);
  terms->privacyPolicy = body(CbtAgreements::kPrivacyPolicy);
  terms->destroyMessageReceiver = waiting;
  window->SetActive(true);
  g_window = window;
  engine::ObjectRef<engine::SceneObject> holder(waiting);
  return awaiter->done.GetTask().Then([holder](engine::Task<bool> shown) {
    if (engine::SceneObject* h = holder.get()) h->Destroy();
    g_window = nullptr;
    return shown.Result();
  });
}

// Blocks its thread, so it must not run on the main thread: that thread has to create the window
// it waits for.
bool Ask(const std::function<void()>& hide, const engine::CancellationToken& token) {
  if (CbtAgreements::DeviceAgreed()) return true;
  if (hide) hide();
  CbtAccount::RevealIntro();
  // Two waits are nested: the outer task ends when the window is made, or carries the exception of
  // making it; the inner one ends when the window goes.
  engine::TaskCompletionSource<engine::Task<bool>> made;
  engine::MainThread::Post([made]() mutable {
    try {
      made.SetResult(ShowWindow());
    } catch (...) {
      made.SetException(std::current_exception());
    }
  });
  auto posted = made.GetTask();
  posted.Wait();
  engine::Task<bool> shown = posted.Result();
  while (!shown.IsDone()) {
    if (token.IsCancellationRequested()) {
      engine::MainThread::Post([] {
        if (engine::SceneObject* w = g_window.get()) w->parent()->Destroy();
      });
      throw engine::OperationCanceledError();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Comes before the record is written, so that a wait that ended in an error or a cancel throws
  // here and saves no agreement.
  shown.Result();
  CbtAgreements::RecordDeviceAgreement(Receipt());
  return true;
}

}  // namespace

engine::SceneObject* CbtTerms::Window() {
  return g_window.get();
}

engine::Task<bool> CbtTerms::StartAsync(std::function<void()> hide, engine::CancellationToken token) {
  // On the main thread Ask moves to a worker; elsewhere it runs in place, and the returned task is
  // already complete.
  if (engine::MainThread::IsCurrent()) return engine::RunTask([hide, token] { return Ask(hide, token); });
  engine::TaskCompletionSource<bool> done;
  try {
    done.SetResult(Ask(hide, token));
  } catch (const engine::OperationCanceledError&) {
    done.SetCanceled();
  } catch (...) {
    done.SetException(std::current_exception());
  }
  return done.GetTask();
}

}  // namespace tmb
