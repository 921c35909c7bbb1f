#!/usr/bin/env python3
"""Writes a placeholder clip into app/resources/Sounds/sfx for every effect the client names and the
sample resources lack: the effect paths the sources spell ("Sounds/sfx/SFX_..." or a bare "SFX_..."
below the effects folder), and the clips the sample tables give furniture ("audioclip") and motions
("Sound" "path"). Clips already there are kept as they are. Run it after naming a new effect; the
tools tests fail on a named effect with no clip. The files are committed."""
import json
import os
import re

SAMPLE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(SAMPLE, "..", ".."))
RESOURCES = os.path.join(ROOT, "app", "resources")
FOLDER = "Sounds/sfx/"
# The client's own layers; tools/, tests/ and bench/ name no clip the client plays.
LAYERS = ["core", "data", "net", "protocol", "world", "ui", "features", "account", "update", "platform", "app"]
LENGTH = 0.5  # seconds: a short effect

SOURCE_NAME = re.compile(r'"((?:Sounds/sfx/)?SFX_[A-Za-z0-9_]+|Sounds/sfx/[A-Za-z0-9_/]+)"')
TABLE_NAME = re.compile(r'\baudioclip="([^"]+)"')
MOTION_SOUND = re.compile(r'<Sound path="([^"]+)"')


def named():
    paths = set()
    for layer in LAYERS:
        for folder, _, files in os.walk(os.path.join(ROOT, layer)):
            for f in files:
                if f.endswith((".cpp", ".h")):
                    with open(os.path.join(folder, f), encoding="utf-8") as src:
                        for m in SOURCE_NAME.finditer(src.read()):
                            name = m.group(1)
                            paths.add(name if name.startswith(FOLDER) else FOLDER + name)
    for f in sorted(os.listdir(SAMPLE)):
        if f.endswith(".xml"):
            with open(os.path.join(SAMPLE, f), encoding="utf-8") as table:
                text = table.read()
            paths.update(FOLDER + n for n in TABLE_NAME.findall(text))
            paths.update(MOTION_SOUND.findall(text))
    return sorted(paths)


written = 0
for path in named():
    full = os.path.join(RESOURCES, path + ".asset.json")
    if os.path.exists(full):
        continue
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as f:
        json.dump({"type": "sound", "length": LENGTH}, f)
        f.write("\n")
    written += 1
print("wrote %d clips" % written)
