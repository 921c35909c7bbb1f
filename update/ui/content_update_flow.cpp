/*
 * Repeats rounds until one returns a result; a round checks the pack, lists the missing files,
 * asks for consent, downloads file by file and activates the candidate last. Errors a round does
 * not settle reach Run, which first tries to restore content and only then asks the player. The
 * transport shares an atomic position with the flow, which polls it along with the buttons and the
 * gate. Progress is counted from the prefixes in the cache, so an interrupted file keeps the bytes
 * it has. Begin takes running_ before Run starts, and the guard in Run gives it back.
 */
#include "update/ui/content_update_flow.h"

#include <thread>

#include "update/support/clock.h"

namespace tmb::upd {

namespace {

// An exception_ptr shows its type only by being rethrown. This and the two tests below need a
// non-null pointer, since rethrowing null is undefined; their callers pass the exception just
// caught.
bool IsCancellation(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const engine::OperationCanceledError&) {
    return true;
  } catch (...) {
    return false;
  }
}

bool IsRangeError(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const ContentRangeException&) {
    return true;
  } catch (...) {
    return false;
  }
}

bool IsTrustError(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const UntrustedServerError&) {
    return true;
  } catch (...) {
    return false;
  }
}

// The flow runs on its caller's thread; letting others run once is all a yield can mean here.
void YieldOnce() {
  std::this_thread::yield();
}

}  // namespace

// Matching by name keeps the result independent of how the two enums are numbered; a value outside
// the enum becomes Unknown.
UpdateNetwork ContentUpdateFlow::Map(ContentConnection c) {
  switch (c) {
    case ContentConnection::Unmetered:
      return UpdateNetwork::Unmetered;
    case ContentConnection::Metered:
      return UpdateNetwork::Metered;
    case ContentConnection::Offline:
      return UpdateNetwork::Offline;
    case ContentConnection::Wifi:
      return UpdateNetwork::Wifi;
    case ContentConnection::MeteredWifi:
      return UpdateNetwork::MeteredWifi;
    default:
      return UpdateNetwork::Unknown;
  }
}

ContentUpdateFlow::ContentUpdateFlow(std::shared_ptr<IUpdateView> view, Observe observe,
                                     std::shared_ptr<UpdateOptions> options)
    : observe_(std::move(observe)), options_(std::move(options)) {
  if (!view) throw ArgumentMissingError("view");
  view_ = options_ ? options_->Track(view) : view;
}

// The caller's observer wins over the options; with neither, the network is Unknown.
UpdateNetwork ContentUpdateFlow::Network(int64_t size) const {
  if (observe_) return Map(observe_(size).Connection);
  if (options_ && options_->Network) return options_->Network();
  return UpdateNetwork::Unknown;
}

DownloadObservation ContentUpdateFlow::Measure(int64_t size) const {
  if (observe_) {
    auto c = observe_(size);
    return {Map(c.Connection), c.MissingBytes};
  }
  if (options_) return options_->Measure(UpdateTarget::Content, size, 0);
  // Zero missing bytes, unlike an empty value, gets past the gate's space tests, so no
  // SpaceUnknown question comes up when nothing can measure.
  return {UpdateNetwork::Unknown, 0};
}

// The tracked view reports a postponement when it reads Later from a screen without a failure
// code. The flag keeps that from being reported twice.
ContentResult ContentUpdateFlow::Deferred(const OfferPtr& offer, bool already_notified) const {
  if (!already_notified && options_) options_->Notify(offer->At(UpdateStep::Deferred, 0));
  return ContentResult::Deferred;
}

// Turning down a required pack means leaving, whatever the button; an optional one is put off.
ContentResult ContentUpdateFlow::Back(const OfferPtr& offer, UpdateAction answer) const {
  if (offer->Required) return ContentResult::Exit;
  return Deferred(offer, answer == UpdateAction::Later);
}

// Returns Recheck by itself once the network is no longer Offline. Before the first check the
// offer has no size, and 0 is passed to the reader.
UpdateAction ContentUpdateFlow::AskOffline(const OfferPtr& offer, const engine::CancellationToken& token) {
  const int64_t bytes = offer->Bytes.value_or(0);
  return AskAsync(*view_, offer->At(UpdateStep::Offline, 0), token,
                  [this, bytes] { return Network(bytes) != UpdateNetwork::Offline; });
}

// The null test comes first: a throw after the exchange would leave running_ set with no Run to
// clear it.
void ContentUpdateFlow::Begin(const std::shared_ptr<FilePack>& pack) {
  if (!pack) throw ArgumentMissingError("pack");
  if (running_.exchange(true)) throw InvalidOperationError("A content check is already in progress.");
}

ContentResult ContentUpdateFlow::RefreshFiles(const std::shared_ptr<FilePack>& pack,
                                              const engine::CancellationToken& token) {
  Begin(pack);
  return Run(*pack, token);
}

