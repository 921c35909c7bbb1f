#pragma once

// The one reader of the totals a server reply carries: the player's level, experience, money, gems,
// bells, decoration points and hearts with their refill. It reads only the fields the reply sent and
// holds each to what the player's state can hold (`TMBBoundedTotals`), so that an absent or
// impossible total leaves the one held. Every handler, controller and reward landing takes a reply's
// totals through it; a difference against a held total is `TMBBalanceChange`, in 64 bits.

#include "data/state/records.h"

namespace tmb {

class M_RpyUpgradeFurniture;

// Replies whose `lev` is not the player's level (an upgraded furniture's).
template <class Reply>
inline constexpr bool kReplyLevIsThePlayers = true;
template <>
inline constexpr bool kReplyLevIsThePlayers<M_RpyUpgradeFurniture> = false;

template <class Reply>
TMBBalanceRecord TMBReplyTotals(const Reply& reply) {
  TMBBalanceRecord t;
  if constexpr (kReplyLevIsThePlayers<Reply> && requires { reply.HasLev(); })
    if (reply.HasLev()) t.level = reply.Lev();
  if constexpr (requires { reply.HasExp(); })
    if (reply.HasExp()) t.exp = reply.Exp();
  if constexpr (requires { reply.HasMoney(); })
    if (reply.HasMoney()) t.money = reply.Money();
  if constexpr (requires { reply.HasCash(); })
    if (reply.HasCash()) t.cash = reply.Cash();
  if constexpr (requires { reply.HasBell(); })
    if (reply.HasBell()) t.bell = reply.Bell();
  if constexpr (requires { reply.HasDecoPoint(); })
    if (reply.HasDecoPoint()) t.ecoPoint = reply.DecoPoint();
  if constexpr (requires { reply.HasHeart(); })
    if (reply.HasHeart()) t.heart = reply.Heart();
  if constexpr (requires { reply.HasMaxHeart(); })
    if (reply.HasMaxHeart()) t.maxHeart = reply.MaxHeart();
  if constexpr (requires { reply.HasHeartTime(); })
    if (reply.HasHeartTime()) t.heartTime = reply.HeartTime();
  if constexpr (requires { reply.HasHeartCoolTime(); })
    if (reply.HasHeartCoolTime()) t.heartCoolTime = reply.HeartCoolTime();
  return TMBBoundedTotals(t);
}

}  // namespace tmb
