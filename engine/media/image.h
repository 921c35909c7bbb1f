#pragma once

// PNG and JPEG bytes decoded to textures (libpng, libjpeg). Headless: the pixels are kept so that the
// game and tests can read them back.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/resources.h"

namespace engine {

class WebRequest;

enum class ImageFormat { kUnknown, kPng, kJpeg };

// 8-bit RGBA, rows from the top.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

ImageFormat DetectImageFormat(std::span<const uint8_t> bytes);

// Images wider or taller than this are refused before any pixel memory is taken: a few bytes of
// header must not be able to ask for gigabytes.
inline constexpr int kMaxImageSide = 8192;

// False with a reason in *error for anything that is not a whole, readable PNG or JPEG.
bool DecodeImage(std::span<const uint8_t> bytes, Image* out, std::string* error = nullptr,
                 int max_side = kMaxImageSide);

// A texture with decoded pixels.
class ImageTexture : public Texture {
 public:
  explicit ImageTexture(Image image) : Texture(image.width, image.height), image_(std::move(image)) {}
  const Image& image() const { return image_; }
  // (0, 0) is the bottom-left pixel, as texture coordinates go. Clear outside the image.
  Color GetPixel(int x, int y) const;

 private:
  Image image_;
};

std::shared_ptr<ImageTexture> LoadImageTexture(std::span<const uint8_t> bytes, std::string* error = nullptr);
inline std::shared_ptr<ImageTexture> LoadImageTexture(std::string_view bytes, std::string* error = nullptr) {
  return LoadImageTexture(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), error);
}
// The texture a finished, successful request downloaded; nullptr (with a reason) otherwise.
std::shared_ptr<ImageTexture> TextureFromRequest(const WebRequest& request, std::string* error = nullptr);

// Encodes RGBA pixels as PNG (for screen captures and tests); empty on failure.
std::string EncodePng(const Image& image);

}  // namespace engine