// The task shares ownership of the pack but holds only a bare pointer to the flow, which must stay
// alive until the task ends.
engine::Task<ContentResult> ContentUpdateFlow::RefreshFilesAsync(std::shared_ptr<FilePack> pack,
                                                                 engine::CancellationToken token) {
  Begin(pack);
  // Run on the pool even with a cancelled token, so that the end of the refresh resets `running`.
  return engine::RunTask([this, pack, token] { return Run(*pack, token); });
}

ContentResult ContentUpdateFlow::Run(FilePack& pack, const engine::CancellationToken& token) {
  // Built before anything else in Run can throw, so the flag taken by Begin is released on each
  // way out. Hide must not throw out of the destructor.
  struct End {
    ContentUpdateFlow* flow;
    ~End() {
      flow->running_ = false;
      try {
        flow->view_->Hide();
      } catch (...) {
      }
    }
  } end{this};
  // RunRound replaces this offer through its reference once the sizes are known, so a later
  // failure screen uses the newest one.
  OfferPtr offer =
      UpdateOffer::Make(UpdateTarget::Content, pack.Required(), pack.Name(), std::nullopt, false);
  int policy_retries = 0;
  while (true) {
    token.ThrowIfCancellationRequested();
    std::exception_ptr error;
    try {
      if (auto result = RunRound(pack, offer, token)) return *result;
      continue;
    } catch (...) {
      // Once the caller has cancelled, whatever error came up ends the refresh without a restore
      // or a question.
      if (token.IsCancellationRequested()) throw;
      error = std::current_exception();
    }
    // The round's handler; an error raised in here ends the refresh.
    if (IsRangeError(error) && policy_retries == 0) {
      policy_retries = 1;
      continue;
    }
    // If content could be restored, the refresh ends as Unchanged and the failure is not shown.
    if (pack.Restore(token)) return ContentResult::Unchanged;
    UpdateFailure failure = UpdateFailure::Classify(error, UpdateTarget::Content, true);
    UpdateAction answer = Network(0) == UpdateNetwork::Offline
                              ? AskOffline(offer, token)
                              : AskAsync(*view_, offer->Problem(UpdateStep::Failed, failure, 0), token);
    // The failure screen carries a code, so the tracked view did not report the postponement.
    if (answer == UpdateAction::Later) return Deferred(offer, false);
    if (answer == UpdateAction::Exit) return ContentResult::Exit;
    policy_retries = 0;
  }
}

