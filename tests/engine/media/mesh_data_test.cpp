// Meshes carry their geometry from templates, skinned renderers find their bones by path once the
// tree stands, and textures pack into one atlas without overlapping.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/bundles/media_components.h"
#include "engine/media/rendering.h"
#include "engine/object_template.h"
#include "engine/runtime.h"

namespace engine {
namespace {

using json = nlohmann::json;

// A refused document gives a null mesh, not a partly filled one. Four of the refused documents are
// copies of the good quad with one thing spoiled, so the refusal can be laid to that thing.
TEST(MeshData, ATemplateMeshIsANameOrAWholeGeometry) {
  struct Case {
    const char* what;
    json doc;
    bool made;
    int vertices, triangles;
  };
  // Two triangles share the edge from 0 to 2, hence six indices. Each boneWeights entry is a run
  // of bone and weight pairs. The bind pose is sixteen numbers column by column, so its move of
  // (0, 2, 0) sits in the last four.
  const json quad = json::parse(R"({"name": "Quad", "vertices": [[0,0,0],[1,0,0],[1,1,0],[0,1,0]],
      "normals": [[0,0,1],[0,0,1],[0,0,1],[0,0,1]], "uv": [[0,0],[1,0],[1,1],[0,1]],
      "triangles": [0,1,2,0,2,3], "boneWeights": [[0,1],[0,1],[1,0.5,0,0.5],[1,1]],
      "bindposes": [[1,0,0,0,0,1,0,0,0,0,1,0,0,2,0,1]]})");
  // Four vertices carry the indices 0 to 3, so 4 is the first one outside.
  json outside = quad;
  outside["triangles"] = {0, 1, 4};
  json ragged = quad;
  ragged["triangles"] = {0, 1};
  json flat = quad;
  flat["vertices"][1] = {1, 0};
  json fiveBones = quad;
  // The five weights still add up to 1, so only the number of pairs is wrong: a BoneWeight has
  // room for four.
  fiveBones["boneWeights"][0] = {0, 0.2, 1, 0.2, 2, 0.2, 3, 0.2, 4, 0.2};
  const std::vector<Case> cases = {
      {"a name alone", "Cat_Base", true, 0, 0},
      {"a whole quad", quad, true, 4, 6},
      {"a name and nothing else", json{{"name", "Empty"}}, true, 0, 0},
      {"no name", json{{"vertices", json::array()}}, false, 0, 0},
      {"a triangle past the vertices", outside, false, 0, 0},
      {"triangles not in threes", ragged, false, 0, 0},
      {"a vertex of two numbers", flat, false, 0, 0},
      {"five bones on a vertex", fiveBones, false, 0, 0},
      {"a number", 3, false, 0, 0},
  };
  for (const Case& c : cases) {
    std::shared_ptr<Mesh> m = MeshFromJson(c.doc);
    ASSERT_EQ(m != nullptr, c.made) << c.what;
    if (!m) continue;
    EXPECT_EQ(m->vertex_count(), c.vertices) << c.what;
    EXPECT_EQ(static_cast<int>(m->triangles().size()), c.triangles) << c.what;
  }
  std::shared_ptr<Mesh> m = MeshFromJson(quad);
  ASSERT_NE(m, nullptr);
  // Vertex 2 listed 1, 0.5, 0, 0.5: bones 1 and 0 keep that order with half the weight each, and
  // the two unused places read zero.
  EXPECT_EQ(m->bone_weights()[2], (BoneWeight{1, 0, 0, 0, 0.5f, 0.5f, 0, 0}));
  ASSERT_EQ(m->bindposes().size(), 1u);
  EXPECT_EQ(m->bindposes()[0].GetPosition(), Vector3(0, 2, 0));
  EXPECT_EQ(m->uv()[2], Vector2(1, 1));
}

TEST(MeshData, ASkinnedRendererFindsTheBonesItsTemplateNamesOnceTheTreeStands) {
  // The template names its component by a string, so the type is registered before the template is
  // parsed and built.
  RegisterMediaComponents();
  Runtime rt;
  std::string error;
  // The bone paths start below Body, so they can be resolved only after its children exist,
  // although the field belongs to a component of Body itself.
  auto t = ObjectTemplate::Parse(json::parse(R"({"format": 1, "root": {"name": "Body", "components": [
      {"type": "SkinnedMeshRenderer", "fields": {"mesh": {"name": "Skin", "vertices": [[0,0,0]]},
                                                 "bones": ["Hips", "Hips/Head", "Hips/Tail"]}}],
      "children": [{"name": "Hips", "children": [{"name": "Head"}]}]}})"),
                                 &error);
  ASSERT_NE(t, nullptr) << error;
  SceneObject* body = t->Instantiate(rt);
  auto* skin = body->GetComponent<SkinnedMeshRenderer>();
  ASSERT_NE(skin, nullptr);
  ASSERT_NE(skin->shared_mesh(), nullptr);
  EXPECT_EQ(skin->shared_mesh()->name(), "Skin");
  const std::vector<SceneObject*> bones = skin->bones();
  ASSERT_EQ(bones.size(), 3u);
  EXPECT_EQ(bones[0], body->FindChild("Hips"));
  EXPECT_EQ(bones[1], body->FindChild("Hips/Head"));
  EXPECT_EQ(bones[2], nullptr) << "a missing bone stays an empty entry, so indices keep their meaning";
}

