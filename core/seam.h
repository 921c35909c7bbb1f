#pragma once

// A seam: a call that a lower layer makes of a layer above it, with one answerer, which the upper
// layer's install file fills at start-up. The seam holds the answering function, its own name in the seam
// registry, and the answer it gives while nothing fills it, so that a caller never tests for
// emptiness: it calls, and the call goes straight through.
//
//   // world/scene/input_controller.h, beside the class that asks:
//   static inline TMBSeam<bool()> blocksInput{"TMBControllerInput.blocksInput", false};
//   // the asking code:
//   if (blocksInput()) return;
//   // the interface's install file:
//   TMBControllerInput::blocksInput.Fill([] { return TMBKilnUI::BlocksZuroveInput(); });
//
// A seam whose filler is not built yet is marked open with the reason, and answers its fallback:
//   static inline TMBSeam<bool()> revocationChecked{"TMBHttpsSession.revocationChecked", false,
//                                                   TMBOpen{"no revocation source is reachable"}};
// The start-up check fails on a seam neither filled nor marked open, and on one marked open that is
// filled after all (the mark is out of date).
//
// A seam has one answerer: it asks a question (what is the access token?) or hands over a task that
// one layer above does (queue an in-game notice, create the cats), with an answer or none. A notice
// that any number above may hear (a scene loaded, a cat touched) is a router event that each
// subscribes to, in the order they registered.
//
// Seams are filled at start-up, on the main thread, before the code that asks them runs.

#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "core/seam_registry.h"

namespace tmb {

// The mark of a seam left open on purpose.
struct TMBOpen {
  const char* reason = "";
};

template <class Signature>
class TMBSeam;

template <class R, class... Args>
class TMBSeam<R(Args...)> {
 public:
  using Function = std::function<R(Args...)>;

  // Answers R{} (or does nothing) while empty.
  explicit TMBSeam(const char* name,
                   TMBOpen open = {}) requires(std::is_void_v<R> || std::is_default_constructible_v<R>)
      : TMBSeam(name, Function(), open) {}

  // Answers `fallback(args...)` while empty: for an answer that depends on the question.
  template <class F>
  requires std::is_invocable_r_v<R, F&, Args...> TMBSeam(const char* name, F fallback, TMBOpen open = {})
      : name_(name), fallback_(std::move(fallback)) {
    Register(open);
  }

  // Answers `fallback` while empty.
  template <class V>
  requires(!std::is_void_v<R> && !std::is_invocable_v<V&, Args...> && std::is_convertible_v<V, R>)
      TMBSeam(const char* name, V fallback, TMBOpen open = {})
      : name_(name), fallback_([value = R(std::move(fallback))](Args...) -> R { return value; }) {
    Register(open);
  }

  ~TMBSeam() { TMBSeamRegistry::Remove(name_, this); }
  TMBSeam(const TMBSeam&) = delete;
  TMBSeam& operator=(const TMBSeam&) = delete;

  R operator()(Args... args) const {
    if (fill_) return fill_(std::forward<Args>(args)...);
    if (fallback_) return fallback_(std::forward<Args>(args)...);
    if constexpr (!std::is_void_v<R>) return R{};
  }

  // Replaces the answering function; an empty one empties the seam.
  void Fill(Function f) { fill_ = std::move(f); }
  void Clear() { fill_ = nullptr; }
  bool Filled() const { return static_cast<bool>(fill_); }
  const std::string& Name() const { return name_; }

  // Tests: `f` answers for as long as the returned object lives; then the previous fill is back.
  class Override {
   public:
    Override(TMBSeam& seam, Function f) : seam_(&seam), saved_(std::move(seam.fill_)) {
      seam.fill_ = std::move(f);
    }
    ~Override() { seam_->fill_ = std::move(saved_); }
    Override(const Override&) = delete;
    Override& operator=(const Override&) = delete;

   private:
    TMBSeam* seam_;
    Function saved_;
  };
  [[nodiscard]] Override Replace(Function f) { return Override(*this, std::move(f)); }

 private:
  void Register(TMBOpen open) {
    TMBSeamRegistry::Add(TMBSeamRecord{
        name_, [this] { return Filled(); }, open.reason ? open.reason : "", this, [this] { Clear(); },
        [this]() -> std::function<void()> { return [this, kept = fill_] { fill_ = kept; }; }});
  }

  std::string name_;
  Function fallback_;
  Function fill_;
};

}  // namespace tmb
