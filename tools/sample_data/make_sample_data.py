#!/usr/bin/env python3
"""Writes the sample game data tables and their CRC-32 list into this folder.

The set is small but coherent: every id one table names exists in the table that owns it.
Run it again after changing it; the tests check that the list matches the files.
"""
import json
import os
import zlib
import xml.etree.ElementTree as ET
from xml.sax.saxutils import quoteattr

HERE = os.path.dirname(os.path.abspath(__file__))
FILES = {}
TEXT_TABLE = "TextTable.json"  # the text table; every other file is an XML table


def element(tag, attrs, children=None, indent="  "):
    text = indent + "<" + tag + "".join(" %s=%s" % (k, quoteattr(str(v))) for k, v in attrs)
    if not children:
        return text + " />\n"
    return text + ">\n" + "".join(children) + indent + "</" + tag + ">\n"


def table(name, rows, row="Element", root="Table"):
    body = "".join(element(row, r) if isinstance(r, list) else r for r in rows)
    FILES[name] = '<?xml version="1.0" encoding="utf-8"?>\n<' + root + ">\n" + body + "</" + root + ">\n"


# --- items --------------------------------------------------------------------------------------
CATS = [
    # id, name, type, hobby appliance, orders, passive, passive value
    (1, "나비", 0, 3000001, [101, 102], "PASSIVE_SELL_PRODUCT_MONEY_PER", "5"),
    (2, "치즈", 0, 3000002, [103, 104], "PASSIVE_GEM_DAILY", "2"),
    (3, "모모", 0, 3000003, [105], "PASSIVE_FARM_COMPLETE_PROB_PER", "10"),
    (4, "코코", 1, 3000001, [106], "PASSIVE_DECO_POINT", "3"),
    (5, "루루", 1, 3000004, [107, 108], "PASSIVE_GEM_DAILY", "3"),
    (6, "보리", 2, 3000002, [109], "PASSIVE_PIGCAT_BELL", "15"),
    (7, "까미", 2, 3000005, [110], "PASSIVE_BISTRO_MENU", "1"),
    (8, "레인저", 3, 3000003, [111], "PASSIVE_BUFF_RANGER_CAT", "1"),
    (9, "콩이", 0, 3000001, [101], "PASSIVE_DECO_POINT", "2"),
    # Decorations for less money in the beauty shop: 20 per cent a level.
    (10, "두리", 0, 3000002, [102], "PASSIVE_BUY_CATDECO_MONEY_PER", "20"),
    # Farm upgrades for less money: 10 per cent a level.
    (6850, "호두", 0, 3000003, [105], "PASSIVE_UPGRADE_FARM_MONEY_PER", "10"),
    # More money for a farm helped in a friend's house: 2 a level, and at the top level 50 per cent more.
    (6851, "보보", 0, 3000004, [107], "PASSIVE_HELP_MONEY", "2"),
    # A paid kind the shop does not sell: only a lucky box gives it.
    (11, "별이", 2, 3000004, [107], "PASSIVE_GEM_DAILY", "2"),
]
# Kinds whose top level brings a skill other than their own: the skill and its value.
CAT_TOP_PASSIVE = {6851: ("PASSIVE_HELP_MONEY_PER", "50")}
# The kinds that came later fill the first level tab of the collection to seven cats: their limit
# levels, collection places (after the first five of that tab) and "new" marks.
CAT_LATER = {9: (2, 85, 1), 10: (4, 90, 0), 6850: (10, 60, 0), 6851: (10, 0, 0), 11: (17, 35, 0)}
# Kinds the sample player has kept from the start, which no quest brings.
CAT_KEPT = {6850, 6851}
# Kept kinds that are no kind of the collection.
CAT_UNCOLLECTED = {6851}
# Kinds only a lucky box gives, which no quest brings either.
CAT_PRIZES = {11}
# The tutorial's cat: a new player's first, asked in by the tutorial through its own quest, which the
# first tutorial quest's end takes up and which is done once its entrance is. Its furniture is the cat
# house, which comes out of the inventory into the edit mode when it arrives. It is no kind of the
# collection.
TUTORIAL_CAT = (50002, "토리", 0, 3000006, [101], "PASSIVE_SELL_PRODUCT_MONEY_PER", "5")
TUTORIAL_CAT_QUEST = 7300


def cat_limit_level(i, cid):
    return CAT_LATER[cid][0] if cid in CAT_LATER else 1 + 2 * i
# A kind's default decorations are of the part their column names (see deco_part in CatDeco.xml).
rows = []
for i, (cid, name, ctype, hobby, orders, passive, pvalue) in enumerate(CATS + [TUTORIAL_CAT]):
    tutorial = cid == TUTORIAL_CAT[0]
    r = [("ID", cid), ("name", name), ("icon", "cat_icon_%02d" % cid), ("cat_type", ctype),
         ("cat_category", 1 + cid % 3), ("res_name", "Cat%02d" % cid), ("face_tag", "face%02d" % cid),
         ("collection_order", 0 if tutorial or cid in CAT_UNCOLLECTED
          else CAT_LATER[cid][1] if cid in CAT_LATER else 10 * (8 - i)),
         ("outline_color", "FFAA00"),
         ("head", (1000001, 1000005, 1000009)[cid % 3]), ("face", 1000002), ("front", 0), ("back", 0),
         ("limit_level", 1 if tutorial else cat_limit_level(i, cid)), ("hobby_appliance", hobby),
         ("hobby_name", "취미%d" % cid)]
    for n, o in enumerate(orders):
        r.append(("order%d" % (n + 1), o))
    quest_id = TUTORIAL_CAT_QUEST if tutorial else 0 if cid in CAT_KEPT | CAT_PRIZES else 100 + cid
    r += [("present", 2000001 + cid % 6), ("get_quest_id", quest_id)]
    for lv in range(1, 10):
        r.append(("lv%d_exp" % lv, 20 * lv * lv))
    top_passive, top_value = CAT_TOP_PASSIVE.get(cid, (passive, str(int(pvalue) * 2)))
    r += [("passive_type", passive), ("passive_value", pvalue),
          ("passive_type_maxlevel", top_passive), ("passive_value_maxlevel", top_value),
          ("collection_camera_info", "1|0|1.2|-3.5"), ("atlas", "CatAtlas"), ("concert_name", "concert_%02d" % cid),
          ("private_motion", "cat_private_%02d" % cid if cid <= 2 else ""),
          ("new", CAT_LATER[cid][2] if cid in CAT_LATER else 1 if 7 <= cid < TUTORIAL_CAT[0] else 0),
          ("description", "@CatDesc_%02d" % cid)]
    if cid == 5:
        r.append(("main_order", 108))
    rows.append(r)
table("Cat.xml", rows)

rows = []
for n in range(1, 11):
    rows.append([("ID", 1000000 + n), ("name", "꾸미기%d" % n), ("icon", "deco_icon_%02d" % n),
                 ("deco_part", (n - 1) % 4), ("cat_type", 0), ("res_name", "CatDeco%02d" % n),
                 ("buy_type", 1 if n <= 6 else 2), ("buy_price", 100 * n if n <= 6 else n),
                 ("sell_price", 10 * n), ("atlas", "CatDecoAtlas")])
