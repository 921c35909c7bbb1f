/*
 * Fills the add and remove confirmation windows from a positional list of values and, on submit,
 * hands the friend's id to the friends controller passed in that list.
 */
#include "features/friends/friend_confirm_windows.h"

#include <any>

#include "core/global_binder.h"
#include "data/state/user_info.h"
#include "features/friends/friends_controller.h"

namespace tmb {

namespace friend_confirm_detail {

// A value of the window data, or none when it is absent or of another kind.
template <class T>
T Value(const TMBWindowData& datas, size_t at) {
  if (at >= datas.size()) return T{};
  // The cast matches the stored type exactly: a string literal stored as a char pointer reads as
  // an empty string, and an owner must be stored as engine::Component*, not as its derived type.
  const T* v = std::any_cast<T>(&datas[at]);
  return v ? *v : T{};
}

}  // namespace friend_confirm_detail

namespace fcwd = friend_confirm_detail;

void TMBUIWindowFriendAddConfirm::Set(const TMBWindowData& datas, engine::SceneObject* caller) {
  TMBKilnUIFriendConfirm::Set(datas, caller);
  SetFriend(fcwd::Value<std::string>(datas, 0), fcwd::Value<std::string>(datas, 1),
            fcwd::Value<std::string>(datas, 2), fcwd::Value<engine::Component*>(datas, 3));
}

void TMBUIWindowFriendAddConfirm::Submit(engine::Component* owner, const std::string& id) {
  // A null owner, or one that is not the friends controller, makes the cast null and the submit
  // does nothing.
  if (auto* friends = dynamic_cast<TMBControllerFriend*>(owner)) friends->ConfirmAdd(id);
}

void TMBUIWindowFriendRemoveConfirm::Set(const TMBWindowData& datas, engine::SceneObject* caller) {
  TMBKilnUIFriendConfirm::Set(datas, caller);
  const std::string id = fcwd::Value<std::string>(datas, 0);
  const TMBGlobalUserInfo* info = GlobalUserInfo();
  // The remove data carries no picture, so it is taken from the player's own friend list, and the
  // owner sits at index 2 instead of 3. An id not in that list gives an empty picture address.
  const TMBFriendPtr followed = info ? info->MyInfo.FindFriend(id) : nullptr;
  SetFriend(id, fcwd::Value<std::string>(datas, 1),
            followed ? followed->kakaoProfilePictureUrl : std::string(),
            fcwd::Value<engine::Component*>(datas, 2));
}

void TMBUIWindowFriendRemoveConfirm::Submit(engine::Component* owner, const std::string& id) {
  if (auto* friends = dynamic_cast<TMBControllerFriend*>(owner)) friends->ConfirmRemove(id);
}

}  // namespace tmb
