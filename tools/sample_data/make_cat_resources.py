#!/usr/bin/env python3
"""Writes the cats' sample resources: the cat template, its interface templates, the clips the cat
loader and the sample motion table name, the kinds' textures, the decoration accessories, props and
effects, into app/resources from the sample tables beside this script. The files are committed."""
import json
import os
import re

SAMPLE = os.path.dirname(os.path.abspath(__file__))
HERE = os.path.join(SAMPLE, "..", "..", "app", "resources")


def write(path, doc):
    full = os.path.join(HERE, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as f:
        json.dump(doc, f, indent=1, ensure_ascii=False)
        f.write("\n")


def clip(folder, name, length, loop=False, events=None):
    doc = {"type": "animation", "length": length, "frameRate": 30, "loop": loop}
    if events:
        doc["events"] = events
    write("%s/%s.asset.json" % (folder, name), doc)


COMMON = ["C_Appear", "C_Appear_Loop", "C_Born", "C_Born_Loop", "C_Catch_Ready", "C_Catch01", "C_Complete",
          "C_Complete_Loop", "C_DragAngDrop_In", "C_DragAngDrop_Loop01", "C_DragAngDrop_Loop02", "C_DragAngDrop_Out",
          "C_Finish", "C_Height_In", "C_Height_Loop", "C_Height_Out", "C_Hi", "C_LevelUp", "C_LevelUp_Loop", "C_Move",
          "C_MoveDown_Left", "C_MoveDown_Right", "C_MoveLeft", "C_MoveRight", "C_MoveUp_Left", "C_MoveUp_Right",
          "C_Notice", "C_Quest", "C_Run", "C_Select", "C_SelectIdle", "C_Yummy"]
IDLE = ["I_Boring", "I_Depressed01", "I_Look", "I_Smile", "I_stretch", "I_Wear", "I_Yawn", "P_Fly_In", "P_Fly_Loop01",
        "P_Fly_Loop02", "P_Fly_Out", "P_SitSleep_In", "P_SitSleep_Loop1", "P_SitSleep_Loop2", "P_SitSleep_Loop3",
        "P_SitSleep_Out", "S_Cheeky", "S_Depressed", "S_Gloomy", "S_Stand"]
LOOPING = {"C_Move", "C_MoveLeft", "C_MoveRight", "C_Run", "C_SelectIdle", "C_DragAngDrop_Loop01",
           "C_DragAngDrop_Loop02", "C_Catch_Ready"}
EVENTS = {
    "C_Hi": [{"time": 0.2, "function": "OnLookHandler", "int": 3}],
    "C_Complete": [{"time": 0.5, "function": "OnFreeActEffectHandler", "string": "Heart"}],
    "I_Smile": [{"time": 0.1, "function": "OnLookHandler", "int": 3}, {"time": 0.9, "function": "OnLookHandler", "int": 0}],
}
for n in COMMON:
    length = 1.0 if n.startswith("C_Move") and "Up" not in n and "Down" not in n else 0.8
    # The common clips are built into the game: the cat clip cache holds them for the whole run.
    clip("Cat/Mesh/Anim_Common", n, length, n in LOOPING, EVENTS.get(n))
for n in IDLE:
    clip("Cat/Anim/Anim_Idle", n, 1.5, n.endswith("Loop") or "_Loop" in n, EVENTS.get(n))

# The clips the sample motion table names (none of them begins with a folder prefix: the idle folder).
motions = open(os.path.join(SAMPLE, "CatMotions.xml"), encoding="utf-8").read()
names = sorted(set(re.findall(r'<(?:InAnim|Anim|OutAnim) name="([^"]+)"', motions)))
for n in names:
    # A motion may play one of the idle folder's own clips: that clip keeps its length and events.
    if n in IDLE:
        continue
    clip("Cat/Anim/Anim_Idle", n, 0.5 if n.endswith("_in") or n.endswith("_out") else 1.0)
# The props' own clips play on the props.
prop_clips = sorted(set(re.findall(r'<propsAnim id="[^"]+" name="([^"]+)"', motions)))
# Props of furniture sit where the cat props cache serves them from.
for m in sorted(set(re.findall(r'prefab="(Prefabs/Cat/BG_Acc/[^"]+)"', motions))):
    write(m + ".template.json", {"format": 1, "root": {"name": os.path.basename(m), "components": [
        {"type": "MeshFilter", "fields": {"mesh": os.path.basename(m)}}, {"type": "MeshRenderer"},
        {"type": "Animation", "fields": {"playAutomatically": False,
                                         "clips": ["Props/Anim/" + c for c in prop_clips]}}]}})
for c in prop_clips:
    clip("Props/Anim", c, 0.5)

# Effects of the motions, and the free-act heart.
# The drinking water's flow runs on its own shader value.
OWN_COMPONENTS = {"Effect/DrinkingWater": [{"type": "TMB_fx_DrinkingWater"}]}
for e in sorted(set(re.findall(r'<Effect name="([^"]+)"', motions))) + ["Pf_FX_bouns_hart01"]:
    write("Prefabs/FX_Cat/%s.template.json" % e, {"format": 1, "root": {"name": os.path.basename(e), "components": [
        {"type": "ParticleSystem", "fields": {"duration": 1.0, "loop": False, "startLifetime": 1.0}}]
        + OWN_COMPONENTS.get(e, [])}})

# The kinds' textures: body, and the base and happy faces (the other looks stay the base face).
cats = open(os.path.join(SAMPLE, "Cat.xml"), encoding="utf-8").read()
for res in sorted(set(re.findall(r'res_name="([^"]+)"', cats))):
    folder = "Cat/Texture/%s/" % res
    write(folder + res + ".asset.json", {"type": "texture", "width": 256, "height": 256})
    for face in ("_Base", "_Happy", "_CloseEye"):
        write(folder + res + "_Face" + face + ".asset.json", {"type": "texture", "width": 128, "height": 128})

# Decoration accessories, by their part's folder.
PART = {"0": "Head", "1": "Face", "2": "Front", "3": "Back"}
deco = open(os.path.join(SAMPLE, "CatDeco.xml"), encoding="utf-8").read()


def quad(name, size):
    """A flat square facing the camera, as an accessory's mesh."""
    h = size / 2
    return {"name": name, "vertices": [[-h, -h, 0], [h, -h, 0], [h, h, 0], [-h, h, 0]],
            "normals": [[0, 0, 1]] * 4, "uv": [[0, 0], [1, 0], [1, 1], [0, 1]], "triangles": [0, 1, 2, 0, 2, 3]}


for part, res in re.findall(r'deco_part="(\d)"[^>]*res_name="([^"]+)"', deco):
    # Each accessory draws its own texture, so that merging a dressed cat has an atlas to pack.
    write("Cat/Acc/Texture/%s.asset.json" % res, {"type": "texture", "width": 128, "height": 128})
    write("Cat/Acc/Material/%s.asset.json" % res, {"type": "material",
                                                   "textures": {"_MainTex": "Cat/Acc/Texture/" + res}})
    write("Prefabs/Cat/Acc/%s/%s.template.json" % (PART[part], res), {"format": 1, "root": {"name": res, "components": [
        {"type": "MeshFilter", "fields": {"mesh": quad(res, 0.3)}},
        {"type": "MeshRenderer", "fields": {"materials": ["Cat/Acc/Material/" + res]}}]}})


def bone_chain(names):
    node = None
    for n in reversed(names):
        node = {"name": n, "children": [node] if node else []}
    return node


spine3 = {"name": "BoneSkin_Spine03", "children": [
    {"name": "BoneSkin_Head01", "position": [0, 0.5, 0]},
    bone_chain(["BoneSkin_LeftArm01", "BoneSkin_LeftArm02", "BoneSkin_LeftArm03", "BoneSkin_LeftArm04"]),
    bone_chain(["BoneSkin_RightArm01", "BoneSkin_RightArm02", "BoneSkin_RightArm03", "BoneSkin_RightArm04"])]}
skeleton = {"name": "BoneSkin_Spine01", "position": [0, 0.4, 0], "children": [
    {"name": "BoneSkin_Spine02", "children": [spine3]},
    bone_chain(["BoneSkin_FootL01", "BoneSkin_FootL02"]),
    bone_chain(["BoneSkin_FootR01", "BoneSkin_FootR02"])]}
# The body: a box whose lower half follows the spine's root and upper half the head, bound to the bones
# the renderer names (paths under the view's object).
BODY_BONES = ["BoneSkin_Spine01", "BoneSkin_Spine01/BoneSkin_Spine02",
              "BoneSkin_Spine01/BoneSkin_Spine02/BoneSkin_Spine03",
              "BoneSkin_Spine01/BoneSkin_Spine02/BoneSkin_Spine03/BoneSkin_Head01",
              "BoneSkin_Spine01/BoneSkin_FootL01", "BoneSkin_Spine01/BoneSkin_FootR01"]
BODY_MESH = {
    "name": "Cat_Base",
    "vertices": [[x, y, z] for y in (0, 1.2) for z in (-0.3, 0.3) for x in (-0.45, 0.45)],
    "normals": [[x, y, z] for y in (-1, 1) for z in (-1, 1) for x in (-1, 1)],
    "uv": [[u, v] for v in (0, 1) for _ in (0, 1) for u in (0, 1)],
    "triangles": [0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1, 2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7,
                  1, 7, 3],
    "boneWeights": [[0, 1.0]] * 4 + [[3, 0.8, 2, 0.2]] * 4,
    "bindposes": [[1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]] * len(BODY_BONES),
}


def cat_template(name, handler):
    return {"format": 1, "root": {
        "name": name, "tag": "Cat", "layer": "Cat",
        "components": [
            {"type": "BoxCollider", "fields": {"center": [0, 0.6, 0], "size": [0.9, 1.2, 0.6], "isTrigger": True}},
            {"type": "TMBCatAI"},
            {"type": handler},
            {"type": "Animation", "fields": {"playAutomatically": False}},
            {"type": "TMBCatMotionHandler"},
            {"type": "TMBCatAnimationEventHandler"}],
        "children": [{"name": "CatView", "layer": "Cat", "components": [
            {"type": "MeshFilter", "fields": {"mesh": "Cat_Base"}},
            {"type": "SkinnedMeshRenderer", "fields": {"mesh": BODY_MESH, "bones": BODY_BONES}},
            {"type": "TMBCatView", "fields": {"defaultMesh": BODY_MESH}}], "children": [skeleton]}]}}


write("Prefabs/Cat/Cat/Cat.template.json", cat_template("Cat", "TMBCatInputHandler"))
# A candidate is not the player's: no pick-up and drag, its own tap handling instead.
write("Prefabs/Cat/Cat/CandidateCat.template.json", cat_template("CandidateCat", "TMBCatCandidate"))
# The animation test scene's cat: a figure with no life of its own, driven by the motion tester.
motion_test_cat = cat_template("MotionTestCat", "TMBCatMotonTester")
motion_test_cat["root"]["components"] = [c for c in motion_test_cat["root"]["components"]
                                         if c["type"] not in ("BoxCollider", "TMBCatAI")]
write("Prefabs/Cat/Cat/MotionTestCat.template.json", motion_test_cat)

# The dancer of a room's opening: a figure and its view only, no behaviour of a house cat and no
# touch; its two dances come from the furniture clips' folder.
write("Prefabs/Cat/Cat/UnlockCat.template.json", {"format": 1, "root": {
    "name": "UnlockCat", "tag": "Cat", "layer": "Cat",
    "components": [{"type": "TMBCatUnLock"}, {"type": "Animation", "fields": {"playAutomatically": False}}],
    "children": [{"name": "CatView", "layer": "Cat", "components": [
        {"type": "MeshFilter", "fields": {"mesh": "Cat_Base"}},
        {"type": "SkinnedMeshRenderer"},
        {"type": "TMBCatView"}], "children": [skeleton]}]}})
for dance in ("A_Dance02", "A_Dance03"):
    clip("Cat/Anim/Anim_Furniture", dance, 1.2, True)

# The cats of the cat screens: a figure with its view, clip player and motion handler, outside the
# house and without a house cat's behaviour. The detail window's and the collection card's carry the
# camera that renders them into the screen's picture, the detail window's also its portrait plane.
def showcase_template(name, component, extra, clips=()):
    anim = {"playAutomatically": False}
    if clips:
        anim["clips"] = ["Cat/Anim/Anim_Idle/" + c for c in clips]
    return {"format": 1, "root": {
        "name": name, "layer": "Cat",
        "components": [{"type": component}, {"type": "Animation", "fields": anim},
                       {"type": "TMBCatMotionHandler"}],
        "children": [{"name": "CatView", "layer": "Cat", "components": [
            {"type": "MeshFilter", "fields": {"mesh": "Cat_Base"}},
            {"type": "SkinnedMeshRenderer"},
            {"type": "TMBCatView"}], "children": [skeleton]}] + extra}}


picture_camera = {"name": "RenderCamera", "position": [0, 0.8, -4], "components": [
    {"type": "Camera", "fields": {"orthographic": True, "orthographicSize": 1.4}}]}
portrait_plane = {"name": "BackGround", "position": [0, 0.8, 1], "components": [
    {"type": "MeshFilter", "fields": {"mesh": "Quad"}},
    {"type": "MeshRenderer", "fields": {"materials": ["Cat/Collection/Materials/Portrait"]}}]}
write("Prefabs/Cat/Cat/DetailCat.template.json",
      showcase_template("DetailCat", "TMBCatDetailInfo", [picture_camera, portrait_plane]))
# The developers' animation scene shows the same detail model on its test panel.
write("Prefabs/Cat/Cat/DetailInfoCat.template.json",
      showcase_template("DetailInfoCat", "TMBCatDetailInfo", [picture_camera, portrait_plane]))
write("Prefabs/Cat/Cat/CollectionCat.template.json",
      showcase_template("CollectionCat", "TMBCatCollection", [picture_camera],
                        # The card's motions play the clips it carries: it loads none of its own.
                        ["S_Stand", "S_Cheeky", "I_Look", "I_Smile", "I_Yawn", "I_stretch", "I_Boring", "S_Gloomy",
                         "P_SitSleep_Loop1"]))
write("Prefabs/Cat/Cat/ConcertCat.template.json", showcase_template("ConcertCat", "TMBCatConcert", []))
write("Cat/Collection/Materials/Portrait.asset.json", {"type": "material", "shader": "Unlit/Texture"})
# The portrait every kind but the rare ones shows.
write("Cat/Collection/Cat_Normal0001.asset.json", {"type": "texture", "width": 512, "height": 256})
# The collection card's line shaders: the owned cat's and the desaturated one of a kind not owned.
for shader in ("SH03_Cat_LineOut_UI", "SH03_CatAcc_LineOut_UI", "SH03_Cat_LineOut_lowSaturate",
               "SH03_CatAcc_LineOut_lowSaturate"):
    write("Shaders/%s.asset.json" % shader, {"type": "shader", "name": shader})

write("Prefabs/UI/Cat/TMBUICatEmotionIcon.template.json", {"format": 1, "root": {
    "name": "TMBUICatEmotionIcon", "layer": "InGameUI", "components": [
        {"type": "BoxCollider", "fields": {"size": [0.8, 0.8, 0.1]}},
        {"type": "TMBUICatEmotion"},
        {"type": "TMBTouch"},
        {"type": "TMBBillboard"}],
    # The parts a help icon fills: its text, its picture and its count.
    "children": [{"name": "Description", "layer": "InGameUI"}, {"name": "Icon", "layer": "InGameUI"},
                 {"name": "CountLabel", "layer": "InGameUI", "position": [0.3, -0.3, 0]}]}})
for size in ("Small", "Big"):
    write("Prefabs/UI/Cat/TMBUICatDialog_%s.template.json" % size, {"format": 1, "root": {
        "name": "TMBUICatDialog_" + size, "layer": "InGameUI", "components": [{"type": "TMBUICatDialog"}]}})
# The quest icons over a candidate cat; a tap on one is a tap on the candidate.
for kind in ("Completed", "Progress"):
    write("Prefabs/UI/Cat/TMBUICandidate%sIcon.template.json" % kind, {"format": 1, "root": {
        "name": "TMBUICandidate%sIcon" % kind, "layer": "InGameUI", "components": [
            {"type": "BoxCollider", "fields": {"size": [0.8, 0.8, 0.1]}},
            {"type": "TMBTouch"},
            {"type": "TMBBillboard"}],
        "children": [{"name": "Icon", "layer": "InGameUI"}]}})

# The pig cat beside the tree: its clips (entrance, idling, standing, eating, failing by the feeding's
# stage, success), whose look events open and close its mouth, its two faces, and its figure, which a
# tap reaches through its collider.
PIG_CLIPS = [("In", 1.5, False), ("Success", 1.0, False), ("Success_Loop", 1.0, True)]
for stage in (1, 2, 3):
    PIG_CLIPS += [("Idle0%d" % stage, 1.2, False), ("Stand0%d" % stage, 1.0, False),
                  ("Eat0%d" % stage, 0.8, False), ("Fail0%d" % stage, 1.0, False),
                  ("Fail0%d_Loop" % stage, 1.0, True)]
MOUTH = [{"time": 0.1, "function": "OnLookHandler", "int": 0}, {"time": 0.5, "function": "OnLookHandler", "int": 1}]
for name, length, loop in PIG_CLIPS:
    clip("Cat/PigCat/Anim", name, length, loop, MOUTH if name.startswith("Eat") or name == "In" else None)
for face in ("PigCat_Face_OpenMouth", "PigCat_Face_CloseMouth"):
    write("Cat/PigCat/Texture/%s.asset.json" % face, {"type": "texture", "width": 128, "height": 128})
write("Prefabs/Cat/Cat/PigCat.template.json", {"format": 1, "root": {
    "name": "PigCat", "tag": "PigCat", "position": [0, 0, -1], "components": [
        {"type": "BoxCollider", "fields": {"center": [0, 0.8, 0], "size": [1.6, 1.6, 1.0], "isTrigger": True}},
        {"type": "Animation", "fields": {"playAutomatically": False}},
        {"type": "TMBAssetBundleAnimationAttacher", "fields": {
            "bundleName": "Cat_PigCat", "animations": ["Cat/PigCat/Anim/" + n for n, _, _ in PIG_CLIPS]}},
        {"type": "TMBTouch", "fields": {"listenerObjectName": "PigCatControl", "touchMeHandler": "TouchMeHandler"}},
        {"type": "TMBPigCatAnimationEventHandler", "fields": {
            "bundleName": "Cat_PigCat", "faceTexture_OpenMouth": "Cat/PigCat/Texture/PigCat_Face_OpenMouth",
            "faceTexture_CloseMouth": "Cat/PigCat/Texture/PigCat_Face_CloseMouth"}}],
    "children": [{"name": "PigCat", "components": [
        {"type": "MeshFilter", "fields": {"mesh": "PigCat"}},
        {"type": "SkinnedMeshRenderer", "fields": {"mesh": {"name": "PigCat", "vertices": [
            [-0.8, 0, 0], [0.8, 0, 0], [-0.8, 1.6, 0], [0.8, 1.6, 0]], "triangles": [0, 2, 1, 1, 2, 3]}}}]}]}})
# The small puff of a sign that comes back or a pig cat that leaves.
write("Prefabs/FX/Pf_FX_Furniture_Put_center.template.json", {"format": 1, "root": {
    "name": "Pf_FX_Furniture_Put_center", "components": [{"type": "ParticleSystem"}]}})

# The intro's title: two cats in their own looks, each with the clips it plays one after another, the
# logo (shown as the cats finish) and the sound of the cats' show.
TITLE_CLIPS = ["S_Stand", "I_Smile", "I_Look"]


def title_cat(name, x, kind):
    return {"name": name, "layer": "Cat", "position": [x, 0, 0], "components": [
        {"type": "Animation", "fields": {"playAutomatically": False,
                                         "clips": ["Cat/Anim/Anim_Idle/" + c for c in TITLE_CLIPS]}}],
        "children": [{"name": "CatView", "layer": "Cat", "components": [
            {"type": "MeshFilter", "fields": {"mesh": "Cat_Base"}},
            {"type": "SkinnedMeshRenderer"},
            {"type": "TMBCatView", "fields": {"mainTexture": "Cat/Texture/%s/%s" % (kind, kind)}}],
            "children": [skeleton]}]}


write("Prefabs/UI/Intro/IntroTitle.template.json", {"format": 1, "root": {"name": "Title", "children": [
    {"name": "Logo", "layer": "UI", "active": False, "components": [
        {"type": "MeshFilter", "fields": {"mesh": "Quad"}}, {"type": "MeshRenderer"}]},
    title_cat("TitleCat01", -1.2, "Cat01"), title_cat("TitleCat03", 1.2, "Cat03")]}})
write("Sounds/sfx/SFX_Intro_CatShow.asset.json", {"type": "sound", "length": 1.5})
