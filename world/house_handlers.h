#pragma once

// What the client does with the house lists and pushes: trees and rooms into the tree container (and
// the house build), items into the inventory, furniture records into the furniture container, with a
// furniture already held replaced rather than doubled. The network front's handlers may call these;
// TMBHouseDispatch routes them by itself where no front is set up.

#include "protocol/messages.tmb.h"

namespace tmb {

class TMBHouseListHandlers {
 public:
  static void OnTreeList(const M_RpyGetTreelist& msg);
  static void OnRoomList(const M_RpyGetRoomlist& msg);
  static void OnItemList(const M_RpyGetItemlist& msg);
  static void OnFurnitureList(const M_RpyGetFurniturelist& msg);
  static void OnNtfFarm(const M_NtfFarm& msg);
  static void OnNtfFurniture(const M_NtfFurniture& msg);
  static void OnUseItem(const MsgPtr<M_RpyUseItem>& msg);
};

class TMBHouseDispatch : public _MsgDispatch {
 public:
  using _MsgDispatch::OnDispatch;
  void OnDispatch(const MsgPtr<M_RpyGetTreelist>& m) override { TMBHouseListHandlers::OnTreeList(*m); }
  void OnDispatch(const MsgPtr<M_RpyGetRoomlist>& m) override { TMBHouseListHandlers::OnRoomList(*m); }
  void OnDispatch(const MsgPtr<M_RpyGetItemlist>& m) override { TMBHouseListHandlers::OnItemList(*m); }
  void OnDispatch(const MsgPtr<M_RpyGetFurniturelist>& m) override {
    TMBHouseListHandlers::OnFurnitureList(*m);
  }
  void OnDispatch(const MsgPtr<M_NtfFarm>& m) override { TMBHouseListHandlers::OnNtfFarm(*m); }
  void OnDispatch(const MsgPtr<M_NtfFurniture>& m) override { TMBHouseListHandlers::OnNtfFurniture(*m); }
  void OnDispatch(const MsgPtr<M_RpyUseItem>& m) override { TMBHouseListHandlers::OnUseItem(m); }
};

}  // namespace tmb
