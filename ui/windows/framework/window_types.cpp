/*
 * Gives window types their names and reports how the running window controllers cover them. All()
 * is the one place that reads the controllers and the open marks; it builds a fresh record per
 * type, and Unregistered() and RegisteredButMarkedOpen() only filter that list. The result is a
 * snapshot, so it must be taken after the controllers have filled their tables.
 */
#include "ui/windows/framework/window_types.h"

#include <iterator>
#include <map>

namespace tmb {

namespace {

using Modal = TMBControllerModalWindow::Types;
using Full = TMBControllerFullScreenWindow::Types;

// The windows asked for that are not built yet, each with the screens that bring it. A feature that
// registers one of these windows drops its line here.
const std::map<Modal, const char*> kOpenModal = {};

// With both tables empty, each record gets an empty openReason, so Unregistered() lists whatever
// is not registered and RegisteredButMarkedOpen() returns nothing.
const std::map<Full, const char*> kOpenFullScreen = {};

// Indexed by the enum's number, so the order here must follow the order of the enum.
constexpr const char* kModalNames[] = {
    "LevelUp",
    "QuestReward",
    "DeployConstraint",
    "UnlockRoom",
    "CatHobbyReward",
    "UserProfileView",
    "OkCancel",
    "RePurchase",
    "Notify",
    "Upgrade",
    "LuckyBox",
    "Reconnect",
    "Option",
    "NeedIngredient",
    "UserProfileEdit",
    "ExchangePurchaseConfirm",
    "PigCatWelcome",
    "MailRead",
    "MailWrite",
    "NotEnoughCash",
    "FinishNow",
    "GetCatOkCancel",
    "NewCat",
    "CatDetailInfo",
    "CatLevelUp",
    "VisitorBookWrite",
    "GetUserPicture",
    "SellItem",
    "MiniGameHelp",
    "FriendAddConfirm",
    "FriendRemoveConfirm",
    "ConcertRewardDisplay",
    "GiftMailRead",
    "CatMaxLevel",
    "Attendance",
    "AskPatch",
    "AskReview",
    "StartUpNotice",
    "StarterPack",
    "StarterPackAskPurchase",
    "InGameNotice",
    "UserProfileSearch",
    "ConcertGroup",
    "GroupConcertRewardDisplay",
    "U2UGiftAlert",
    "GemFruitAlert",
    "SpecialItemTargetSelect",
    "SpecialItemPurchaseConfirm",
    "ItemBuySucceeded",
    "ExitConfirm",
    "None",
};
// Checks the count only: a name added or forgotten stops the build, but two swapped names still
// compile and give wrong labels.
static_assert(std::size(kModalNames) == static_cast<size_t>(Modal::None) + 1);

constexpr const char* kFullScreenNames[] = {
    "FriendList",  "Inventory",        "CatCollection", "InteriorShop",   "BeautyShop", "ProductList",
    "BistroMenu",  "BistroOrder",      "LuckyBox",      "ExchangeCenter", "MailBox",    "FriendSelection",
    "VisitorBook", "VisitBistroOrder", "Achievement",   "CatHobby",       "U2UGift",
};
static_assert(std::size(kFullScreenNames) == static_cast<size_t>(Full::U2UGift) + 1);

// Nothing asks for the pig cat's welcome (its screens open their own windows), and None is no window.
bool AskedFor(Modal type) {
  return type != Modal::PigCatWelcome && type != Modal::None;
}

}  // namespace

const char* TMBWindowTypeName(Modal type) {
  // A negative value becomes a huge number in the cast, so the single upper-bound test below
  // covers both ends.
  const auto i = static_cast<size_t>(type);
  return i < std::size(kModalNames) ? kModalNames[i] : "(unknown)";
}

const char* TMBWindowTypeName(Full type) {
  const auto i = static_cast<size_t>(type);
  return i < std::size(kFullScreenNames) ? kFullScreenNames[i] : "(unknown)";
}

std::vector<TMBWindowTypeRecord> TMBWindowTypeCheck::All() {
  std::vector<TMBWindowTypeRecord> all;
  // A null controller is allowed: its types are still listed, with registered false.
  const TMBControllerModalWindow* modal = TMBControllerModalWindow::instance();
  // Counting through the enum relies on its values running from 0 without gaps, with None last.
  for (int t = 0; t < static_cast<int>(Modal::None); ++t) {
    const auto type = static_cast<Modal>(t);
    if (!AskedFor(type)) continue;
    auto open = kOpenModal.find(type);
    all.push_back({std::string("TMBControllerModalWindow.") + TMBWindowTypeName(type),
                   modal && modal->IsRegistered(type), open == kOpenModal.end() ? "" : open->second});
  }
  const TMBControllerFullScreenWindow* full = TMBControllerFullScreenWindow::instance();
  // The bound is inclusive because U2UGift is itself a real window, unlike None above.
  for (int t = 0; t <= static_cast<int>(Full::U2UGift); ++t) {
    const auto type = static_cast<Full>(t);
    auto open = kOpenFullScreen.find(type);
    all.push_back({std::string("TMBControllerFullScreenWindow.") + TMBWindowTypeName(type),
                   full && full->IsRegistered(type), open == kOpenFullScreen.end() ? "" : open->second});
  }
  return all;
}

std::vector<std::string> TMBWindowTypeCheck::Unregistered() {
  std::vector<std::string> out;
  for (const TMBWindowTypeRecord& r : All())
    if (!r.registered && !r.open()) out.push_back(r.name);
  return out;
}

std::vector<std::string> TMBWindowTypeCheck::RegisteredButMarkedOpen() {
  std::vector<std::string> out;
  for (const TMBWindowTypeRecord& r : All())
    if (r.registered && r.open()) out.push_back(r.name);
  return out;
}

}  // namespace tmb