std::optional<ContentResult> ContentUpdateFlow::RunRound(FilePack& pack, OfferPtr& offer,
                                                         const engine::CancellationToken& token) {
  FilePack::Candidate candidate = pack.Check(token);
  std::shared_ptr<const ContentCache> cache = candidate.Cache;
  // The scan runs as a task while this thread waits for its result.
  auto files = engine::RunTask([cache] { return cache->Missing(); }, token).Result();
  if (files.empty()) {
    // Even with nothing to download the candidate has to be activated; a pause left from an
    // earlier refresh is cleared after that.
    pack.Activate(candidate, token, true);
    cache->SetPaused(false);
    return ContentResult::Unchanged;
  }
  int64_t total = 0, present = 0;
  for (const auto& f : files) {
    total += f->bytes;
    present += cache->Prefix(*f);
  }
  // Read by the gate's readers on this thread only.
  int64_t remaining = total - present;
  const int32_t revision = cache->Release()->revision;
  offer = UpdateOffer::Make(UpdateTarget::Content, pack.Required(), pack.Name(), total, true, revision);
  // A paused cache skips the offer, and the loop below opens with the Paused screen instead.
  if (!cache->Paused()) {
    if (pack.Required()) {
      view_->Show(offer->At(UpdateStep::Checking, 0));
      YieldOnce();
    } else {
      UpdateAction answer = AskAsync(*view_, offer->At(UpdateStep::Offer, total - remaining), token);
      if (answer != UpdateAction::Accept) return Deferred(offer, answer == UpdateAction::Later);
    }
  }
  // The readers hold remaining by reference, so the gate judges what is still missing at each
  // call. One gate serves all files, so consent to mobile data lasts until the connection changes.
  DownloadGate gate([this, &remaining] { return Measure(remaining); },
                    [this, &remaining] { return Network(remaining); }, options_ ? options_->WifiOnly : false);
  int64_t completed = total - remaining;
  Stopwatch stopwatch;
  stopwatch.Start();
  const auto transport = pack.Transport();

  for (const auto& file : files) {
    // completed starts as the sum of all prefixes; taking out this file's own avoids counting it
    // twice. For files of 60 and 40 bytes with prefixes 25 and 10, it goes from 35 to 10 and start
    // is 35; after the first file it is 70, then 60 for the second, which starts at 70.
    completed -= cache->Prefix(*file);
    int retries = 0;
    bool done = false;
    while (!done) {
      token.ThrowIfCancellationRequested();
      const int64_t start = completed + cache->Prefix(*file);
      remaining = total - start;
      // The pause is kept in the cache, so declining to resume leaves it set, and the next refresh
      // finds it.
      if (cache->Paused()) {
        UpdateAction answer = AskAsync(*view_, offer->At(UpdateStep::Paused, start), token);
        if (answer != UpdateAction::Resume) return Back(offer, answer);
        cache->SetPaused(false);
      }
      UpdateAction answer = gate.Confirm(*view_, offer, true, start, token);
      if (answer != UpdateAction::Accept) return Back(offer, answer);

      // Written by the transport's threads, so it outlives this attempt through the callback.
      auto position = std::make_shared<std::atomic<int64_t>>(start);
      auto attempt = engine::CancellationTokenSource::CreateLinked({token});
      Stopwatch timer;
      timer.Start();
      ScreenPtr screen = offer->Progress(start, start, timer.Elapsed());
      view_->Show(screen);
      engine::Task<void> transfer;
      bool interrupted = false;
      try {
        // Copied by value, as completed changes on this thread. It leaves out this file's prefix
        // because n is a position within the file: base 10 and n 30 store 40.
        const int64_t base = completed;
        transfer = transport->DownloadAsync(
            cache, file, [position, base](int64_t n) { position->store(base + n); }, attempt.Token());
        while (!transfer.IsDone()) {
          token.ThrowIfCancellationRequested();
          UpdateAction pressed = view_->Read(screen);
          if (pressed == UpdateAction::Pause || gate.ShouldSuspend()) {
            interrupted = true;
            attempt.Cancel();
            // Only the button sets the pause. After a suspension by the gate the flag stays clear,
            // so the next turn goes on to Confirm, which asks about the network.
            if (pressed == UpdateAction::Pause) cache->SetPaused(true);
            break;
          }
          const int64_t received = position->load();
          remaining = total - received;
          // The last byte is left to the verifying screen.
          if (received != screen->Received && received < total) {
            screen = offer->Progress(received, start, timer.Elapsed());
            view_->Show(screen);
          }
          if (!transfer.IsDone()) UpdateClock::Wait(0.05, token);
        }
        // Also reached after an interruption: a cancelled transfer throws into the handler below,
        // while a file that finished just in time counts as done.
        transfer.Result();
        completed += file->bytes;
        done = true;
      } catch (...) {
        std::exception_ptr error = std::current_exception();
        // However the attempt ends, the transfer ends with it; its own error is moot once cancelled.
        if (transfer.valid() && !transfer.IsDone()) {
          attempt.Cancel();
          transfer.Wait();
        }
        const bool cancellation = IsCancellation(error);
        // The flow stopped this attempt itself, so it is no failure and uses up no retry.
        if (cancellation && interrupted && !token.IsCancellationRequested()) continue;
        // A refused certificate is refused again on each try: the refresh ends with it at once.
        if (IsRangeError(error) || IsTrustError(error)) std::rethrow_exception(error);
        if (cancellation) {
          token.ThrowIfCancellationRequested();
          std::rethrow_exception(error);
        }
        token.ThrowIfCancellationRequested();
        const int64_t left = total - cache->Prefix(*file) - completed;
        bool disk_full = false;
        if (UpdateFailure::Classify(error, UpdateTarget::Content, false).Code == "DISK-01") {
          // A disk error counts as a full disk only if a measurement confirms missing bytes; if
          // the space is unknown, it is treated like any other failed try.
          auto m = Measure(left).Missing;
          disk_full = m && *m >= 1;
        }
        // Offline and disk-full conditions are left to the gate's screens of the next attempt.
        if (Network(left) != UpdateNetwork::Offline && !disk_full) {
          // The first failure of a file is retried without a word, the second asks. Choosing Retry
          // resets the count, so one silent retry is granted again.
          if (++retries >= 2) {
            OfferPtr file_offer = UpdateOffer::Make(UpdateTarget::Content, pack.Required(), file->id,
                                                    file->bytes, true, revision);
            UpdateAction a =
                AskAsync(*view_, file_offer->At(UpdateStep::RetryFile, cache->Prefix(*file)), token);
            if (a != UpdateAction::Retry)
              return pack.Required() ? ContentResult::Exit : ContentResult::Deferred;
            retries = 0;
          }
        }
      }
    }
  }

  view_->Show(offer->At(UpdateStep::Verifying, total));
  // Activation waits until the loop has finished all files. If it throws, the error goes to Run,
  // which tries to restore.
  pack.Activate(candidate, token, true);
  cache->SetPaused(false);
  ScreenPtr applied = offer->At(UpdateStep::Applied, total);
  // A quick update does not show the Applied screen, but the listeners hear of it either way:
  // through the tracked view when shown, or directly here.
  if (stopwatch.Elapsed() >= 1.0) {
    view_->Show(applied);
    YieldOnce();
  } else if (options_) {
    options_->Notify(applied);
  }
  return ContentResult::Applied;
}

}  // namespace tmb::upd
