/*
 * Chooses the dialog for a new view and implements the in-memory one. Create asks the registered
 * factory first and otherwise makes a HeadlessForestDialog. That class joins two sides through
 * fields under one mutex: the view shows content and polls Read, while a test presses buttons and
 * inspects copies of what was shown.
 */
#include "update/boot/forest_dialog.h"

#include <utility>

namespace tmb::upd {

namespace {
std::mutex g_factory_mutex;
ForestDialog::Factory g_factory;
}  // namespace

std::shared_ptr<ForestDialog> ForestDialog::Create() {
  Factory f;
  {
    // The factory is copied here and called without the lock, so it may itself call SetFactory.
    // One that returns null also leads to the headless dialog.
    std::lock_guard lock(g_factory_mutex);
    f = g_factory;
  }
  if (f) {
    if (auto d = f()) return d;
  }
  return std::make_shared<HeadlessForestDialog>();
}

void ForestDialog::SetFactory(Factory factory) {
  std::lock_guard lock(g_factory_mutex);
  g_factory = std::move(factory);
}

void HeadlessForestDialog::Show(const ForestDialogContent& content) {
  std::lock_guard lock(mutex_);
  content_ = content;
  shown_.push_back(content);
  calls_.push_back("show");
  visible_ = true;
  pressed_ = 0;  // a press meant for the old content must not answer the new one
}

void HeadlessForestDialog::Progress(const std::string& amount, int32_t meter, const std::string& eta) {
  std::lock_guard lock(mutex_);
  // Leaves a waiting press in place, unlike Show. Entries in shown_ keep the amount, meter and eta
  // they were shown with.
  content_.amount = amount;
  content_.meter = meter;
  content_.eta = eta;
  calls_.push_back("progress");
}

void HeadlessForestDialog::Hide() {
  std::lock_guard lock(mutex_);
  visible_ = false;
  pressed_ = 0;
  calls_.push_back("hide");
}

int32_t HeadlessForestDialog::Read() {
  std::lock_guard lock(mutex_);
  // A closed activity outranks a waiting press, and as closed_ is not reset, later reads give -1
  // too.
  if (closed_) return -1;
  return std::exchange(pressed_, 0);
}

bool HeadlessForestDialog::CanRequestInstall() {
  std::lock_guard lock(mutex_);
  return can_install_;
}

void HeadlessForestDialog::Release() {
  std::lock_guard lock(mutex_);
  released_ = true;
}

void HeadlessForestDialog::Press(int32_t button) {
  std::lock_guard lock(mutex_);
  if (!visible_ || (button != 1 && button != 2)) return;
  // An empty label means the button is absent. A second valid press before Read replaces the
  // first.
  if (button == 1 && content_.primary.empty()) return;
  if (button == 2 && content_.secondary.empty()) return;
  pressed_ = button;
}

void HeadlessForestDialog::CloseActivity() {
  std::lock_guard lock(mutex_);
  closed_ = true;
}

void HeadlessForestDialog::SetCanRequestInstall(bool allowed) {
  std::lock_guard lock(mutex_);
  can_install_ = allowed;
}

ForestDialogContent HeadlessForestDialog::Content() const {
  std::lock_guard lock(mutex_);
  return content_;
}
bool HeadlessForestDialog::Visible() const {
  std::lock_guard lock(mutex_);
  return visible_;
}
bool HeadlessForestDialog::Released() const {
  std::lock_guard lock(mutex_);
  return released_;
}
std::vector<std::string> HeadlessForestDialog::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}
std::vector<ForestDialogContent> HeadlessForestDialog::Shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

}  // namespace tmb::upd