TEST(MeshData, TexturesPackIntoOneAtlasWithoutOverlapping) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> sizes;  // 0 x 0: no texture
    int maxSize;
    int atlasWidth, atlasHeight;
  };
  // Atlas sides come out as powers of two: 300 x 100 gives 512 x 128. Two 1024 squares do not both
  // fit at full size, so each shrinks to 512 a side and the pair fills 1024 x 512. With nothing to
  // pack an atlas is still made, 1 x 1.
  const std::vector<Case> cases = {
      {"a body and four accessories",
       {{256, 256}, {128, 128}, {128, 128}, {128, 128}, {128, 128}},
       1024,
       512,
       512},
      {"a body and two empty slots", {{256, 256}, {0, 0}, {128, 128}, {0, 0}, {0, 0}}, 1024, 512, 256},
      {"one texture", {{300, 100}}, 1024, 512, 128},
      {"more than the largest side", {{1024, 1024}, {1024, 1024}}, 1024, 1024, 512},
      {"nothing", {{0, 0}, {0, 0}}, 1024, 1, 1},
  };
  for (const Case& c : cases) {
    std::vector<std::shared_ptr<Texture>> textures;
    for (auto [w, h] : c.sizes) textures.push_back(w > 0 ? std::make_shared<Texture>(w, h) : nullptr);
    std::vector<Rect> rects;
    std::shared_ptr<Texture2D> atlas = Texture2D::PackTextures(textures, 0, c.maxSize, &rects);
    ASSERT_NE(atlas, nullptr) << c.what;
    EXPECT_EQ(atlas->width(), c.atlasWidth) << c.what;
    EXPECT_EQ(atlas->height(), c.atlasHeight) << c.what;
    EXPECT_FALSE(atlas->mipmaps()) << c.what;
    // Empty slots get a rect too, so index i means the same slot in both lists.
    ASSERT_EQ(rects.size(), textures.size()) << c.what;
    for (size_t i = 0; i < rects.size(); ++i) {
      if (!textures[i]) {
        EXPECT_EQ(rects[i], Rect()) << c.what << ": an empty slot packs nothing";
        continue;
      }
      EXPECT_GE(rects[i].xMin(), 0) << c.what;
      EXPECT_GE(rects[i].yMin(), 0) << c.what;
      EXPECT_LE(rects[i].xMax(), 1) << c.what;
      EXPECT_LE(rects[i].yMax(), 1) << c.what;
      // The share of the atlas keeps the texture's proportions.
      EXPECT_NEAR(rects[i].width / rects[i].height,
                  (static_cast<float>(textures[i]->width()) / textures[i]->height()) *
                      (static_cast<float>(atlas->height()) / atlas->width()),
                  1e-4f)
          << c.what;
      // With j below i each pair is compared once, and a rect is never held against itself.
      for (size_t j = 0; j < i; ++j)
        if (textures[j]) {
          EXPECT_FALSE(rects[i].Overlaps(rects[j])) << c.what << ": " << i << " and " << j;
        }
    }
  }
}

}  // namespace
}  // namespace engine