# The beauty shop's own goods, one line each: item, name, part, buy type, level, price, new, sale start and
# end. New ones of every part; ones above the sample player's level 10; one whose sale ends an hour after
# the sample server's clock starts (2023-11-14 22:13:20), one whose sale has ended, one not for sale, and
# one dearer in gems than the player holds.
BEAUTY_GOODS = [
    (1006601, "리본 머리띠", 0, 1, 1, 500, 1, None, None),
    (1006602, "하트 안경", 1, 2, 1, 5, 1, None, None),
    (1006603, "나비 넥타이", 2, 1, 12, 300, 1, None, None),
    (1006604, "천사 날개", 3, 2, 1, 8, 1, None, None),
    (1006605, "악마 날개", 3, 1, 15, 2000, 0, None, None),
    (1006606, "밀짚모자", 0, 1, 1, 200, 0, "2023-11-01 00:00:00", "2023-11-14 23:13:20"),
    (1006607, "가을 목도리", 2, 1, 1, 100, 0, "2023-09-01 00:00:00", "2023-10-31 23:59:59"),
    (1006608, "비매품 왕관", 0, 0, 1, 0, 1, None, None),
    (1006609, "황금 왕관", 0, 2, 1, 60, 0, None, None),
]
for item, name, part, buy, level, price, new, start, end in BEAUTY_GOODS:
    rows.append([("ID", item), ("name", name), ("icon", "deco_icon_%d" % (item % 100)), ("deco_part", part),
                 ("cat_type", 0), ("res_name", "CatDeco%d" % item), ("buy_type", buy), ("buy_price", price),
                 ("sell_price", price // 10), ("atlas", "CatDecoAtlas")])
table("CatDeco.xml", rows)

PRODUCTS = [(2000001, "사과", 4000001, 1), (2000002, "딸기", 4000001, 2), (2000003, "당근", 4000002, 1),
            (2000004, "감자", 4000002, 3), (2000005, "우유", 4000003, 5), (2000006, "치즈케이크", 4000003, 8),
            (2000007, "샐러드", 0, 4), (2000008, "수프", 0, 6)]
rows = []
for pid, name, farm, lv in PRODUCTS:
    r = [("ID", pid), ("name", name), ("icon", "product_%d" % (pid % 100)), ("pile_cnt_max", 999),
         ("farm", farm), ("limit_level", lv), ("cooltime", 60 * lv), ("cost_type", 0), ("cost", 10 * lv),
         ("sell_price", 15 * lv), ("sell_bonus_type", 1 if lv % 2 else 0), ("sell_bonus", lv)]
    if farm == 0:
        r += [("ingredient_1", 2000001), ("ingredient_2", 2000003)]
    rows.append(r)
# A fruit tart from the orchard: more money than the sample player holds, and strawberries, which the
# player has none of.
rows.append([("ID", 2000009), ("name", "과일 타르트"), ("icon", "product_9"), ("pile_cnt_max", 999),
             ("farm", 4000001), ("limit_level", 9), ("cooltime", 900), ("cost_type", 0), ("cost", 5000),
             ("sell_price", 6000), ("sell_bonus_type", 0), ("sell_bonus", 9), ("ingredient_1", 2000002)])
# Lettuce: a second first-day vegetable of the patch, so a new player's product list has another open
# card beside the carrot that the farm tutorial asks for.
rows.append([("ID", 2008000), ("name", "상추"), ("icon", "product_80"), ("pile_cnt_max", 999),
             ("farm", 4000002), ("limit_level", 1), ("cooltime", 90), ("cost_type", 0), ("cost", 10),
             ("sell_price", 15), ("sell_bonus_type", 1), ("sell_bonus", 1)])
table("Product.xml", rows)

def sound_name(motion):
    """The effect clip of a motion and of the appliance worked with it: "hobby_tower" -> "SFX_Hobby_Tower"."""
    return "SFX_" + "_".join(w.capitalize() for w in motion.split("_"))


APPLIANCES = [(3000001, "캣타워", "hobby_tower"), (3000002, "피아노", "hobby_piano"),
              (3000003, "이젤", "hobby_paint"), (3000004, "요리대", "hobby_cook"), (3000005, "책상", "hobby_study")]
# The tutorial cat's furniture, placed in the tutorial; no order is worked at it.
CAT_FURNITURE = [(3000006, "고양이 집", "hobby_tower")]
table("Appliance.xml", [[("ID", a), ("alias", "ap%d" % (a % 10)), ("name", n), ("icon", "appliance_%d" % (a % 10)),
                         ("size", 2), ("prefab", "Furniture/Appliance/%d" % a), ("audioclip", sound_name(m)),
                         ("motion", m), ("atlas", "FurnitureAtlas")] for a, n, m in APPLIANCES + CAT_FURNITURE])

rows = []
for n, (fid, name) in enumerate([(4000001, "과수원"), (4000002, "텃밭"), (4000003, "목장")]):
    r = [("ID", fid), ("name", name), ("icon", "farm_%d" % (n + 1)), ("size", 3),
         ("prefab", "Furniture/Farm/%d" % fid), ("floor", 1), ("default_slot_count", 2), ("upgrade_increase", 1),
         ("upgrade_prefab", "Furniture/Farm/%d_up" % fid)]
    for lv in range(2, 11):
        r += [("upgrade_level_%dlv" % lv, lv * 2), ("upgrade_price_%dlv" % lv, lv * 500),
              ("upgrade_cash_%dlv" % lv, lv)]
    rows.append(r)
table("Farm.xml", rows)

DECORATIONS = []
for n in range(1, 19):
    set_id = 0 if n > 12 else 1 + (n - 1) // 4
    DECORATIONS.append((5000000 + n, set_id))
table("Decoration.xml", [[("ID", d), ("name", "가구%d" % (d % 100)), ("icon", "deco_%d" % (d % 100)), ("size", 1 + d % 2),
                          ("prefab", "Furniture/Deco/%d" % d), ("room_part", d % 3), ("deco_point", 5 + d % 7),
                          ("sell_price", 20 + d % 50), ("set_id", s), ("atlas", "FurnitureAtlas"), ("pile_cnt_max", 99)]
                         for d, s in DECORATIONS] + [
    # A sofa larger than any room's free space: the shop sells it, no room takes it.
    [("ID", 5006501), ("name", "대형 소파"), ("icon", "deco_01"), ("size", 99), ("prefab", "Furniture/Deco/5000001"),
     ("room_part", 0), ("deco_point", 30), ("sell_price", 100), ("set_id", 0), ("atlas", "FurnitureAtlas"),
     ("pile_cnt_max", 99)],
    # The flower pot the tutorial's shop quest guides the player to buy and place on a floor.
    [("ID", 5020002), ("name", "작은 화분"), ("icon", "deco_02"), ("size", 1), ("prefab", "Furniture/Deco/5000001"),
     ("room_part", 0), ("deco_point", 5), ("sell_price", 20), ("set_id", 0), ("atlas", "FurnitureAtlas"),
     ("pile_cnt_max", 99)]])

table("Tree.xml", [[("ID", 6000001), ("name", "기본 나무"), ("deco_point", 0), ("sell_price", 0), ("prefab", "Tree/Default"), ("atlas", "TreeAtlas")],
                   [("ID", 6000002), ("name", "눈 나무"), ("deco_point", 10), ("sell_price", 100), ("prefab", "Tree/Snow"), ("atlas", "TreeAtlas")],
                   [("ID", 6000003), ("name", "눈꽃 나무"), ("deco_point", 15), ("sell_price", 150), ("prefab", "Tree/Snow2"), ("atlas", "TreeAtlas")],
                   [("ID", 6000004), ("name", "벚꽃 나무"), ("deco_point", 20), ("sell_price", 200), ("prefab", "Tree/Cherry"), ("atlas", "TreeAtlas")]])

THEMES = [(7000001, "roof", 0), (7000002, "roof", 1), (7000003, "roof", 2),
          (7010001, "wall", 1), (7010002, "wall", 2), (7010017, "wall", 0), (7010018, "wall", 3),
          (7020001, "floor", 0), (7020002, "floor", 1), (7020003, "floor", 3)]
# The spare roof is worth more than the themes the sample rooms wear: putting it on raises the points.
THEME_POINTS = {7000003: 5}
table("RoomTheme.xml", [[("ID", t), ("alias", "th%d" % (t % 100)), ("name", "테마%d" % (t % 100000)), ("part", p),
                         ("deco_point", THEME_POINTS.get(t, 3)), ("sell_price", 30), ("set_id", s), ("model_name", "Theme_%d" % t),
                         ("prefab", "Theme/%d" % t), ("atlas", "ThemeAtlas")] for t, p, s in THEMES])

# 8000001 is the drinking fountain wherever the game names an id: here the water bowl.
table("Desire.xml", [[("ID", 8000001), ("name", "물그릇"), ("size", 1), ("prefab", "Furniture/Desire/Water"), ("motion", "desire_drink"), ("desire_type", 1)],
                     [("ID", 8000002), ("name", "밥그릇"), ("size", 1), ("prefab", "Furniture/Desire/Food"), ("motion", "desire_eat"), ("desire_type", 0)],
                     [("ID", 8000003), ("name", "화장실"), ("size", 2), ("prefab", "Furniture/Desire/Toilet"), ("motion", "desire_toilet"), ("desire_type", 2)]])

def utility(uid, name, ut):
    r = [("ID", uid), ("name", name), ("size", 2), ("prefab", "Furniture/Utility/%d" % uid),
         ("utility_type", ut), ("default_cnt", 2), ("upgrade_increase", 1), ("upgrade_prefab", "ignored")]
    return r + [("upgrade_cnt_%dlv" % lv, lv) for lv in range(2, 10)]
table("Utility.xml", [utility(10000001, "비스트로", 1), utility(10000002, "행운 고양이", 2)])

# The two boosts stack to 99 in the inventory and show their own icons.
table("Special.xml", [[("ID", 11000001), ("name", "경험치 부스터"), ("type", 1), ("value", 10), ("period", 3600),
                       ("icon", "special_exp"), ("pile_cnt_max", 99)],
                      [("ID", 11000002), ("name", "농장 촉진제"), ("type", 11), ("value", 25.5), ("period", 7200),
                       ("icon", "special_farm"), ("pile_cnt_max", 99)],
                      [("ID", 11000003), ("name", "주문 추가권"), ("type", 21), ("value", 1), ("period", 0)],
                      [("ID", 11000004), ("name", "방문권"), ("type", 31), ("value", 1), ("period", 0)],
                      [("ID", 11000005), ("name", "크리스마스 가위"), ("type", 41), ("value", 1), ("period", 0)],
                      [("ID", 11000100), ("name", "가위"), ("type", 41), ("value", 1), ("period", 0)]])

# --- cats ---------------------------------------------------------------------------------------
MOTIONS = ["idle_sit", "idle_lick", "play_ball", "roam_walk", "floor_jump", "use_appliance", "lethargy_lie",
           "hobby_tower", "hobby_piano", "hobby_paint", "hobby_cook", "hobby_study",
           "desire_eat", "desire_drink", "desire_toilet", "cat_private_01", "cat_private_02",
           # The wishes' own motions, played when the player answers a wish.
           "Interaction_Hunting", "Interaction_Hide", "Interaction_Hungry_Fish", "Interaction_Hungry_Crab",
           "Interaction_Hungry_Wheat", "Interaction_Hungry_Bread",
           # A cat fed its day's request.
           "TimeQuest_Feed"]
motion_rows = []
for n, m in enumerate(MOTIONS):
    kids = []
    if m.startswith("hobby"):
        kids.append(element("InAnim", [("name", m + "_in")], [element("propsAnim", [("id", m + "_prop"), ("name", m + "_prop_in")], indent="      ")], indent="    "))
    kids.append(element("Anim", [("name", m + "_a"), ("prob", 3)], indent="    "))
    kids.append(element("Anim", [("name", m + "_b")], indent="    "))
    if m.startswith("hobby"):
        kids.append(element("OutAnim", [("name", m + "_out")], indent="    "))
        # Furniture props: the appliance's creation preloads them into the cat props cache.
        kids.append(element("Props", [("id", m + "_prop"), ("prefab", "Prefabs/Cat/BG_Acc/" + m), ("target", "RightHand"), ("grade", 1)], indent="    "))
        kids.append(element("Effect", [("name", "Effect/Sparkle"), ("delayTime", 0.5), ("target", "Head"), ("layer", "FX")], indent="    "))
        kids.append(element("Lines", [("type", "Normal"), ("time", 2.5)], indent="    "))
    if m.startswith("desire"):
        kids.append(element("Sound", [("path", "Sounds/sfx/" + sound_name(m))], indent="    "))
    if m == "desire_drink":
        # The water the cat laps, flowing while it drinks.
        kids.append(element("Effect", [("name", "Effect/DrinkingWater"), ("delayTime", 0), ("target", "Head"), ("layer", "FX")], indent="    "))
    motion_rows.append(element("Motion", [("name", m)], kids))
# The collection card's motions, played with the clips the card's figure carries: its stand and idle
# motions, and what a kind not owned and a stored cat show.
for m, clip in [("Stand_Stand", "S_Stand"), ("Stand_Cheeky", "S_Cheeky"), ("Idle_Look", "I_Look"),
                ("Idle_Smile", "I_Smile"), ("Idle_Yawn", "I_Yawn"), ("Idle_Stretch", "I_stretch"),
                ("Idle_Boring", "I_Boring"), ("Collection_Locked", "S_Gloomy"), ("Collection_Stored", "P_SitSleep_Loop1")]:
    motion_rows.append(element("Motion", [("name", m)], [element("Anim", [("name", clip)], indent="    ")]))
table("CatMotions.xml", motion_rows, root="Motions")

def act(t, prob, time, motions):
    attrs = [("type", t), ("time", time)]
    if prob is not None:
        attrs.insert(1, ("prob", prob))
    return element("Act", attrs, [element("Motion", [("name", m)], indent="      ") for m in motions], indent="    ")
states = [
    element("State", [("type", "Normal")], [act("Stand", 1, 3, ["idle_sit"]), act("Idle", 2, 5, ["idle_sit", "idle_lick"]),
                                            act("Play", 2, 6, ["play_ball"]), act("Roaming", 3, 8, ["roam_walk"]),
                                            act("FloorChange", 1, 4, ["floor_jump"]), act("UseAppliance", 2, 10, ["use_appliance"])]),
    element("State", [("type", "Lethargy")], [act("Stand", None, 5, ["lethargy_lie"]), act("Idle", 1, 8, ["lethargy_lie"])]),
    element("State", [("type", "NoAct")], [act("Stand", 1, 10, ["idle_sit"])]),
]
table("CatFreeActs.xml", states, root="FreeActs")

ORDERS = []
oid = 101
for cid, name, ctype, hobby, orders, passive, pvalue in CATS:
    for o in orders:
        ORDERS.append(o)
APPLIANCE_MOTION = {a: m for a, n, m in APPLIANCES}
rows = []
for n, o in enumerate(range(101, 112)):
    ap = APPLIANCES[n % len(APPLIANCES)][0]
    rows.append([("id", o), ("level", 1 + n // len(APPLIANCES)), ("name", "주문%d" % o), ("appliance", ap),
                 ("unlock_limit_cat_level", 1 + n % 3), ("heart", 1 + n % 4), ("cooltime", 300 + 60 * n),
                 ("exp", 5 + n), ("cat_exp", 10 + n), ("money", 50 + 10 * n), ("motion", APPLIANCE_MOTION[ap])])
table("CatOrderTable.xml", rows)

LINE_NAMES = [("hello", "Normal", 3), ("hungry", "Interaction_Hungry_Fail", 1), ("deco_good", "Normal", 1),
              ("deco_bad", "Normal", 1), ("longtime", "Normal", 1), ("sleep_01", "Sleep", 2), ("sleep_02", "Sleep", 1),
              ("hide", "Interaction_Hide", 1), ("thirsty", "Interaction_Thirsty", 1), ("toilet", "Interaction_Defecation", 1),
              ("makeup", "Makeup", 1)]
# A candidate's own lines, outside the weighted draw of the motions' lines, and lines said on a cue
# rather than drawn: after a daily gift, and when a cat bound to a time quest talks.
CANDIDATE_LINES = ["ment_1", "ment_2", "ment_3"]
CUED_LINES = ["skill", "quest_short"]
# Lines the cat screens show: the hobby window's and its reward's, the concert window's, the detail
# and new-cat windows' story, and the mini games' (won, lost, too early, asking to play again).
SCREEN_LINES = ["hobby", "reward", "concert", "story", "play_1", "play_2", "play_3", "play_again"]
# What a candidate says at its first entrance: its name and, after a final consonant, the particle.
VISIT_LINE = ("visit", "{0}{1} 마당에 놀러 왔어요!")
# How a new cat introduces itself when it arrives in the house, with the same two fillings.
INTRO_LINE = ("intro", "{0}{1} 오늘부터 이 집 식구예요!")
table("CatLines.xml", [[("ID", cid)] + [(ln, "%s의 %s" % (name, ln)) for ln in [n for n, _, _ in LINE_NAMES] + CANDIDATE_LINES + CUED_LINES + SCREEN_LINES]
                       + [VISIT_LINE, INTRO_LINE] for cid, name, *_ in CATS + [TUTORIAL_CAT]])
table("CatLinesProb.xml", [[("name", ln), ("type", t), ("prob", p)] for ln, t, p in LINE_NAMES])

# --- shops --------------------------------------------------------------------------------------
rows = []
sid = 1
def shop(item, name, buy_type, level, price, new=0, start=None, end=None):
    global sid
    r = [("shop_id", sid), ("itemid", item), ("name", name), ("buy_type", buy_type), ("buy_level", level),
         ("buy_price", price), ("pile_cnt_max", 99), ("new", new)]
    if start is not None:
        r.append(("start_time", start))
    if end is not None:
        r.append(("end_time", end))
    sid += 1
    rows.append(r)
for d, s in DECORATIONS:
    shop(d, "가구%d" % (d % 100), 1 if d % 3 else 2, 1 + d % 10, 100 + 10 * (d % 100))
for t, p, s in THEMES:
    shop(t, "테마%d" % (t % 100000), 1, 2, 300)
for n in range(1, 7):
    shop(1000000 + n, "꾸미기%d" % n, 1, 1, 100 * n)
shop(3000004, "요리대", 1, 5, 1500)
shop(4000002, "텃밭", 1, 3, 800)
# The snow tree is on sale at the sample server's clock (late 2023), for gems the sample player has (40);
# the cherry tree is not on sale yet.
shop(6000002, "눈 나무", 2, 10, 30, new=1, start="2023-11-01 00:00:00", end="2030-12-31 23:59:59")
shop(6000004, "벚꽃 나무", 2, 10, 60, new=1, start="2027-03-20 00:00:00", end="2027-04-30 23:59:59")
shop(11000001, "경험치 부스터", 2, 1, 5, start="", end="")
# Cats the shop sells, for gems: 모모, whom the sample player has, and three above the player's level
# 10, so that no purchasable candidate comes to the sample house until level 11.
for cat_id, level, price in [(3, 1, 20), (6, 11, 50), (7, 13, 60), (8, 15, 80)]:
    shop(cat_id, next(name for cid, name, *_ in CATS if cid == cat_id), 2, level, price)
# The farm boost, for coins.
shop(11000002, "농장 촉진제", 1, 1, 300)
# The sofa no room has space for, for coins the sample player has.
shop(5006501, "대형 소파", 1, 1, 500)
# The beauty shop's goods under shop ids of their own (the item's last two digits).
for item, name, part, buy, level, price, new, start, end in BEAUTY_GOODS:
    r = [("shop_id", 6600 + item % 100), ("itemid", item), ("name", name), ("buy_type", buy), ("buy_level", level),
         ("buy_price", price), ("pile_cnt_max", 99), ("new", new)]
    r += [("start_time", start)] if start else []
    r += [("end_time", end)] if end else []
    rows.append(r)
# The tutorial's flower pot, for coins a new player has.
rows.append([("shop_id", 7050), ("itemid", 5020002), ("name", "작은 화분"), ("buy_type", 1), ("buy_level", 1),
             ("buy_price", 200), ("pile_cnt_max", 99), ("new", 0)])
table("ShopTable.xml", rows)

table("SetItemTable.xml", [
    [("set_id", 1), ("set_name", "봄 세트"), ("shop_order", 2), ("new", 1), ("icon_small_atlas", "SetAtlas"), ("icon_small", "set1_s"), ("icon_big_atlas", "SetAtlas"), ("icon_big", "set1_b")],
    [("set_id", 2), ("set_name", "겨울 세트"), ("shop_order", 1), ("new", 0), ("icon_small_atlas", "SetAtlas"), ("icon_small", "set2_s"), ("icon_big_atlas", "SetAtlas"), ("icon_big", "set2_b"), ("start_time", "2026-12-01 00:00:00"), ("end_time", "2027-02-28 23:59:59")],
    [("set_id", 3), ("set_name", "숨은 세트"), ("shop_order", 0), ("new", 0), ("icon_small", "set3_s"), ("icon_big", "set3_b")],
])

rows = []
def cash(cid, name, money, amount, buy, price, product=None, **extra):
    r = [("cash_shop_id", cid), ("name", name), ("money_type", money), ("amount", amount), ("buy_type", buy),
         ("buy_price", price), ("icon", "cash_%d" % cid)]
    if product:
        r.append(("product_id", product))
    for k, v in extra.items():
        r.append((k, v))
    rows.append(r)
# The gem packs and the gift packs under the store's product ids, which the bridge hands the store.
for n, (gems, krw) in enumerate([(10, 1100), (55, 5500), (120, 11000), (330, 33000), (600, 55000), (1300, 110000)]):
    cash(10001 + n, "보석 %d개" % gems, 2, gems, 3, krw, "com.keld.tambletkr.product%02d" % (n + 1),
         event_value=10 if n == 3 else 0, event_start="2026-12-20 00:00:00", event_end="2027-01-05 00:00:00")
    cash(11001 + n, "보석 %d개" % gems, 2, gems, 4, round(krw / 1100 - 0.01, 2), "com.keld.tambletkr.product%02d" % (n + 1),
         event_start="2026-12-20 00:00:00", event_end="2027-01-05 00:00:00")
cash(12001, "방울 1000개", 1, 1000, 2, 10, event_start="2026-01-01 00:00:00", event_end="2026-01-01 00:00:00")
cash(12002, "하트 5개", 5, 5, 2, 3, event_start="2026-01-01 00:00:00", event_end="2026-01-01 00:00:00")
# The third gift pack is on promotion through the sample world's clock, so the gift list shows its bonus.
for n, (gems, krw) in enumerate([(10, 1100), (55, 5500), (120, 11000), (330, 33000), (600, 55000), (1300, 110000)]):
    event = dict(event_value=10, event_start="2023-11-01 00:00:00", event_end="2024-11-01 00:00:00") if n == 2 \
        else dict(event_start="2026-01-01 00:00:00", event_end="2026-01-01 00:00:00")
    cash(21001 + n, "선물 보석 %d개" % gems, 2, gems, 3, krw, "com.keld.tambletkr.product2%d" % (n + 1), **event)
# The gem fruit, the store's period product: bought, it grows a fruit for thirty days instead of gems.
cash(40001, "보석 열매", 2, 1, 3, 1100, "com.keld.tambletkr.product101", period=30, event_start="2026-01-01 00:00:00",
     event_end="2026-01-01 00:00:00")
cash(30001, "스타터 팩", 2, 100, 3, 3300, "com.keld.tambletkr.product11", cat_id=6, menu_id=6, period=0,
     event_start="2026-01-01 00:00:00", event_end="2026-01-01 00:00:00")
cash(30002, "월정액", 2, 300, 3, 9900, "com.keld.tambletkr.product12", period=30, monthly_event_start=1,
     monthly_event_end=7, foreach_value=10, event_start="2026-01-01 00:00:00", event_end="2026-01-01 00:00:00")
# The exchange center's own: a pack whose event ends ten minutes after the sample world's clock starts
# (an instant, whatever the device's zone), a pack with a monthly
# event in the first week of each month, and money and heart offers cheap enough to buy to the last gem.
cash(6401, "보석 20개", 2, 20, 3, 2200, "com.keld.tambletkr.product6401", event_value=5,
     event_start="2023-11-01 00:00:00", event_end="2023-11-14T22:23:20Z")
cash(6402, "보석 40개", 2, 40, 3, 4400, "com.keld.tambletkr.product6402", event_value=10, monthly_event_start=1,
     monthly_event_end=7, event_start="2026-01-01 00:00:00", event_end="2026-01-01 00:00:00")
cash(6403, "골드 300개", 1, 300, 2, 3, event_start="2026-01-01 00:00:00", event_end="2026-01-01 00:00:00")
cash(6404, "하트 1개", 5, 1, 2, 1, event_start="2026-01-01 00:00:00", event_end="2026-01-01 00:00:00")
table("CashShopTable.xml", rows)

# The boxes at the sample world's clock (2023-11-14 22:13 UTC): bells, gems and scissors, one that
# closes within the hour, one whose sale has ended and one the shop does not list.
table("LuckyBoxTable.xml", [
    [("box_id", 1), ("box_name", "방울 상자"), ("bell_cost", 5), ("cash_cost", 0), ("special_cost", 0), ("shop_order", 1), ("new", 0), ("box_icon", "box1"), ("set_img", "set1"), ("atlas", "LuckyAtlas"), ("box_atlas", "LuckyAtlas")],
    [("box_id", 2), ("box_name", "보석 상자"), ("bell_cost", 0), ("cash_cost", 10), ("special_cost", 0), ("shop_order", 2), ("new", 1), ("box_icon", "box2"), ("set_img", "set2"), ("atlas", "LuckyAtlas"), ("box_atlas", "LuckyAtlas"), ("start_time", "2023-01-01 00:00:00"), ("end_time", "2024-12-31 23:59:59")],
    [("box_id", 3), ("box_name", "겨울 상자"), ("bell_cost", 3), ("cash_cost", 15), ("special_cost", 0), ("shop_order", 3), ("new", 1), ("box_icon", "box3"), ("set_img", "set3"), ("atlas", "LuckyAtlas"), ("box_atlas", "LuckyAtlas"), ("start_time", "2023-11-01 00:00:00"), ("end_time", "2023-11-14 23:00:00")],
    [("box_id", 12), ("box_name", "복주머니"), ("bell_cost", 0), ("cash_cost", 0), ("special_cost", 3), ("shop_order", 4), ("new", 0), ("box_icon", "box12"), ("set_img", "set12"), ("atlas", "LuckyAtlas"), ("box_atlas", "LuckyAtlas"), ("start_time", "2023-11-01 00:00:00"), ("end_time", "2023-11-30 12:00:00")],
    [("box_id", 4), ("box_name", "지난 상자"), ("bell_cost", 100), ("cash_cost", 0), ("special_cost", 0), ("shop_order", 5), ("new", 1), ("box_icon", "box4"), ("set_img", "set4"), ("atlas", "LuckyAtlas"), ("box_atlas", "LuckyAtlas"), ("start_time", "2023-01-01 00:00:00"), ("end_time", "2023-06-30 23:59:59")],
    [("box_id", 20), ("box_name", "숨은 상자"), ("bell_cost", 100), ("shop_order", 0)],
])
rows = []
for box, items in [(1, [5000013, 5000014, 2000001]), (2, [5000001, 5000005, 1000007]), (3, [6000002, 5000009]), (4, [2000001]), (12, [1000008, 5000015])]:
    for n, it in enumerate(items):
        rows.append([("box_id", box), ("reward_type", "item"), ("itemid", it), ("name", "상품%d" % it), ("prob", 30 + 10 * n), ("cnt", 1), ("overlap", 1 if n == 0 else 0)])
    rows.append([("box_id", box), ("reward_type", "bell"), ("itemid", 0), ("name", "방울"), ("prob", 20), ("cnt", 100 * box), ("overlap", 1)])
rows.append([("box_id", 2), ("reward_type", "cash"), ("itemid", 0), ("name", "보석"), ("prob", 5), ("cnt", 5), ("overlap", 1)])
# Two cats the player does not keep yet, rare prizes of the bell box: one fills the house, the next
# finds it full.
for cat in (4, 9):
    rows.append([("box_id", 1), ("reward_type", "item"), ("itemid", cat), ("name", dict((c[0], c[1]) for c in CATS)[cat]), ("prob", 2), ("cnt", 1), ("overlap", 0)])
# The paid kind no shop sells, a prize of the same box drawn only when the server is told to, so that
# the other draws stay as they were.
rows.append([("box_id", 1), ("reward_type", "item"), ("itemid", 11), ("name", "별이"), ("prob", 0), ("cnt", 1), ("overlap", 0)])
table("LuckyBoxItemTable.xml", rows)

# --- small tables -------------------------------------------------------------------------------
CONSTS = [("CAT_MAX_COUNT_TREE", "5"), ("DEFAULT_MAX_BISTRO_ORDER_COUNT", "3"), ("DEFAULT_MAX_HELP_COUNT", "10"),
          ("DEFAULT_MAX_VISIT_COUNT", "20"), ("DECO_GOOD_PER_ROOM", "60"), ("DECO_BAD_PER_ROOM", "15"),
          ("MAX_INVITE_DAILY_COUNT", "30"), ("REWARD_INVITE_FRIEND_BELL", "100"),
          ("REWARD_INVITE_FRIEND_3_GAMEMONEY", "1000"), ("REWARD_INVITE_FRIEND_5_GAMEMONEY", "2000"),
          ("REWARD_INVITE_FRIEND_10_GAMEMONEY", "5000"), ("REWARD_INVITE_FRIEND_20_CASH", "10"),
          ("REWARD_INVITE_FRIEND_30_CASH", "20"), ("REWARD_INVITE_FRIEND_40_CAT", "7"),
          ("FIRST_BUY_GEM_PER", "100"), ("DEFAULT_PIGCAT_COOL_TIME", "14400"), ("DEFAULT_PIGCAT_EXPIRE_TIME", "3600"),
          ("PIGCAT_REWARD_MONEY_PER", "1.5"), ("PIGCAT_CASH", "10"), ("CAT_HOBBY_COMPLETE_CASH", "0.01"),
          ("CHECK_DURATION_DIRECTION_GAME", "1.2"), ("WIN_RATIO_DIRECTION_GAME_FAST", "0.3"),
          ("WIN_RATIO_DIRECTION_GAME_SUCCESS", "0.7"), ("CHECK_DURATION_JUMP_GAME_BEFORE", "0.25"),
          ("CHECK_DURATION_JUMP_GAME_AFTER", "0.15"), ("REWARD_INTERACT_CAT_EXP", "5"), ("REWARD_HELP_FARM_MONEY", "30"),
          ("STARTER_PACK_BUY_MIN_LEVEL", "2"), ("STARTER_PACK_BUY_MAX_LEVEL", "14")]
table("ConstTable.xml", [[("ID", k), ("value", v)] for k, v in CONSTS])

table("LevelTable.xml", [[("level", lv), ("exp", 0 if lv == 1 else 50 * lv * (lv - 1)), ("reward_gamemoney", 100 * lv),
                          ("reward_cash", 1 if lv % 5 == 0 else 0), ("friend_cnt", min(100, 10 + 3 * lv))] for lv in range(1, 31)])
# Room 5, the sample house's locked room, is one its player (level 10, 123 decoration points, 3000
# coins, 40 gems) can open with either currency.
ROOMS = [(1, 1, 0, 0, 0, 5000013, 0, 0, 7000001, 7010017, 7020001), (2, 3, 20, 1000, 0, 5000014, 0, 0, 7000001, 7010001, 7020001),
         (3, 6, 60, 3000, 5, 5000015, 8000001, 0, 7000002, 7010002, 7020002), (4, 10, 120, 8000, 10, 5000016, 0, 0, 7000002, 7010018, 7020002),
         (5, 10, 120, 2500, 20, 5000017, 0, 0, 7000003, 7010017, 7020003), (6, 20, 300, 30000, 30, 5000018, 8000002, 8000003, 7000003, 7010002, 7020003)]
table("RoomTable.xml", [[("room_floor", r[0]), ("limit_level", r[1]), ("limit_deco_point", r[2]), ("unlock_price", r[3]),
                         ("cash", r[4]), ("furniture", r[5]), ("furniture2", r[6]), ("furniture3", r[7]),
                         ("roof", r[8]), ("wall", r[9]), ("floor", r[10])] for r in ROOMS])
table("EventTable.xml", [[("event_id", d), ("money", 0 if d in (3, 7) else 200 * d), ("cash", 5 if d == 3 else (10 if d == 7 else 0)),
                          ("name", "%d일째" % d)] for d in range(1, 8)])
BISTRO = [(6, 2000006, 8, 6, 0, 1, 0, 3, 0), (1, 2000001, 1, 0, 0, 0, 1, 2, 0), (3, 2000003, 2, 0, 0, 0, 1, 2, 0),
          (2, 2000002, 2, 0, 0, 0, 0, 2, 0), (4, 2000007, 4, 0, 5, 0, 0, 3, 86400), (5, 2000008, 6, 7, 0, 0, 0, 3, 0),
          (7, 2000005, 5, 0, 10, 0, 0, 4, 604800)]
rows = []
for m, p, lv, cat, cash_, starter, dq, accept, period in BISTRO:
    r = [("menu_id", m), ("product_id", p), ("limit_level", lv), ("catid", cat), ("cash", cash_), ("starter_pack", starter),
         ("daily_quest_1", dq), ("accept_cnt", accept), ("reward_cnt", accept * 2), ("reward_cnt_friend", accept), ("sell_bonus", m), ("period", period)]
    if m == 7:
        r += [("start_time", "2026-12-01 00:00:00"), ("end_time", "2027-02-28 23:59:59")]
    rows.append(r)
table("BistroMenuTable.xml", rows)

table("ConcertRewardTable.xml", [[("concert_reward_id", 1), ("reward_type", "exp"), ("name", "경험치"), ("cnt", 50), ("prob", 30), ("last_prob", 10)],
                                 [("concert_reward_id", 2), ("reward_type", "money"), ("name", "골드"), ("cnt", 500), ("prob", 30), ("last_prob", 20)],
                                 [("concert_reward_id", 3), ("reward_type", "bell"), ("name", "방울"), ("cnt", 20), ("prob", 20), ("last_prob", 20)],
                                 [("concert_reward_id", 4), ("reward_type", "cash"), ("name", "보석"), ("cnt", 2), ("prob", 5), ("last_prob", 20)],
                                 [("concert_reward_id", 5), ("reward_type", "item"), ("itemid", 5000015), ("name", "가구15"), ("cnt", 1), ("prob", 15), ("last_prob", 30)]])
table("PigCatTable.xml", [[("ID", p), ("cnt_min", 1 + n % 3), ("cnt_max", 3 + n % 3), ("grade", g), ("bell", 2.5 + n), ("cash", 0.1 * (n + 1))]
                          for n, (p, g) in enumerate([(2000001, "easy"), (2000002, "easy"), (2000003, "normal"), (2000004, "normal"),
                                                      (2000005, "hard"), (2000006, "hard"), (2000007, "Bistro"), (2000008, "Bistro")])])
# The skills the cats carry, and the extra hearts no sample cat gives but the table still describes.
PASSIVES = sorted({c[5] for c in CATS} | {p for p, _ in CAT_TOP_PASSIVE.values()} | {"PASSIVE_MAX_HEART"})
# The upgrade discount says how much money it takes off the price shown beside it.
PASSIVE_ADDITIONAL = {"PASSIVE_UPGRADE_FARM_MONEY_PER": "@PassiveSkill_UpgradeDiscount"}
table("PassiveSkillTable.xml", [[("id", p), ("description", "@Passive_%s" % p), ("value_prefix", "+"), ("value_postfix", "%" if p.endswith("PER") else ""),
                                 ("value_postfix_levelup", "↑"), ("additional_description", PASSIVE_ADDITIONAL.get(p, ""))] for p in PASSIVES])
table("UserTip.xml", [[("id", n), ("tip", t)] for n, t in enumerate(["고양이를 쓰다듬으면 경험치를 얻어요.", "농장은 업그레이드할수록 칸이 늘어나요.",
                                                                    "친구 집을 방문해 도와주면 방울을 받아요.", "비스트로 메뉴는 레벨이 오르면 열려요.",
                                                                    "돼지 고양이에게 먹이를 주면 보상이 있어요."], 1)])
# The last row of each filter lost its word, as a hand-edited table can: it must forbid nothing.
table("FilterNick.xml", [[("ID", n), ("Nick", w)] for n, w in enumerate(["운영자", "관리자", "admin", "GM"], 1)]
      + [[("ID", 5)]])
table("FilterChat.xml", [[("ID", n), ("Chat", w)] for n, w in enumerate(["바보", "멍청이", "spam"], 1)]
      + [[("ID", 4), ("Chat", "")]])

# --- texts --------------------------------------------------------------------------------------
# The text table: the Korean text of every "@key" the client shows, keyed without the "@". A key
# followed by " Mobile" would win over the key itself; this set needs none.
TEXTS = {
    # the HUD: the buttons of the menus over world objects, the test menu, the profile part
    "GlobalMenuButtonMoveLabel": "이동",
    "GlobalMenuButtonWaterLabel": "물주기",
    "GlobalMenuButtonUpgradeLabel": "업그레이드",
    "GlobalMenuButtonHarvestLabel": "수확",
    "GlobalMenuButtonHarvestCatLabel": "열매 수확",
    "GlobalMenuButtonCleanLabel": "청소",
    "GlobalMenuButtonBistroMenuListLabel": "메뉴판",
    "GlobalMenuButtonBistroOrderListLabel": "주문 목록",
    "GlobalMenuButtonManekiLuckyBoxLabel": "행운상자",
    "GlobalMenuButtonMakeupLabel": "꾸미기",
    "GlobalMenuButtonMiniGameLabel": "놀아주기",
    "CatMiniGameNoticeFullCount": "오늘은 더 보상을 받을 수 없어요. 내일 다시 놀아 주세요!",
    "GlobalMenuButtonHobbyLabel": "취미",
    "GlobalMenuButtonInWorking": "작업 중",
    "DeployMenuLabel": "배치",
    "Bistro": "비스트로",
    "BistroMenuList": "메뉴판",
    "DecorationPointLabelFormat": "꾸미기 점수 {0}",
    "ManekiTitle": "행운 고양이",
    "ManekiDescription": "지금 방울 {0}개",
    "ManekiShowLuckyBox": "행운상자",
    "DeployMenuMove": "이동",
    "DeployMenuToInventory": "보관함으로",
    "DeployMenuMore": "하나 더",
    "UIMenuUpgrade": "업그레이드",
    "DesireUIFillWater": "물 채우기",
    "UIMenuMakeMoney": "돈 벌기",
    "NotImplementedYet": "아직 준비 중인 기능이에요.",
    "ProfileMemoEmpty": "아직 인사말이 없어요.",
    # the detour of the production menus to a missing ingredient
    "IngredientHarvestTitle": "재료 수확",
    "IngredientHarvestPrompt": "{0}을(를) 먼저 수확할까요?",
    "IngredientReturnTitle": "생산으로 돌아가기",
    "IngredientReturnPrompt": "재료를 수확했어요. 하던 생산으로 돌아갈까요?",
    # the full-screen windows' titles
    "LuckyBoxTitle": "행운상자",
    "LuckyBoxBottomBtnClose": "닫기",
    "LuckyBoxBottomBtnGoBack": "뒤로",
    "LuckyBoxBottomBtnConfirm": "확인",
    "LuckyBoxBottomBtnRetry": "한 번 더",
    "LuckyBoxDescription": "행운상자를 여는 중...",
    "LuckyBoxRemainBell": "보유 방울 [FFD700]{0}[-]",
    "LuckyBoxOpenConfirmBell": "방울 {0}개로 행운상자를 열까요?",
    "LuckyBoxOpenConfirmGem": "보석 {0}개로 행운상자를 열까요?",
    "LuckyBoxOpenConfirmScissor": "가위 {0}개로 행운상자를 열까요?",
    "LuckyBoxRewardDescCat": "{0}이(가) 나왔어요!",
    "LuckyBoxRewardDescDeco": "{0}이(가) 나왔어요!",
    "LuckyBoxRewardDescItem": "{0} {1}개가 나왔어요!",
    "LuckyBoxRewardDescMoney": "골드 {0}개가 나왔어요!",
    "LuckyBoxRewardDescCash": "보석 {0}개가 나왔어요!",
    "LuckyBoxRewardDescBell": "방울 {0}개가 나왔어요!",
    "LuckyBoxGoToCatDeco": "고양이 꾸미기에서 확인하세요.",
    "LuckyBoxGoToInven": "가방에서 확인하세요.",
    "LuckyBoxCatDecoHead": "머리",
    "LuckyBoxCatDecoFace": "얼굴",
    "LuckyBoxCatDecoFront": "앞",
    "LuckyBoxCatDecoBack": "뒤",
    "LuckyStore_BellTitle": "행운 방울",
    "LuckyStore_BellGuide": "친구를 도우면 방울을 받아요",
    "LuckyStore_Details": "자세히",
    "LuckyStore_OnlyBell": "방울 전용",
    "LuckyStore_OnlyGem": "보석 전용",
    "LuckyStore_OpenBell": "방울로 열기",
    "LuckyStore_OpenGem": "보석으로 열기",
    "LuckyStore_OpenScissor": "가위로 열기",
    "ManekiRequiredBell": "방울이 {0}개 부족해요.",
    "ManekiRequiredScissor": "가위가 {0}개 부족해요.",
    "FurniturePartFloor": "바닥",
    "FurniturePartCeiling": "천장",
    "FurniturePartRoof": "지붕",
    "RoomThemePartRoof": "지붕",
    "RoomThemePartWall": "벽지",
    "RoomThemePartTile": "바닥재",
    # common titles and buttons
    "GlobalPopupTitle": "알림",
    "GlobalOKCancelTitle": "확인",
    "GlobalNoticeTitle": "공지사항",
    "AskGoToExchangeBooth": "골드가 부족해요. 환전소로 갈까요?",
    "AskGoToExchangeBoothGemVersion": "보석이 부족해요. 환전소로 갈까요?",
    "ErrorHeader": "오류",
    "NetworkError_Title": "네트워크 오류",
    "BtnText_OK": "확인",
    "BtnText_Cancel": "취소",
    "BtnText_Close": "닫기",
    "BtnText_Quit": "종료",
    "BtnText_Retry": "다시 시도",
    "CommonFail2": "요청을 처리하지 못했어요. (메시지 {0}, 결과 {1})",
    "CatHobbyInsufficientHeart": "하트가 부족해요. (메시지 {0}, 결과 {1})",
    "ExitConfirmMessage": "벌써 가시려고요?\n고양이들이 기다리고 있을 거예요.",
    "QuestPopUpFinishNowDesc": "보석 {0}개로 지금 바로 완료할까요?",
    # farms and furniture
    "NotEnoughMoney": "골드가 부족해요.",
    "NotEnoughLevel": "레벨이 부족해요.",
    # the edit mode and buying into place
    "BuyingFailed": "구매하지 못했어요. (메시지 {0}, 결과 {1})",
    "BuyingSucceeded": "구매했어요!",
    # the interior shop's cards
    "InteriorShop_MaxCountAlert": "더 가질 수 없어요. 최대 {0}개까지 가질 수 있어요.",
    "FurnitureSizeFormat": "크기 {0}",
    "EcoPointFormat": "에코 {0}",
    # the store and gem-priced purchases
    "Billing_FailedToInitialize": "스토어에 연결하지 못했어요. 잠시 후 다시 시도해 주세요.",
    "FailToBilling": "결제를 처리하지 못했어요. (메시지 {0}, 결과 {1})",
    "GainGem": "보석 {0}개를 받았어요.",
    "BuyingSucceeded_StarterPack": "스타터 팩을 구매했어요! 선물함에서 받아 주세요.",
    "BuyingSucceeded_GemFruit": "보석 열매를 구매했어요!",
    "BuyingGameMoney": "골드 {0}을 받았어요.",
    "BuyingHeart": "하트 {0}개를 받았어요.",
    "DeployFailToSaveRoomTheme": "방 테마를 저장하지 못했어요. (메시지 {0}, 결과 {1})",
    "DeployFailToRepurchase": "추가로 구매하지 못했어요. (메시지 {0}, 결과 {1})",
    "NotEnoughAcceptCnt": "업그레이드 조건이 부족해요.",
    "FailToUpgrade": "업그레이드하지 못했어요. (메시지 {0}, 결과 {1})",
    "FarmProductionStartFailed": "생산을 시작하지 못했어요.",
    "FarmProductionNotEnoughIngredient": "재료가 부족해요.",
    "ImmediateDone": "보석 {0}개로 지금 바로 완성할까요?",
    "PushNotificationMessage_CompleteProduct": "{0} 생산이 끝났어요!",
    "UpgradeWithMoney": "골드로 업그레이드",
    "UpgradeWithGem": "보석으로 업그레이드",
    "UpgradeFurnitureWithGem": "보석으로 업그레이드할까요?",
    "DescFarmLevel": "슬롯 {0}개",
    "RequiredUserLevel": "필요 레벨",
    "CurrencyCode": " 골드",
    "CashCurrencyCode": " 보석",
    # unlocking the next room
    "UnlockRoomTitle": "새 방 열기",
    "RequiredDecoPoint": "필요 꾸미기 점수",
    "UnlockWithMoney": "골드로 열기",
    "UnlockWithGem": "보석으로 열기",
    "UnlockRoomWithGem": "보석으로 방을 열까요?",
    "CantUnlockRoom": "방을 열 수 없어요.",
    # the edit mode's help while a new cat's hobby furniture waits to be placed
    "DeployHelpCatHobbyDefault": "새 고양이의 취미 가구를 방에 놓아 주세요.",
    "DeployHelpCatHobbyNotEnoughSpace": "취미 가구를 놓을 자리가 없어요. 방을 정리해 주세요.",
    # buying room themes
    "BuyingSucceededTitle": "구매 완료",
    "ThemePurchaseSaveInInventory": "산 테마는 보관함에 넣었어요.",
    "ThemePurchaseError": "이 테마는 살 수 없어요.",
    # connection and log-in
    "ConnectingToGameServer": "게임 서버에 연결하는 중...",
    "DisconnectedToServer": "서버와의 연결이 끊어졌어요.",
    "LoginFailedContents": "서버에 접속하지 못했어요.\n잠시 후 다시 실행해 주세요.",
    "NetworkError_Blocked": "이용이 제한된 계정이에요.\n고객센터로 문의해 주세요.",
    "NetworkError_DuplicateSession": "다른 기기에서 같은 계정으로 접속했어요.\n게임을 종료합니다.",
    "NetworkError_Exit": "네트워크 연결이 원활하지 않아 게임을 종료합니다.",
    "NetworkError_InvalidVersion": "새 버전이 나왔어요.\n업데이트 후 다시 실행해 주세요.",
    "NetworkError_KakaoAuthFailed": "카카오 인증에 실패했어요.\n다시 로그인해 주세요.",
    "NetworkError_LoginFailed": "로그인에 실패했어요.\n잠시 후 다시 시도해 주세요.",
    "NetworkError_LogoutFromAdmin": "운영자에 의해 접속이 종료되었어요.",
    "NetworkError_Maintenence": "지금은 서버 점검 중이에요.\n점검이 끝난 뒤 다시 만나요.",
    "NetworkError_ReconnectFailMessage": "서버에 다시 연결하지 못했어요.\n다시 시도할까요?",
    "NetworkError_UpdateFailed": "업데이트를 받지 못했어요.\n잠시 후 다시 실행해 주세요.",
    "Service_MaintenenceTitle": "서버 점검",
    "DeleteAccountDoneMessage": "계정이 삭제되었어요. 그동안 함께해 주셔서 고마워요.",
    # patch and review
    "Patch_Initialize": "추가 파일을 확인하는 중...",
    "Patch_DownloadingFiles": "추가 파일을 받는 중... ({0}/{1})",
    "Patch_Completed": "준비가 끝났어요!",
    "Patch_FailedToInitialize": "추가 파일을 확인하지 못했어요.\n게임을 종료합니다.",
    "Patch_FailedToDownload": "추가 파일을 받지 못했어요.\n게임을 종료합니다.",
    "Patch_MessageInNotWifiConnection": "Wi-Fi에 연결되어 있지 않아요.\n모바일 데이터로 추가 파일을 받을까요?",
    "Patch_NeedToUpdate": "새로운 추가 파일이 있어요.\n게임을 다시 시작해 주세요.",
    "Review_Main": "[ff7f00]탐블렛[-]이 마음에 드셨나요?",
    "Review_Sub": "따뜻한 리뷰는 고양이들에게 큰 힘이 돼요.",
    "Review_Now": "리뷰 쓰기",
    "Review_Later": "다음에",
    "Review_Never": "다시 보지 않기",
    # loading steps
    "Loading_Tree": "나무를 심는 중...",
    "Loading_Furniture": "가구를 옮기는 중...",
    "Loading_Item": "가방을 정리하는 중...",
    "Loading_Room": "방을 꾸미는 중...",
    "Loading_Cat": "고양이들을 부르는 중...",
    "Loading_Quest": "퀘스트를 확인하는 중...",
    "Loading_SocialActivity": "이웃 소식을 모으는 중...",
    "Loading_VisitorBook": "방명록을 펼치는 중...",
    "Loading_GiftList": "선물함을 확인하는 중...",
    "Loading_End": "거의 다 됐어요!",
    "Loading_Friend_Information": "친구 정보를 받는 중...",
    "Loading_Friend_Room": "친구의 방을 둘러보는 중...",
    "Loading_Friend_Furniture": "친구의 가구를 살펴보는 중...",
    "Loading_Friend_Cat": "친구의 고양이들을 만나는 중...",
    # profile
    "ProfileCreateFailed": "프로필을 만들지 못했어요.\n다시 시도해 주세요.",
    "ProfileNickNameDuplicated": "이미 쓰고 있는 닉네임이에요.",
    "UserProfileNotFound": "사용자를 찾을 수 없어요.",
    "UserProfileTitle": "프로필",
    "UserProfile_Fail": "프로필을 불러오지 못했어요. ({0}:{1})",
    "UserProfileBtnU2UGift": "선물하기",
    "UserProfileBtnMail": "편지",
    "UserProfileBtnVisit": "놀러가기",
    "MailWritingIsAvailableOnlyBothFriend": "서로 친구인 사람에게만 편지를 쓸 수 있어요.",
    "ProfileInitInputTitle": "프로필 만들기",
    "ProfileEditTitle": "프로필 수정",
    "ProfileDefaultMemo": "반가워요!",
    "ProfileHideAge": "나이 숨기기",
    "ProfileNickNameError": "닉네임을 확인하지 못했어요. ({0}:{1})",
    "InvalidNickNameMinSize": "닉네임은 두 글자 이상이어야 해요.",
    "InvalidNickNameMaxSize": "닉네임은 열 글자까지 쓸 수 있어요.",
    "InvalidNickNameDefault": "닉네임에는 글자와 숫자만 쓸 수 있어요.",
    "InvalidGender": "성별을 골라 주세요.",
    "InvalidMemo": "인사말에 쓸 수 없는 말이 있어요: {0}",
    "GenderUnspecified": "비공개",
    "GenderMale": "남자",
    "GenderFemale": "여자",
    "Year": "년",
    "Month": "월",
    "Day": "일",
    "BtnText_GameStart": "게임 시작",
    "BtnText_Confirm": "확인",
    "BtnText_Back": "뒤로",
    "BtnText_Delete": "삭제",
    "ProfilePictureGetTitle": "프로필 사진",
    "ProfilePictureTakePicture": "사진 찍기",
    "ProfilePicturePickPicture": "앨범에서 고르기",
    "ProfilePictureMarkAsMain": "대표 사진",
    "ProfilePictureChange": "바꾸기",
    "ProfilePictureRead_Failed": "사진을 읽지 못했어요.",
    "ProfilePictureUpload_Failed": "사진을 올리지 못했어요. ({0}:{1})",
    "ProfilePictureDelete_Failed": "사진을 지우지 못했어요. ({0}:{1})",
    "ProfilePictureDelete_Confirm": "이 사진을 지울까요?",
    "AvailableOnMobileDevice": "휴대폰에서만 쓸 수 있어요.",
    # times and dates
    "RemainTimeOverDayWithHour": "{0}일 {1}시간",
    "RemainTimeOverDay": "{0}일",
    "RemainTimeOverHourWithMin": "{0}시간 {1}분",
    "RemainTimeOverHour": "{0}시간",
    "RemainTimeOverMinWithSec": "{0}분 {1}초",
    "RemainTimeOverMin": "{0}분",
    "RemainTimeUnderMin": "{0}초",
    "LastDay": "{0}일 전",
    "AgeFormat": "{0}세",
    "Gift_ExpireTimeFormat": "{0:yyyy.MM.dd HH:mm}까지",
    "Shop_EndTimeFormat": "{0:yyyy.MM.dd} 종료",
    # Korean particles: after a final consonant, then after none
    "GetCatOkCancelMessage": "{0}와 함께 살까요?",
    "Collection_Message_Notice2": "고양이는 {0}마리까지 함께 살 수 있어요.",
    "Gift_MaxCountAlert": "이 물건은 {0}개까지만 가질 수 있어요.\n가진 것을 정리한 뒤 선물을 열어 주세요.",
    "KrSubjectParticle_I": "이",
    "KrSubjectParticle_KA": "가",
    "KrSubjectParticle_EUN": "은",
    "KrSubjectParticle_NEUN": "는",
    "KrSubjectParticle_EUL": "을",
    "KrSubjectParticle_REUL": "를",
    "KrSubjectParticle_KWA": "과",
    "KrSubjectParticle_WA": "와",
    "KrSubjectParticle_A": "아",
    "KrSubjectParticle_YA": "야",
    "KrSubjectParticle_EURO": "으로",
    "KrSubjectParticle_RO": "로",
    # mail bodies
    "CatRewardMailFormat": "{0} 취미 활동을 하고 {1}{2} 가져왔어요.",
    "BistroOrderMailFormat": "비스트로 손님이 {0}{1} 맛있게 먹고 보답을 보냈어요.",
    "GemFruit_NotiMailTimeFormat": "MM월 dd일 HH:mm",
    "GemFruit_NotiMailMessage": "{0}에 보석 열매가 열렸어요. {1} {2}",
    "GemFruit_WaitCoolTimeMessage": "아직 익지 않았어요. 남은 수확 {0}번",
    "GemFruit_WaitCoolTimeMessage2": "이번 열매는 모두 수확했어요.",
    "PushNotificationMessage_MaxHeart": "하트가 가득 찼어요!",
    "PushNotificationMessage_PigCatVisit": "돼지 고양이가 나무에 놀러 왔어요!",
    "PushNotificationMessage_PigCatLeave": "돼지 고양이가 한 시간 뒤에 떠나요. 먹이를 챙겨 주세요!",
    "PigCatServiceUnavailable": "지금은 돼지 고양이가 찾아올 수 없어요.\n잠시 후 다시 확인해 주세요.",
    "PigCatFailure": "배가 고파서 그냥 돌아갈게요...",
    "DeleteAccountUser": "탈퇴한 사용자예요. (메시지 {0}, 결과 {1})",
    "U2UGift_SenderMailFormat": "{0}님이 {1}{2} 선물했어요.",
    "MailWritingIsAvailableOnlyBothFriend": "서로 친구인 친구에게만 편지를 쓸 수 있어요.",
    "MailDeliverComment": "편지를 배달할게요!",
    "BtnText_Delete": "삭제",
    "BtnText_Reply": "답장",
    "BtnText_Confirm": "확인",
    "InvalidChat": "'{0}'은(는) 쓸 수 없는 말이에요.",
    "MailReadTitle": "편지",
    "MailWriteTitle": "편지 쓰기",
    "MailSend": "보내기",
    "MailAlert_NoRecipient": "받는 친구를 골라 주세요.",
    "MailChooseRecipient": "친구\n선택",
    "MailChangeRecipient": "수신\n변경",
    "MailBoxTitle": "우편함",
    "MailBoxWrite": "편지 쓰기",
    "MailBoxGuide": "받은 편지와 공지, 선물을 확인하세요.",
    "MailBoxLetters": "편지",
    "MailBoxNotices": "공지",
    "MailBoxGifts": "선물",
    "VisitorBookTitle": "방명록",
    "VisitorBookDeleteAll": "모두 삭제",
    "VisitorBookWrite": "글 남기기",
    "VisitorBookWriteTitle": "방명록 쓰기",
    "VisitorBookWriteConfirm": "남기기",
    "VisitorBookDeleteOne": "이 글을 삭제할까요?",
    "VisitorBookDeleteAllConfirm": "방명록의 글을 모두 삭제할까요?",
    "Gift_ExpireTimePermanent": "기한 없음",
    "Gift_DeleteWarning": "받지 않은 선물이 있어요. 삭제할까요?",
    "Coupon_RewardMessage": "쿠폰 보상이에요.",
    "Event_RewardMessage": "이벤트 보상이에요.",
    "Invite_RewardMessage": "친구 초대 보상이에요.",
    "Maintenance_RewardMessage": "점검 보상이에요.",
    "LuckyBox_RewardMessage": "가방이 가득 차서 선물함으로 보냈어요.",
    "U2UGift_DefaultMessage": "선물을 보냈어요!",
    "GiftMailReadTitle": "선물",
    "BtnText_OpenGift": "선물 받기",
    "Gift_OpenedMessage": "이미 받은 선물이에요.",
    "Gift_ExpiredMessage": "기한이 지난 선물이에요.",
    "Gift_RewardMessage_Bell": "방울 {0}개",
    "Gift_RewardMessage_Cash": "보석 {0}개",
    "Gift_RewardMessage_Heart": "하트 {0}개",
    "Gift_RewardMessage_Money": "{0:#,##0} 골드",
    "Gift_OpenMessage": "선물을 모두 받았어요!",
    "Gift_OpenMessageWithoutCat": "받을 수 있는 선물을 모두 받았어요.\n고양이 선물은 집에 자리가 날 때 받아 주세요.",
    # special items
    "SpecialItem_Desc_FarmCoolTimePer": "농장 생산 시간 {0}% 단축",
    "SpecialItem_Desc_CatExpPer": "고양이 경험치 {0}% 증가",
    "SpecialItem_RemainTime": "남은 시간 {0}",
    # quests
    "QuestFailAlreadyComplete": "이미 완료한 퀘스트예요.",
    "QuestTimeExpired": "퀘스트 시간이 지났어요.",
    "DailyQuestTimeExipred": "오늘의 부탁 시간이 끝났어요.",
    "TutorialSkipLabel": "건너뛰기",
    # characters
    "NpcName_Popoki": "포포키",
    "NpcName_SPopoki": "꼬마 포포키",
    "NpcName_MailMan": "우체부",
    "NpcName_SMailMan": "꼬마 우체부",
    "NpcName_Fox": "여우",
    "NpcName_SFox": "꼬마 여우",
    "NpcName_Llama": "라마",
    "NpcName_SLlama": "꼬마 라마",
    "NpcName_Otter": "수달",
    "NpcName_SOtter": "꼬마 수달",
    "NpcName_Panda": "판다",
    "NpcName_SPanda": "꼬마 판다",
    "NpcName_Pumpkin": "호박",
    "NpcName_RedRanger": "레드 레인저",
    "NpcName_BlueRanger": "블루 레인저",
    "NpcName_PinkRanger": "핑크 레인저",
}
# the general windows: level-up, attendance, notices, options and terms, quest rewards
TEXTS.update({
    "LevelUpTitle": "레벨 업!",
    "LevelUpNewArrivals": "새로 열린 것들",
    "NewRoomFormat": "{0}층 방",
    "AttendanceTitle": "출석 보상",
    "AttendanceDayFormat": "{0}일째",
    "ExchangeMoneyCountFormat": "{0} 골드",
    "ExchangeGemCountFormat": "{0} 보석",
    "BtnText_Receive": "받기",
    "NoticeHideForToday": "오늘 하루 보지 않기",
    "OptionTitle": "설정",
    "OptionLogout": "로그아웃",
    "OptionCustomerCenter": "고객 센터",
    "OptionDeleteAccount": "계정 삭제",
    "OptionUseBGM": "배경 음악",
    "OptionUseEffectSound": "효과음",
    "OptionUseNotiEvent": "이벤트 알림",
    "OptionUseNotiFarming": "농장 알림",
    "OptionUseNotiMaxHeart": "하트 알림",
    "OptionUseNotiPigcat": "돼지 고양이 알림",
    "OptionUseGlobalUiAutoHide": "메뉴 자동 숨기기",
    "AskReallyWantToLogout": "정말 로그아웃할까요?",
    "LogoutDoneMessage": "로그아웃했어요. 게임을 종료합니다.",
    "AskReallyWantToDeleteAccount": "정말 계정을 삭제할까요? 모든 기록이 사라져요.",
    "QuestRewardTitle": "퀘스트 완료",
    "QuestRewardPopUpDescription": "{1}의 부탁 '{0}'을(를) 마쳤어요!",
    "GameMoney": "골드",
    "ExpPoint": "경험치",
    "Bell": "방울",
})
for cid, name, *_ in CATS + [TUTORIAL_CAT]:
    TEXTS["CatDesc_%02d" % cid] = "%s는 햇살 드는 창가를 제일 좋아해요." % name if cid % 2 else \
        "%s는 친구들과 노는 걸 좋아해요." % name
PASSIVE_TEXTS = {
    "PASSIVE_SELL_PRODUCT_MONEY_PER": "생산품 판매 골드 증가",
    "PASSIVE_INTERACT_CAT_EXP": "쓰다듬기 경험치 증가",
    "PASSIVE_HELP_MONEY": "친구 돕기 골드 증가",
    "PASSIVE_HELP_MONEY_PER": "친구 돕기 골드 비율 증가",
    "PASSIVE_FARM_COMPLETE_PROB_PER": "농장 즉시 완성 확률 증가",
    "PASSIVE_GEM_DAILY": "매일 보석 선물",
    "PASSIVE_DECO_POINT": "꾸미기 점수 증가",
    "PASSIVE_MAX_HEART": "최대 하트 증가",
    "PASSIVE_PIGCAT_BELL": "돼지 고양이 방울 증가",
    "PASSIVE_BISTRO_MENU": "비스트로 메뉴 추가",
    "PASSIVE_BUFF_RANGER_CAT": "레인저 고양이 능력 강화",
    "PASSIVE_BUY_CATDECO_MONEY_PER": "고양이 꾸미기 골드 할인",
    "PASSIVE_UPGRADE_FARM_MONEY_PER": "농장 업그레이드 골드 할인",
}
for p in PASSIVES:
    TEXTS["Passive_" + p] = PASSIVE_TEXTS[p]
TEXTS["PassiveSkill_UpgradeDiscount"] = "{0} 골드 할인"
# the quest and achievement screens
TEXTS.update({
    "AchievementTitle": "업적",
    "AchievementLevelPrefix": "레벨 ",
    "AchievementLevelSuffix": " 이상",
    "PigCat_RemainCoolTime": "{0} 남음",
    "WeeklyAchievementStarted": "이번 주 업적 다섯 개를 모두 마치면 보상을 받을 수 있어요.",
    "WeeklyAchievementFinished": "이번 주 보상을 받았어요. 다음 주에 만나요!",
    "WeeklyAchievementRewardButtonText": "보상 받기",
    "WeeklyAchievementRewardButtonFinishedText": "받기 완료",
    "ExpPoint": "경험치",
    "BellCurrencyCode": " 방울",
    "BtnText_Next": "다음",
    "DailyQuestShortcut": "바로 가기",
    "QuestFrameFeed": "먹이 주기",
    "QuestFrameReward": "보상 받기",
    "WorkshopRemainTimePostfix": "남음",
    # The signs over the buildings at the foot of the tree.
    "SignText_InteriorShop": "인테리어 상점",
    "SignText_Bistro": "비스트로",
    "SignText_BeautyShop": "뷰티숍",
    "SignText_Inventory": "보관함",
})
# The friends: their list and selection windows, following, unfollowing and invitations.
TEXTS.update({
    "FriendAddEmptyNickName": "친구의 닉네임을 알 수 없어요.",
    "AddFriendFailedTooManyTitle": "친구가 너무 많아요",
    "AddFriendFailedMaxLimit": "친구는 100명까지 추가할 수 있어요.",
    "AddFriendFailedLevelLimit": "지금 레벨로는 친구를 더 추가할 수 없어요.",
    "FriendAddAlreadyFriend": "이미 팔로우하고 있는 친구예요.",
    "FriendAddAlreadyMaxFriend": "더 이상 친구를 추가할 수 없어요.",
    "FriendAddGuestUnavailable": "게스트 계정은 친구로 추가할 수 없어요.",
    "FriendAddCantFind": "친구를 찾을 수 없어요.",
    "FriendAddConfirmTitle": "친구 추가",
    "FriendRemoveConfirmTitle": "친구 해제",
    "FriendAddConfirmDesc": "이 친구를 팔로우할까요?",
    "FriendRemoveConfirmDesc": "이 친구를 해제할까요?",
    "InviteFriendTitle": "친구 초대",
    "FriendInviteDesc": "{0}님에게 초대 메시지를 보낼까요?",
    "InviteFriendFailedTitle": "초대할 수 없어요",
    "InviteFriendDailyFailed": "초대는 하루에 {0}번까지 할 수 있어요.",
    "InviteFriendAlreadyInvited": "이미 초대한 친구예요.",
    "InviteFriendDailyFull": "오늘은 더 초대할 수 없어요.",
    "InviteFriendMonthlyFull": "이번 달에는 더 초대할 수 없어요.",
    "InviteFriendRefused": "초대하지 못했어요. (메시지 {0}, 결과 {1})",
    "KakaoInviteSucceeded": "친구를 초대했어요!",
    "KakaoInviteFailed": "초대 메시지를 보내지 못했어요.",
    "InviteFriendRewardTitle": "초대 보상",
    "InviteFriendRewardDesc": "친구 초대 보상이 선물함에 도착했어요!",
    "FriendInviteAccumCountDesc": "지금까지 {0}명 초대",
    "ExchangeMoneyCountFormat": "{0} 골드",
    "ExchangeGemCountFormat": "{0} 보석",
    "CatUnitPostfix": "마리",
    "FriendLastLoginTime_InADay": "오늘 접속",
    "FriendLastLoginTime_OverAWeek": "일주일 전",
    "FriendCountTitle": "친구",
    "FriendCountDesc": "[ffffff]{0}[-]명",
    "FriendBistroOrderCountDesc": "[ffffff]{0}[-]번",
    "PassiveSkill_MaxVisitCount": "방문",
    "PassiveSkill_MaxBistroOrderCount": "주문",
    "BtnText_Edit": "편집",
    "BtnText_Complete": "완료",
    "BtnText_ScrollToTop": "맨 위로",
    "UserProfileBtnAddFriend": "팔로우",
    "FriendSelectionEmpty": "서로 친구인 친구가 없어요.",
    "FriendSelectionChoose": "선택",
    "FriendListTitle": "친구",
    "FriendSelectionTitle": "친구 선택",
    "FriendFollowerHint": "나를 팔로우하는 친구예요. 친구 추가로 서로 친구가 되어 보세요.",
})
# The cat screens: the collection book and its cards, the detail, level-up, recruitment and new-cat
# windows, and the dress-up screen.
TEXTS.update({
    "Collection_Title": "고양이 도감",
    "Collection_Cash": "스페셜",
    "Collection_PopulationFormat": "[4e0c0c]{0}[-]/{1}",
    "Collection_DetailInfo_Get": "데려오기",
    "Collection_DetailInfo_LuckyBox": "행운상자",
    "Collection_DetailInfo_Buy": "구매",
    "Collection_DetailInfo_Shortcut": "바로 가기",
    "Collection_Reward": "{0}",
    "Collection_Message_Notice1": "집에 고양이가 한 마리는 있어야 해요.",
    "Collection_Message_Notice3": "레벨 {0}부터 데려올 수 있어요.",
    "Collection_Message_Notice4": "집에는 고양이가 {0}마리까지 살 수 있어요.\n{1} 보관함에서 기다려요.",
    "Collection_Message_Confirm2": "{0} 보관함에 넣을까요?",
    "Collection_Message_Confirm3": "{0} 집으로 데려올까요?",
    "Collection_Message_Confirm4": "취미 활동 중인 고양이예요. 그래도 보관함에 넣을까요?",
    "Collection_Message_Buy": "{0} 데려올까요?",
    "CatBuyConfirm": "고양이 구매",
    "LevelPrefix": "레벨 ",
    "CatHobbyRemainExp": "다음 레벨까지 {0}",
    "PassiveSkill_LevelPostfix": "(1레벨)",
    "PassiveSkill_LimitLevel": "(10레벨 달성)",
    "CatDetail_Conditions": "조건",
    "CatDetail_Skills": "능력",
    "CatDetail_Story": "이야기",
    "InvalidCatNameMinSize": "이름을 입력해 주세요.",
    "InvalidCatNameMaxSize": "이름은 다섯 글자까지 쓸 수 있어요.",
    "InvalidCatNameDefault": "쓸 수 없는 이름이에요.",
    "AskGetCat1": "{0}과 함께 살까요?",
    "AskGetCat2": "{0}와 함께 살까요?",
    "NewCatTitle1": "새 친구가 놀러 왔어요",
    "NewCatTitle2": "새 손님이 놀러 왔어요",
    "CatHobbyLevelUp": "[ff7f00]{0}[-] 실력이 {1}레벨이 되었어요!",
    "CatLevelUp_Effect": "레벨 업 보상",
    "PassiveSkill_EffectChangeFormat": "{0}{1}{2}",
    "CatHobbyNewOrder": "새 주문이 열렸어요",
    "Concert_MaxLevelAlert": "{0} 최고 레벨이 되었어요! 이제 공연을 할 수 있어요.",
})
# The cats' activities: the hobby window, the concerts, the mini games and the information panel.
TEXTS.update({
    "AskGoToExchangeBoothHeartVersion": "하트가 부족해요. 환전소로 갈까요?",
    "BtnText_Start": "시작",
    "CatHobbyConfirm_Cancel": "취미 활동을 그만둘까요? 쓴 하트는 돌려받지 못해요.",
    "CatHobbyRemainTime": "남은 시간",
    "CatHobbyRequireAppliance": "{0} 필요해요.",
    "CatHobbyRequireCatLevel": "레벨 {0}에 열려요",
    "CatHobbyRewardDescription": "{0}가 {1} 가져왔어요!",
    "CatHobbyTitle": "취미 활동",
    "CatMiniGameExit": "그만 놀기",
    "CatMiniGameHelpNotice11": "셋을 세면 왼쪽이나 오른쪽을 눌러 주세요. 고양이가 다른 쪽을 보면 이겨요!",
    "CatMiniGameHelpNotice21": "고양이가 막대를 보고 뛰어오르는 순간을 잘 보세요.",
    "CatMiniGameHelpNotice22": "뛰어오를 때 맞춰 누르면 이겨요. 너무 빠르거나 늦으면 져요.",
    "CatMiniGameHelpTitle": "놀이 방법",
    "ConcertGroupTitle": "단체 공연",
    "ConcertRewardTitle": "공연 보상",
    "Concert_GroupDescription": "공연할 수 있는 고양이들이 모두 함께 무대에 올라요. 보상도 고양이 수만큼 늘어나요!",
    "Concert_RemainCoolTime": "{0} 뒤에 공연",
})
# The bistro's windows and notices.
TEXTS.update({
    "BistrOrderSuccess": "{0}님의 비스트로에 주문했어요.",
    "BistrOrderSuccessShort": "주문 완료",
    "BistroAcceptCountFormat": "하루 {0}번 받아요",
    "BistroCannotOrder": "내 비스트로를 연 뒤에 친구의 비스트로에 주문할 수 있어요.",
    "BistroCannotOrderTitle": "주문할 수 없어요",
    "BistroLockedMenuCat": "{0} 고양이와 친해지면 열려요",
    "BistroLockedMenuUserLevel": "레벨 {0}에 열려요",
    "BistroMenuFailCanNotBuy": "지금은 살 수 없는 메뉴예요.",
    "BistroOpenMenuFormat": "보석 {0}개로 메뉴를 열까요?",
    "BistroOrder": "주문하기",
    "BistroOrderAcceptFailNotYetMenu": "지금은 주문을 받지 않는 메뉴예요.",
    "BistroOrderFailAlreadyOrdered": "오늘은 이미 이 비스트로에 주문했어요.",
    "BistroOrderFailFullAccepted": "오늘 준비한 음식이 모두 팔렸어요.",
    "BistroOrderFailFullOrderList": "주문이 너무 많이 밀려 있어요.",
    "BistroOrderFailNotYetMenu": "지금은 주문할 수 없는 메뉴예요.",
    "BistroOrderMessageDefalut": "{0} 주세요!",
    "BistroOrderMessageInput": "(한마디 남기기)",
    "BistroOrder_AcceptButton": "수락",
    "BistroOrder_AcceptReward": "수락 보상",
    "BistroOrder_ApplicantOrder": "먼저 온 손님부터 보여요",
    "BistroOrder_Applicants": "주문한 손님",
    "BistroOrder_RefuseButton": "거절",
    "BistroReopenTimeFormat": "[ffffff]{0}[-] 뒤에 새 하루",
    "BistroStockCountFormat": "남은 음식 {0}개",
    "BistroStore_SaleReward": "판매 보상",
    "Bistro_ExpireTimeFormat": "{0}까지",
    "Bistro_SaleEndTimeFormat": "{0}까지 판매",
    "Bistro_UseTime": "사용 기간",
})

# the pig cat's windows: the speech bubble, the reward and the collect action
TEXTS.update({
    "PigCatUIDefault": "배고파요! 맛있는 걸 주세요.",
    "PigCatUIFeedComplete": "배불러요! 고마워요.",
    "PigCatUIFriendDefault": "친구가 도와 달래요. 같이 먹이를 주세요!",
    "PigCatUIFeed1": "냠냠, 더 주세요!",
    "PigCatUIFeed2": "조금만 더 먹으면 배불러요!",
    "PigCatBellCountFormat": "방울 {0}개",
    "RewardBellCountFormat": "{0}",
    "PigCatUIComplete": "보상 받기",
})
# The special items' windows, the need-ingredient window and the product list.
TEXTS.update({
    "SpecialItem_PurchaseTitle": "특수 아이템 구매",
    "SpecialItem_TargetTitle": "특수 아이템 사용",
    "SpecialItem_Period": "사용 기간 {0}일",
    "SpecialItem_NoticeSelectCat": "{0}을(를) 사용할 고양이를 골라 주세요.",
    "SpecialItem_NoticeSelectFarm": "{0}을(를) 사용할 농장을 골라 주세요.",
    "SpecialItem_Use": "사용",
    "SpecialItem_TimeExtension": "연장",
    "SpecialItem_Replace": "교체",
    "SpecialItem_Desc_CatExpPer_Short": "경험치 +{0}%",
    "SpecialItem_Desc_FarmCoolTimePer_Short": "생산 시간 -{0}%",
    "SpecialItem_NoticeTimeExtensionConfirm": "사용 시간을 {0} 늘릴까요?",
    "SpecialItem_NoticeReplaceConfirm": "{0}의 효과를 {1} 바꿀까요?",
    "SpecialItem_NoticeUseConfirmCat": "{0} 이 고양이에게 사용할까요? ({1})",
    "SpecialItem_NoticeUseConfirmFarm": "{0} 이 농장에 사용할까요? ({1})",
    "SpecialItem_NoticeUseCompleteCat": "{0}에게 {1} 사용했어요.",
    "SpecialItem_NoticeUseCompleteFarm": "{0}에 {1} 사용했어요.",
    "NeedIngredient_Title": "재료가 부족해요",
    "NeedIngredient_Description": "부족한 재료를 먼저 모아 주세요.",
    "NeedIngredient_ShortCut": "바로 가기",
    "FarmNotOpened": "{1}이(가) 아직 없어요. {0}층에서 만날 수 있어요.",
    "FarmNotOpenedNoFloor": "{1}이(가) 아직 없어요.",
    "ProductList_Title": "생산품",
    "ProductCost": "판매가",
    "ProductOwnCount": "보유 {0}",
    "LevelLimitRequired": "[E12C4F]Lv.{0}[-]부터 만들 수 있어요",
})
# The inventory and selling from it.
TEXTS.update({
    "SellItem": "몇 개를 팔까요?",
    "SellItemTitle": "판매",
    "BtnText_Sell": "판매",
    "BtnText_Deploy": "배치",
    "BtnText_Use": "사용",
    "FurnitureSize": "칸",
    "Inventory_PrivateAppliance": "{0} 전용",
    "Inventory_SellPricePrefix": "판매가",
    "Inventory_TabProduct": "생산품",
    "Inventory_TabFurniture": "가구",
    "Inventory_TabTheme": "테마",
    "Inventory_TabSpecial": "특수",
    "Inventory_SubTabAll": "전체",
    "Inventory_SubTabRoof": "지붕",
    "Inventory_SubTabCeiling": "천장",
    "Inventory_SubTabFloor": "바닥",
    "Inventory_SubTabAppliance": "기구",
    "Inventory_SubTabWall": "벽",
    "Inventory_SubTabTree": "나무",
    "SpecialItem_Desc_XMasGift": "행운 상자를 여는 가위",
    "SpecialItem_InventoryPeriodFormat": "사용 기간 {0}",
})
# The exchange center and its purchase confirmation.
TEXTS.update({
    "SignText_ExchangeCenter": "환전소",
    "ExchangePurchaseConfirmTitle_Gem": "보석",
    "ExchangePurchaseConfirmTitle_GameMoney": "골드",
    "ExchangePurchaseConfirmTitle_Heart": "하트",
    "ExchangeCouponTab": "쿠폰",
    "ExchangeCouponInput": "쿠폰 입력",
    "ExchangeCouponInstructions": "받은 쿠폰 번호를 입력하면 선물함으로 보상이 들어와요.",
    "ExchangeCouponOfferwall": "무료 보석",
    "ExchangeCouponPromotion": "이벤트",
    "ExchangeFirstBuyBonus": "첫 구매 보너스 {0}%!",
    "FirstBuyGemDesc": "첫 구매 +{0}%",
    "EventBuyDesc": "이벤트 +{0}%",
    "ExchangeHeartCountFormat": "{0} 하트",
    "AskToChangeGemToGameMoney": "보석으로 골드를 살까요?",
    "AskToPurchaseHeart": "보석으로 하트를 살까요?",
    "AskToPurchase": "보석을 살까요?",
    "ExchangeBtnTextGameMoney": "골드 사기",
    "ExchangeBtnTextHeart": "하트 사기",
    "ExchangeBtnTextGem": "보석 사기",
    "AskGoToCashExchangeBooth": "보석이 부족해요. 보석을 사러 갈까요?",
})
# The purchase windows: a bought special item, a piece too large for the room, the gem fruit offer,
# buying a piece again, and the starter pack.
TEXTS.update({
    "BuyingSucceededItem": "{0}을(를) 샀어요. 가방에서 확인하세요.",
    "DeployConstraintTitle": "공간 부족",
    "DeployConstraint_Requirement": "필요한 공간",
    "DeployConstraint_RemainSpace": "남은 공간",
    "GemFruitAlertTitle": "보석 열매",
    "GemFruit_AlertMessage": "보석 열매를 심으면 매일 보석을 딸 수 있어요.",
    "GemFruit_AlertHideIcon": "열매 아이콘 숨기기",
    "RePurchaseTitle": "다시 구매",
    "AskToRePurchase": "하나 더 살까요?",
    "StarterPackTitle": "스타터 팩",
    "StarterPackAskTitle": "스타터 팩 구매",
    "BtnText_Buy": "구매",
})
# The beauty shop.
TEXTS.update({
    "BeautyStore_Cat": "고양이",
    "BeautyStore_Head": "머리",
    "BeautyStore_Face": "얼굴",
    "BeautyStore_Chest": "가슴",
    "BeautyStore_Back": "등",
    "BeautyStore_Reset": "되돌리기",
    "LuckyBoxBottomBtnClose": "닫기",
    "BeautyShop_NotSaleAlert": "{0} 판매가 끝났어요.",
    "BeautyShop_MaxCountAlert": "{0} 최대 {1}개까지 가질 수 있어요.",
    "BeautyShop_SaleEndTimeFormat": "{0:MM.dd HH:mm}까지",
})
# Gifts between players: the gift list, the gift window, the server's refusals and the delivery.
TEXTS.update({
    "U2UGiftTitle": "친구에게 선물하기",
    "U2UGiftAlertTitle": "선물 보내기",
    "U2UGiftSend": "선물하기",
    "U2UGiftRecipient": "받는 친구: {0}",
    "U2UGiftGemCountFormat": "보석 {0}개",
    "U2UGiftFailMessage_LowLevel": "레벨 10부터 친구에게 선물할 수 있어요.",
    "U2UGiftFailMessage_DailyGiftCount": "오늘은 더 이상 선물할 수 없어요.",
    "U2UGiftFailMessage_AlreadySent": "오늘은 이미 {0}님에게 선물했어요.",
    "U2UGiftFailMessage_RecipientMaxRecv": "친구의 선물함이 가득 찼어요.",
    "GiftDeliverComment": "선물을 배달할게요!",
})
for status in ("8", "10", "M9798", "M1000", "M451", "M400", "M200", "M100", "M32", "M31", "M17", "M16",
               "M15", "M14", "M13", "M12", "M11", "M10"):
    TEXTS["KakaoInviteFailed_" + status] = "초대 메시지를 보내지 못했어요. (%s)" % status.replace("M", "-")
FILES[TEXT_TABLE] = json.dumps(TEXTS, ensure_ascii=False, indent=1, sort_keys=True) + "\n"


# --- quests ---------------------------------------------------------------------------------------
# Every kind by id range, dialogue pages, steps with conditions of every form the language has (and,
# or, et, gt, lt, ge, le, true, false, cleared, increased, dynamic; local "@" counters, qualified
# globals, DAILY_SECOND and DATETIME), shortcuts, rewards and the weekly achievement settings.
def q_leaf(op, arg1=None, arg2=None, desc=None, help=None):
    attrs = []
    if arg1 is not None:
        attrs.append(("arg1", arg1))
    if arg2 is not None:
        attrs.append(("arg2", arg2))
    if desc is not None:
        attrs.append(("desc", desc))
    if help is not None:
        attrs.append(("help", help))
    return element(op, attrs, indent="")


def q_node(op, *children):
    return "<%s>%s</%s>" % (op, "".join(c.strip() for c in children), op)


def q_condition(tree):
    return "<condition>%s</condition>" % tree.strip()


def quest(qid, title, trigger=None, auto=True, components=(), rewards=(), views=(), speech="잘했어요!", **attrs):
    a = [("id", qid), ("title", title)] + [(k, v) for k, v in attrs.items()]
    body = ""
    if views:
        body += "<views>" + "".join(
            '<view enabled="true" portrait_id=%s type=%s><description>%s</description></view>'
            % (quoteattr(p), quoteattr(t), d) for p, t, d in views) + "</views>"
    if trigger is not None:
        body += '<triggers auto="%s">%s</triggers>' % ("true" if auto else "false", q_condition(trigger))
    if components:
        body += "<components>"
        for c in components:
            cond, extra = c[0], c[1] if len(c) > 1 else []
            inner = "<completes>%s</completes>" % q_condition(cond)
            short = [x for x in extra if x[0] == "shortcut"]
            if short:
                inner += element("shortcut", short[0][1], indent="").strip()
            inner += "".join("<description>%s</description>" % x[1] for x in extra if x[0] == "talk")
            body += element("component", [x for x in extra if x[0] not in ("shortcut", "talk")], [inner],
                            indent="").strip()
        body += "</components>"
    if rewards:
        body += "<rewards><description portrait_id=\"popoki00\">%s</description>" % speech + "".join(
            element(kind, [("value", v)], indent="").strip() for kind, v in rewards) + "</rewards>"
    return element("quest", a, ["    " + body + "\n"])


QUESTS = []
# The tutorial the sample player has finished. The first quest is one the server keeps (the sample
# player's record says done; a player without it sees the intro still cut and is offered it), the
# rest the file marks done.
# The first tutorial quest, played by a player who has just met the house: a greeting that waits for
# a touch, a touch on the vegetable patch the pointer stands on (a touch anywhere else does nothing),
# then a last word that waits for a moment and a touch.
# Two intro pages come first, turned by their button; the steps begin once the intro is gone.
QUESTS.append(quest(3000001, "튜토리얼 1", q_leaf("ge", "UserLevel", 1), auto=False,
                    views=[("popoki00", "intro", "어서 와요! 나무 집에 온 걸 환영해요."),
                           ("popoki00", "intro", "제가 집 구경을 시켜 드릴게요.")],
                    components=[(q_leaf("true", "@TutoTouch"), [("talk", "안녕하세요! 여기가 우리 나무 집이에요.")]),
                                (q_leaf("true", "@TutoFurniture#4000002"),
                                 [("pre_event", "focus#4000002"), ("focus", "0,1,0"),
                                  ("talk", "반짝이는 텃밭을 눌러 보세요.")]),
                                (q_node("and", q_leaf("true", "@Delay"), q_leaf("true", "@TutoTouch")),
                                 [("talk", "잘했어요! 이제 나무 집을 마음껏 꾸며 봐요.")])]))
# The first cat's entrance: the tutorial cat comes to the door as a candidate, the player asks who it
# is, reads its card and closes it.
QUESTS.append(quest(3000002, "튜토리얼 2", q_leaf("cleared", 3000001), auto=False,
                    components=[(q_leaf("true", "@CandidateCatFirstEntranceFinished"),
                                 [("pre_event", "cat"), ("talk", "어? 누가 나무 집에 찾아왔나 봐요!")]),
                                (q_leaf("true", "@TutoClick#*OnClickInfo"),
                                 [("pre_event", "cat"), ("talk", "처음 보는 고양이예요. 어떤 고양이인지 알아볼까요?")]),
                                (q_leaf("true", "@CatDetailInfoOpened"), [("pre_event", "cat")]),
                                (q_leaf("true", "@TutoClick#bottomButton1"),
                                 [("talk", "고양이에 대해 알았으면 창을 닫아 주세요.")]),
                                (q_leaf("true", "@TutoTouch"),
                                 [("talk", "고양이를 맞이하려면 준비가 조금 필요해요.")])]))
# The farm tutorial: the vegetable patch, its first slot, the first product, the start, the patch again,
# the slot ticked, finish-now and its question, the harvest and a last word. A player who restarts
# with the work under way resumes at the patch again; with the work done, at the harvest.
def tuto_step(keys, talk=None, pre=None, focus=None):
    cond = q_leaf("true", keys[0]) if len(keys) == 1 else q_node("and", *[q_leaf("true", k) for k in keys])
    extra = ([("pre_event", pre)] if pre else []) + ([("focus", focus)] if focus else [])
    return (cond, extra + ([("talk", talk)] if talk else []))
QUESTS.append(quest(3000003, "튜토리얼 3", q_leaf("cleared", 3000002), auto=False, components=[
    tuto_step(["@TutoFurniture#4000002"], "텃밭에서 채소를 길러 봐요. 반짝이는 텃밭을 눌러 보세요.", "focus#4000002", "0,1,0"),
    tuto_step(["@TutoClick#SlotBtn0"], "빈 칸을 눌러 기를 채소를 골라요.", "$SlotBtn0", "0,1,0"),
    tuto_step(["@TutoClick#TMBUIProductListItem_New(Clone)0"], "첫 번째 채소를 골라 보세요."),
    tuto_step(["@TutoClick#*OnClickProductionStart"], "시작을 누르면 채소가 자라요.", "*OnClickProductionStart", "0,1,0"),
    tuto_step(["@TutoFurniture#4000002"], "기다리지 않고 바로 키울 수도 있어요. 텃밭을 다시 눌러요.", "focus#4000002", "0,1,0"),
    tuto_step(["@TutoClick#SlotBtn0"], "자라는 채소를 골라요.", "$SlotBtn0", "0,1,0"),
    tuto_step(["@TutoClick#*OnClickImmediateDone"], "보석으로 바로 완성해요.", "*OnClickImmediateDone", "0,1,0"),
    tuto_step(["@TutoClick#*OnClickOK"], "확인을 눌러요."),
    tuto_step(["@FarmRewarded"], "다 자랐어요! 텃밭을 눌러 거둬요.", "focus#4000002", "0,1,0"),
    tuto_step(["@TutoTouch"], "잘했어요! 거둔 채소는 창고에 있어요.")]))
# The interior shop's introduction: a word about the shop, then a tap on it (on the building or its sign).
QUESTS.append(quest(3000004, "튜토리얼 4", q_leaf("cleared", 3000003), auto=False, components=[
    tuto_step(["@TutoTouch"], "나무 아래에 가구 상점이 있어요.", "interiorshop", "0,1,0"),
    tuto_step(["@InteriorShopOpen"], "상점을 눌러 들어가 봐요.", "interiorshop", "0,1,0")]))
# Buying the flower pot: taken up through the popup queue, behind the popups before it (the queue
# closes the windows as it takes it up); a word, the shop opened from its lit sign, the pot's card, its
# purchase confirmed, then the save of the edit mode the purchase leaves open with the pot placed, and
# a last word.
QUESTS.append(quest(3000005, "튜토리얼 5", q_leaf("cleared", 3000004), auto=False, components=[
    tuto_step(["@TutoTouch"], "방을 꾸며 볼까요? 상점에서 작은 화분을 사 봐요."),
    tuto_step(["@InteriorShopOpen"], "상점을 눌러 들어가요.", "interiorshop", "0,1,0"),
    tuto_step(["@TutoClick#5020002"], "작은 화분을 눌러요.", None, "0,1,0"),
    tuto_step(["@TutoClick#*OnClickPurchaseConfirm"], "마음에 들면 확인을 눌러 사요.", "*OnClickPurchaseConfirm",
              "0,1,0"),
    tuto_step(["@TutoClick#*OnClickSave"], "화분이 방에 놓였어요. 저장을 눌러요.", None, "0,1,0"),
    tuto_step(["@TutoTouch"], "방이 한결 예뻐졌어요!")]))
# The tutorial cat is asked in and its furniture placed: the recruitment window's greeting, a touch on
# it, its confirm, the newcomer's birth, then the edit mode, the cat furniture talk, its save and a
# last word.
QUESTS.append(quest(3000006, "튜토리얼 6", q_node("and", q_leaf("cleared", 3000002), q_leaf("cleared", 3000005)),
                    auto=False,
                    components=[(q_leaf("true", "@Delay4"), [("pre_event", "cat"),
                                                             ("talk", "고양이가 나무 집에 살고 싶대요!")]),
                                (q_leaf("true", "@TutoTouch"), [("talk", "고양이의 이야기를 들어 봐요.")]),
                                (q_leaf("true", "@TutoClick#*OnClickOK"),
                                 [("pre_event", "*OnClickOK"), ("talk", "확인을 눌러 고양이를 맞이해요.")]),
                                (q_leaf("true", "@CatBornFinished"), [("pre_event", "cat")]),
                                (q_leaf("true", "@TutoTouch"), [("talk", "고양이가 쉴 곳을 놓아 줄까요?")]),
                                (q_leaf("true", "@TutoTouch"), [("talk", "고양이 집을 방에 놓아 보세요.")]),
                                (q_leaf("true", "@TutoClick#*OnClickSave"),
                                 [("focus", "0,1,0"), ("talk", "다 놓았으면 저장을 눌러요.")]),
                                (q_leaf("true", "@TutoTouch"), [("talk", "고양이가 새 집을 마음에 들어 해요!")])]))
# A hobby for the cat, finished at once: the cat is touched, its menu's hobby control opens the hobby
# window, the first hobby is ordered, the cat is touched again at work and its finish-now pressed, and
# a touch on the cat collects what it brings.
QUESTS.append(quest(3000007, "튜토리얼 7", q_leaf("cleared", 3000006), auto=False,
                    components=[(q_leaf("true", "@TutoTouch"),
                                 [("pre_event", "cat"), ("talk", "고양이에게 취미 활동을 시켜 볼까요?")]),
                                (q_leaf("true", "@CatSelected"), [("pre_event", "cat#hobby"), ("focus", "0,1,0"),
                                                                  ("talk", "고양이를 눌러 보세요.")]),
                                (q_leaf("true", "@TutoClick#*OpenHobbyUIOnClick"),
                                 [("pre_event", "*OpenHobbyUIOnClick"), ("focus", "0,1,0"),
                                  ("talk", "취미 버튼을 눌러 보세요.")]),
                                (q_leaf("true", "@TutoClick#*OnOrderHobby"),
                                 [("pre_event", "*OnOrderHobby"), ("focus", "0,1,0"),
                                  ("talk", "첫 번째 취미를 골라 보세요.")]),
                                (q_leaf("true", "@CatSelected"),
                                 [("pre_event", "cat#finishnow"), ("focus", "0,1,0"),
                                  ("talk", "기다리지 않고 바로 끝낼 수도 있어요. 일하는 고양이를 눌러 보세요.")]),
                                (q_leaf("true", "@TutoClick#*OnImmediatelyComplete"),
                                 [("pre_event", "*OnImmediatelyComplete"), ("focus", "0,1,0"),
                                  ("talk", "바로 완료를 눌러 보세요.")]),
                                (q_leaf("true", "@CatRewarded"),
                                 [("pre_event", "cat#reward|closeView"), ("focus", "0,1,0"),
                                  ("talk", "고양이를 눌러 선물을 받아요.")]),
                                (q_leaf("true", "@TutoTouch"), [("talk", "잘했어요! 취미를 마친 고양이는 선물을 줘요.")])]))
# The mailbox: once the cat's hobby is done, the mailbox on the tree's top is lifted above the shade and
# pointed at, and only a tap on it moves the step on (it opens the mail box as ever); a touch then
# leaves it. The bottom menus stay held meanwhile.
TUTORIAL_MAILBOX_QUEST = 3007700
QUESTS.append(quest(TUTORIAL_MAILBOX_QUEST, "튜토리얼 우편함", q_leaf("cleared", 3000007), auto=False, components=[
    tuto_step(["@TutoClick#MailBox"], "친구들이 보낸 편지는 우편함에 와요. 우편함을 눌러 보세요.", "$MailBox|enableCameraControl", "0,1,0"),
    tuto_step(["@TutoTouch"], "편지와 선물은 여기서 받아요.")]))
# The double tap: once the mailbox is shown, the sky is lifted above the shade and pointed at, and only
# two quick taps on it move the step on (a single tap only brings the camera back, as ever); a touch
# then leaves it.
TUTORIAL_DOUBLE_TAP_QUEST = 3008100
QUESTS.append(quest(TUTORIAL_DOUBLE_TAP_QUEST, "튜토리얼 두 번 누르기", q_leaf("cleared", TUTORIAL_MAILBOX_QUEST),
                    auto=False, components=[
    tuto_step(["@TutoDoubleClick#Sky"], "하늘을 두 번 톡톡 눌러 보세요.", "$Sky", "0,1,0"),
    tuto_step(["@TutoTouch"], "잘했어요! 두 번 누르기도 할 수 있어요.")]))
# The last tutorial quest: the sample player's record says done; a new player is offered it once the
# first is done, the cat is in, the mailbox shown and the double tap tried, and a touch on its farewell
# ends the tutorial. It
# waits in progress behind the quests before it, since the tutorial plays the lowest quest in progress
# first.
QUESTS.append(quest(3000008, "튜토리얼 8", q_node("and", q_leaf("cleared", 3000001), q_leaf("cleared", 3000006),
                                                q_leaf("cleared", TUTORIAL_MAILBOX_QUEST),
                                                q_leaf("cleared", TUTORIAL_DOUBLE_TAP_QUEST)),
                    auto=False,
                    components=[(q_leaf("true", "@TutoTouch"), [("talk", "이제 나무 집은 당신의 것이에요!")])]))
# The tutorial cat's own quest: taken up once the first tutorial quest is done and before the cat's
# entrance is, and done once the entrance is, so that its cat waits to be asked in by the recruitment
# quest; it brings the cat.
QUESTS.append(quest(TUTORIAL_CAT_QUEST, "{CatNameEULREUL#%d} 데려오기" % TUTORIAL_CAT[0],
                    q_node("and", q_leaf("cleared", 3000001), q_leaf("false", "QuestCompleted#3000002")),
                    components=[(q_leaf("cleared", 3000002, desc="고양이와 첫 만남"),)],
                    rewards=[("reward_item", TUTORIAL_CAT[0])]))
# Each cat's own quest: open once the player's level reaches the cat's, done once the cat is held.
for i, (cid, name, *_rest) in enumerate(CATS):
    if cid in CAT_KEPT | CAT_PRIZES:
        continue
    level = cat_limit_level(i, cid)
    components = [(q_leaf("ge", "UserLevel", level, "레벨 %d 달성" % level),), (q_leaf("ge", "CatCount", 3 + i),)]
    rewards, auto = (), True
    if cid == 9:
        # Taken up only when offered, and done as soon as it is: its cat waits to be asked in.
        auto = False
        components = [(q_leaf("ge", "UserLevel", level, "레벨 %d 달성" % level),)]
        rewards = [("reward_item", cid)]
    if cid == 4:
        # Taken up only when offered, not on its own: the sample player has not taken it up.
        auto = False
        # It brings its cat for a little more money in the purse, then a little more.
        components = [(q_node("and", q_leaf("ge", "Money", 3101, "돈 모으기", "돈을 조금만 더 모아 줄래요?"),
                              q_leaf("ge", "Money", 3150, "돈 더 모으기", "돈이 조금 더 있으면 좋겠어요.")),)]
        rewards = [("reward_item", cid)]
    QUESTS.append(quest(100 + cid, "{CatNameEULREUL#%d} 데려오기" % cid,
                        q_node("and", q_leaf("ge", "UserLevel", level), q_leaf("false", "QuestCompleted#%d" % (100 + cid))),
                        views=[("cat_%d" % cid, "intro", "%s가 놀러 왔어요." % name)],
                        auto=auto, components=components, rewards=rewards, notification_icon="cat"))
# The cat collection's rewards, one a level tab: claimed from the tab's reward card once the house
# has gathered that many cats. Offered by the collection itself, never started on their own; none
# shows among the notification icons.
for tab in range(1, 7):
    QUESTS.append(quest(2900000 + tab - 1, "고양이 수집 Lv.%d" % (10 * (tab - 1)), q_leaf("ge", "UserLevel", 10 * (tab - 1)),
                        auto=False, components=[(q_leaf("ge", "CatCount", 2 + 3 * tab, "고양이 %d마리 모으기" % (2 + 3 * tab)),)],
                        rewards=[("reward_gamemoney", 300 * tab), ("reward_cash", tab)]))
# The first harvest and the carrot store: both close on the vegetable patch's next harvest.
QUESTS.append(quest(2000101, "첫 수확",
                    q_node("and", q_leaf("cleared", 3000008), q_leaf("ge", "UserLevel", 5),
                           q_node("or", q_leaf("ge", "DAILY_SECOND", 0), q_leaf("false", "False"))),
                    components=[(q_leaf("ge", "@Produce#2000003", 1, "당근 수확하기"),
                                 [("icon", "quest_carrot"), ("shortcut", [("code", "InventoryOrFarm"), ("arg1", 2000003)])])],
                    rewards=[("reward_gamemoney", 100), ("reward_exp", 30)], speech="{CatNameIKA#3} 당근을 좋아해요!",
                    auto_complete="true", category="food", notification_icon="popoki"))
QUESTS.append(quest(2000102, "당근 창고",
                    q_node("and", q_leaf("cleared", 3000008), q_leaf("ge", "DATETIME", "2020-01-01 00:00:00")),
                    components=[(q_leaf("ge", "InventoryItem#2000003", 6, "당근 6개 모으기"),)],
                    rewards=[("reward_bell", 2)], auto_complete="true", finishnow_cash=3))
# Opens after the first harvest and waits for the player to claim it.
QUESTS.append(quest(2000103, "살림 솜씨",
                    q_leaf("cleared", 2000101),
                    components=[(q_node("and", q_leaf("increased", "Money", 3100), q_leaf("lt", "EcoPoint", 1000),
                                        q_leaf("le", "UserLevel", 99), q_leaf("gt", "CatCount", 2)),)],
                    rewards=[("reward_item", 2000003), ("reward_cash", 1)], related_questid=2000101,
                    notification_icon="popoki"))
# Opens once the housekeeping is claimed: its giver and the mail man introduce it in two pages, then
# its card.
QUESTS.append(quest(2000104, "이웃 인사", q_leaf("cleared", 2000103),
                    views=[("popoki00", "intro", "안녕하세요! 새로 이사 온 이웃이에요."),
                           ("mailman00", "intro", "앞으로 잘 부탁해요."), ("popoki00", "desc", "이웃에게 인사해요.")],
                    components=[(q_leaf("ge", "UserLevel", 1, "인사 나누기"),)], rewards=[("reward_gamemoney", 20)]))
# Taken up only when offered, not on its own: done once a room wears the bought roof theme 테마3 and the
# player holds a piece of the winter set (the theme is one).
QUESTS.append(quest(2000105, "지붕 꾸미기", q_leaf("ge", "UserLevel", 1), auto=False,
                    components=[(q_node("and", q_leaf("ge", "DeployRoofTheme#7000003", 1, "지붕에 테마3 입히기"),
                                        q_leaf("ge", "SetItemCount#2", 1)),)],
                    rewards=[("reward_gamemoney", 20)], auto_complete="true"))
# Taken up only when offered: 나비 brings it and says its whole introduction herself, two pages; after
# her last page its card opens.
QUESTS.append(quest(2000106, "나비의 부탁", q_leaf("ge", "UserLevel", 1), auto=False,
                    views=[("cat_1", "intro", "나비가 할 말이 있대요."), ("cat_1", "intro", "당근을 좀 모아 줄래요?"),
                           ("cat_1", "desc", "나비에게 당근을 모아 주어요.")],
                    components=[(q_leaf("ge", "InventoryItem#2000003", 30, "당근 30개 모으기"),)],
                    rewards=[("reward_gamemoney", 20)]))
# Taken up only when offered; the sample player has taken it up and done its first two steps. The third
# waits for the orchard's apples, which are ready to harvest.
QUESTS.append(quest(2000107, "정원 가꾸기", q_leaf("ge", "UserLevel", 1), auto=False,
                    components=[(q_leaf("ge", "UserLevel", 1, "정원 둘러보기"),),
                                (q_leaf("ge", "CatCount", 1, "고양이와 인사하기"),),
                                (q_leaf("ge", "@Produce#2000001", 1, "사과 수확하기"),)],
                    rewards=[("reward_gamemoney", 30)], notification_icon="otter"))
# Taken up only when offered: its one step is done at once, and the server opens the beauty shop (the
# player's flag B) with its completion.
QUESTS.append(quest(2008200, "미용실 열기", q_leaf("ge", "UserLevel", 1), auto=False,
                    components=[(q_leaf("ge", "UserLevel", 1, "미용실 문 열기"),)],
                    rewards=[("reward_gamemoney", 20)], speech="미용실이 문을 열었어요!",
                    notification_icon="popoki"))
# A daily time quest, once the carrot store is full: a cat of the house asks for what the farms grow.
QUESTS.append(quest(4000001, "오늘의 부탁", q_node("and", q_leaf("cleared", 3000008), q_leaf("ge", "UserLevel", 3),
                                               q_leaf("ge", "InventoryItem#2000003", 6)),
                    views=[("cat", "intro", "배가 고파요.")], rewards=[("reward_gamemoney", 50)]))
# An achievement claimed from its window, never started by itself.
QUESTS.append(quest(5000011, "고양이 친구들", q_leaf("true", "CatCount"), auto=False,
                    components=[(q_leaf("ge", "LevelCatCount#1", 3),)], rewards=[("reward_cash", 2)],
                    category="cat"))
# Ordinary achievements of the food tab, each group the tiers that share their id's tens: one for
# players of level 30 (locked for the sample player), one counting money far off, and one whose first
# tier is done at once and waits for its claim before the second starts.
QUESTS.append(quest(5000001, "큰 농장 주인", q_leaf("ge", "UserLevel", 30),
                    components=[(q_leaf("ge", "Money", 500000),)], rewards=[("reward_cash", 5)], category="food"))
QUESTS.append(quest(5000021, "부자 되기", q_leaf("ge", "UserLevel", 1),
                    components=[(q_leaf("ge", "Money", 1000000),)], rewards=[("reward_gamemoney", 500)],
                    category="food"))
QUESTS.append(quest(5000031, "무럭무럭 1단계", q_leaf("ge", "UserLevel", 1),
                    components=[(q_leaf("ge", "UserLevel", 1),)], rewards=[("reward_cash", 3), ("reward_exp", 20)],
                    category="food"))
QUESTS.append(quest(5000032, "무럭무럭 2단계", q_leaf("cleared", 5000031),
                    components=[(q_leaf("ge", "UserLevel", 50),)], rewards=[("reward_cash", 5)], category="food"))
# The tree tab's achievement reaches its target with the vegetable patch's next harvest.
QUESTS.append(quest(5000041, "당근 부자", q_leaf("ge", "UserLevel", 1),
                    components=[(q_leaf("ge", "InventoryItem#2000003", 6),)], rewards=[("reward_cash", 1)],
                    category="tree"))
# A set to gather, taken up only when offered: of the spring set's seven pieces the sample player owns
# five, one of them stored, three worn by the rooms.
QUESTS.append(quest(5000051, "봄 세트 모으기", q_leaf("ge", "UserLevel", 1), auto=False,
                    components=[(q_leaf("ge", "SetItemCount#1", 7),)], rewards=[("reward_cash", 2)],
                    category="tree"))
# The weekly achievements: one step each, done when its count reaches its target.
WEEKLY = [(6000001, "WA_Produce", "food", 3), (6000002, "WA_Sell", "food", 1), (6000003, "WA_CatInteraction", "cat", 2),
          (6000004, "WA_CatOrder", "cat", 1), (6000005, "WA_ConsLogin", "etc", 1), (6000006, "WA_FriendCatHelp", "friend", 1)]
# The titles take what the week's pick names: the farm and the product, the cat, the days.
WEEKLY_TITLES = {"WA_Produce": "{0}에서 {1} 만들기", "WA_Sell": "{1} 팔기", "WA_CatInteraction": "고양이와 놀아 주기",
                 "WA_CatOrder": "{0}의 주문 들어주기", "WA_ConsLogin": "{0}일 연속 접속하기",
                 "WA_FriendCatHelp": "친구 고양이 돕기"}
for qid, code, category, weight in WEEKLY:
    QUESTS.append(quest(qid, WEEKLY_TITLES[code], components=[(q_leaf("dynamic"),)], rewards=[("reward_bell", 1)],
                        auto=False, trigger=q_leaf("false", "False"), code=code, category=category,
                        pick_weight=weight, auto_complete="true"))
WEEKLY_INFO = element("weekly_achievement_info", [], [
    "    <triggers>%s</triggers>\n" % q_condition(q_leaf("et", "NumDoingWeeklyAchievements", 0)),
    "    <picks>" + "".join(element("pick", [("category", c), ("value", v)], indent="").strip()
                          for c, v in [("food", 2), ("cat", 2), ("etc", 1)]) + "</picks>\n"])
FILES["Quest.xml"] = '<?xml version="1.0" encoding="utf-8"?>\n<Quests>\n' + "".join(QUESTS) + WEEKLY_INFO + "</Quests>\n"

# --- write --------------------------------------------------------------------------------------
crcs = []
for name in sorted(FILES):
    data = FILES[name].encode("utf-8")
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)
    crcs.append({"filename": name, "value": zlib.crc32(data) & 0xFFFFFFFF})
with open(os.path.join(HERE, "CheckData.json"), "w") as f:
    json.dump(crcs, f, indent=1)
    f.write("\n")
print("wrote %d tables" % len(FILES))

# --- atlases ------------------------------------------------------------------------------------
# Placeholder art for every atlas region that the tables above and the screens name, in the
# client's resources (app/resources): the atlas catalogue "UI/NativeAtlasRegions.json" and one texture
# per atlas, of its size only (the engine stand-in draws no pixels). A region the catalogue holds
# already keeps its place; a new one takes the next cell below, and the texture grows to hold it. The
# bundle packer puts each icon atlas into a bundle of its own with its record of the catalogue.
RESOURCES = os.path.join(HERE, "..", "..", "app", "resources")
ICONS = "UI/Atlas/Icon/"
UI = "UI/Atlas/"
WANTED = {}  # atlas path -> {region: (width, height, at)}, in the order first named


def want(path, name, size=(96, 96), at=None):
    if name:
        WANTED.setdefault(path, {}).setdefault(name, (size[0], size[1], at))


def rows_of(name):
    return ET.fromstring(FILES[name]).iter("Element")


# The items' icons, in the atlases the atlas container names for them (by the item's kind).
ITEM_ATLAS = {"Product.xml": "TMB_ProductIcon", "Special.xml": "TMB_ProductIcon", "Farm.xml": "TMB_FarmIcon",
              "Utility.xml": "TMB_FarmIcon", "Desire.xml": "TMB_DesireIcon"}
for name in sorted(FILES):
    if not name.endswith(".xml") or name == "Quest.xml":
        continue
    for r in rows_of(name):
        atlas = r.get("atlas") if name not in ITEM_ATLAS else ITEM_ATLAS[name]
        if atlas and name != "LuckyBoxTable.xml":
            want(ICONS + atlas, r.get("icon"))
# A cat's icon is also its sign in the passive skills' indicators.
for r in rows_of("Cat.xml"):
    want(ICONS + "TMB_Specialty", r.get("icon"), (48, 48))
# The lucky boxes: the box's icon and its set picture, the box's lid and base.
for r in rows_of("LuckyBoxTable.xml"):
    if r.get("atlas"):
        want(ICONS + r.get("atlas"), r.get("box_icon"))
        want(ICONS + r.get("atlas"), r.get("set_img"))
    if r.get("box_atlas") and r.get("box_icon"):
        for half in ("_1", "_2"):
            want(ICONS + r.get("box_atlas"), r.get("box_icon") + half, (160, 96))
for r in rows_of("SetItemTable.xml"):
    for size in ("small", "big"):
        if r.get("icon_%s_atlas" % size):
            want(ICONS + r.get("icon_%s_atlas" % size), r.get("icon_" + size), (96, 96) if size == "small" else (192, 192))
# The exchange center's offers show their icons from the shop's atlas.
for r in rows_of("CashShopTable.xml"):
    want(UI + "TMB_Shop", r.get("icon"))
# The quest givers' portraits (the characters' table of the client).
for atlas, sprite in [("TMB_NPC_Fox", "Quest_Character01"), ("TMB_NPC_Panda", "Quest_Character02"),
                      ("TMB_NPC_Otter", "Quest_Character03"), ("TMB_NPC_Lama", "Quest_Character04"),
                      ("TMB_NPC_Pumpkin", "Quest_Character05"), ("TMB_NPC_Blue", "Quest_Character06"),
                      ("TMB_NPC_Red", "Quest_Character07"), ("TMB_NPC_Pink", "Quest_Character08"),
                      ("TMB_NPC_Popoki01", "Tuto_Character01"), ("TMB_NPC_Popoki02", "Tuto_Character02"),
                      ("TMB_NPC_Popoki03", "Tuto_Character03")]:
    # Even sides: placed pixel-perfect, the portrait stands where it is authored.
    want(UI + "QuestNPC/" + atlas, sprite, (358, 432), (2, 2))

# The regions the screens name, by atlas: (name, width, height).
SCREENS = {
    ICONS + "TMB_Emoticon": [("Emo_New", 48, 48), ("Out_FriendFrame", 64, 64)],
    ICONS + "TMB_ProductIcon": [("Big_Bell", 96, 96), ("Icon_FarmEmpty", 64, 64), ("Icon_FarmPlus", 40, 40),
                                ("Icon_FarmCancel", 24, 24)],
    UI + "TMB_Bot2": [(n, 84, 84) for n in
                      ["Bot_Add_Icon", "Bot_Cancel_Icon", "Bot_Confirm", "Bot_Dress_Icon", "Bot_EditMode_Icon",
                       "Bot_GetNow_Icon", "Bot_Hobby_Icon", "Bot_Inven_Icon", "Bot_Menupan_Icon", "Bot_Play_Icon",
                       "Bot_ShortCut_Icon", "Bot_Upgrade_Icon", "Bot_MiniMenu_normal", "Bot_MiniMenu_touch",
                       "Bot_Farm_Lock", "Bot_Farm_Unlock", "Bot_Farm_GemOpen", "Bot_Farm_Instant",
                       "Bot_Farm_ChoiceAll", "Bot_Farm_Start", "Bot_Farm_NoGem"]] +
                     [("Bot_Arrow_Up", 48, 48), ("Bot_Arrow_Down", 48, 48), ("Bot_Close", 40, 40),
                      ("Bot_Exp_Open", 48, 48), ("Bot_Exp_Close", 48, 48), ("Bot_Exp_Edit", 48, 48),
                      ("Bot_Plus", 40, 40), ("Bot_ShortCut", 120, 44), ("Bot_ExpBar", 240, 24),
                      ("Bot_Exp_Gauge", 240, 24), ("Bot_Exp_Panel", 400, 96), ("Bot_InfoPanel", 280, 163),
                      ("Bot_Farm_Panel", 492, 407), ("Money_Plus", 24, 32)] +
                     [("Money_Num%d" % d, 24, 32) for d in range(10)],
    UI + "TMB_Bistro": [(n, 96, 96) for n in ["Bistro_Icon%02d" % i for i in range(1, 10)]] +
                       [("Bell_small", 32, 32), ("Product_Money", 32, 32), ("Special_Period", 32, 32),
                        ("KakaoIcon", 32, 32), ("Bistro_FriendIcon", 64, 64), ("Bistro_MenuLock", 64, 64),
                        ("Bistro_ListUser_normal", 160, 64), ("Bistro_ListUser_touch", 160, 64),
                        ("Bistro_MenuList_normal", 240, 96), ("Bistro_MenuList_disable", 240, 96),
                        ("Bistro_MenuList_Done", 240, 96), ("Bistro_MenuList_Done2", 240, 96),
                        ("Bistro_OrderList", 240, 96), ("Bistro_OrderList_done", 240, 96), ("Bistro_Title", 96, 96)],
    UI + "TMB_Cat01": [("Icon_Cat_N0001", 160, 160)],
    UI + "TMB_Collection": [("PopUp_Btn03_%s" % state, 160, 64) for state in ("normal", "touch", "disable")],
    UI + "TMB_Event": [("Gem", 48, 48), ("Starter_Arrow", 48, 48), ("Starter_Content", 400, 200),
                       ("Starter_Cost", 160, 64), ("Starter_Icon", 96, 96), ("Starter_Text", 320, 64),
                       ("Starter_Top", 400, 96)],
    UI + "TMB_Inventory": [(n, 96, 96) for n in ["Inven_Box_Farm01", "Inven_Box_Farm02", "Inven_Box_Farm03",
                                                 "Inven_Box_Farm04", "Inven_Box_Farm05"]] +
                          [(n, 32, 32) for n in ["Inven_Eco", "Inven_LuckyCat", "Inven_Money", "Inven_Size",
                                                 "Special_ExpCat", "Bell_small"]] + [("Tutorial_Hand", 64, 64)],
    UI + "TMB_LuckyCat": [("Bell_small", 32, 32), ("LuckyCat_Bell", 128, 128), ("LuckyCat_Light2", 256, 256),
                          ("LuckyCat_Title", 256, 64)] + [("LuckyCat_Num%d" % d, 32, 48) for d in range(10)],
    UI + "TMB_PopUp": [("Edit_TextIcon%02d" % i, 32, 32) for i in range(1, 9)] +
                      [("Friend_Female2", 32, 32), ("Friend_Male2", 32, 32), ("Friend_Closed2", 32, 32)],
    UI + "TMB_PopUp2": [("PopUp_Hobby_Title", 64, 64)],
    UI + "TMB_PopUp3": [("Concert_BigConcert", 96, 96), ("Notice_Frame", 480, 320), ("Notice_CheckOff", 40, 40)],
    UI + "TMB_Product": [("Product_Box_lock", 160, 200), ("Product_Box_normal", 160, 200), ("Product_Money", 32, 32),
                         ("Product_RequireBg", 120, 40), ("Product_Time", 32, 32), ("Shop_Lock", 48, 48)],
    UI + "TMB_Quest": [("Quest_List", 440, 100), ("Daily_List", 440, 100), ("Quest_RewardBox", 440, 120),
                       ("Quest_Title", 320, 64), ("Quest_TitleIcon", 64, 64), ("Daily_CatSeat", 160, 160),
                       ("Quest_Gauge", 240, 24), ("Quest_Star", 32, 32), ("Quest_Time", 32, 32), ("Bell", 48, 48),
                       ("Tuto_Exp", 48, 48), ("Quest_Reward_Money", 48, 48), ("Quest_Reward_Fun", 48, 48),
                       ("Quest_Reward_Comf", 48, 48), ("Quest_Reward_Health", 48, 48), ("Quest_Complete", 64, 64),
                       ("Quest_Complete_Daily", 64, 64), ("Quest_Check", 64, 64)] +
                      [("%s_%s" % (b, s), 120, 48) for b in ("Quest_ShortCut", "Quest_CompleteNow")
                       for s in ("normal", "touch", "disable")],
    UI + "TMB_Shop": [(n, 96, 48) for n in ["Edit_Cancel", "Edit_OK", "Edit_Save", "Edit_Shop", "Edit_Hide_normal",
                                            "Edit_Tab", "Shop_CouponBtn_normal", "Shop_CouponBtn_touch",
                                            "Shop_FirstBuyBot"]] +
                     [(n, 32, 32) for n in ["Beauty_Gem", "Heart_small", "Inte_Eco", "Inte_SetAll", "Inte_Size",
                                            "Shop_Lock", "Special_Period"]] +
                     [("Edit_HelpPanel", 320, 160), ("Shop_PopupBox01", 320, 160), ("Shop_PopupBox02", 320, 160),
                      ("Shop_Title", 96, 96)],
}
for path, regions in SCREENS.items():
    for name, w, h in regions:
        want(path, name, (w, h))
# Pictures cut from atlas textures at fixed places: the textures hold them.
EXTENTS = {UI + "TMB_GlobalTop2": (1024, 1024)}
# The exit confirmation cuts its character from the first tutorial giver's texture, 433 high below its
# 2-pixel margin.
EXTENTS[UI + "QuestNPC/TMB_NPC_Popoki01"] = (1024, 436)
# The built-in portraits of the players' pictures (the system's, the delivery's).
PORTRAITS = ["UI/sprites/Common/Popoki", "UI/sprites/Common/Deliver"]


def write_atlases():
    catalogue_file = os.path.join(RESOURCES, "UI", "NativeAtlasRegions.json")
    with open(catalogue_file, encoding="utf-8") as f:
        catalogue = json.load(f)
    by_path = {a["path"]: a for a in catalogue["atlases"]}
    for path in list(WANTED) + [p for p in EXTENTS if p not in WANTED]:
        atlas = by_path.get(path)
        if atlas is None:
            atlas = {"path": path, "texture": path, "bundleTexture": "", "regions": []}
            catalogue["atlases"].append(atlas)
            by_path[path] = atlas
        texture_file = os.path.join(RESOURCES, atlas["texture"] + ".asset.json")
        texture = {"type": "texture", "width": 1024, "height": 0}
        if os.path.exists(texture_file):
            with open(texture_file, encoding="utf-8") as f:
                texture = json.load(f)
        held = {r["name"] for r in atlas["regions"]}
        # New cells stand in columns right of what the texture held, each column as tall as the texture,
        # so that the regions held keep their places counted from either edge; a texture made here is
        # 1024 high.
        height = texture["height"] or 1024
        x, y, column = texture["width"] if atlas["regions"] else 0, 0, 0
        for name, (w, h, at) in WANTED.get(path, {}).items():
            if name in held:
                continue
            if at is None:
                if y + h > height and y > 0:
                    x, y, column = x + column, 0, 0
                at = (x, y)
                y, column = y + h, max(column, w)
            atlas["regions"].append({"name": name, "x": at[0], "y": at[1], "width": w, "height": h})
        height = max([texture["height"], EXTENTS.get(path, (0, 0))[1]] +
                     [r["y"] + r["height"] for r in atlas["regions"]])
        width = max([texture["width"], EXTENTS.get(path, (0, 0))[0]] + [r["x"] + r["width"] for r in atlas["regions"]])
        grown = {"type": "texture", "width": width, "height": height}
        if grown != texture:
            os.makedirs(os.path.dirname(texture_file), exist_ok=True)
            with open(texture_file, "w", encoding="utf-8") as f:
                f.write(json.dumps(grown))
    with open(catalogue_file, "w", encoding="utf-8") as f:
        f.write(json.dumps(catalogue, indent=2, ensure_ascii=False) + "\n")
    for path in PORTRAITS:
        portrait = os.path.join(RESOURCES, path + ".asset.json")
        if not os.path.exists(portrait):
            with open(portrait, "w", encoding="utf-8") as f:
                f.write(json.dumps({"type": "texture", "width": 128, "height": 128}))


write_atlases()

