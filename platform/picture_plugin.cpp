/*
 * Answers picture requests with PNG files. A request notes the current frame, Update waits for a
 * later one, and Answer then writes a thumbnail and a large picture and passes both paths to the
 * success callback, or a text to the error callback. Pictures not set beforehand are generated and
 * padded to a chosen size.
 */
#include "platform/picture_plugin.h"

#include <zlib.h>

#include <fstream>

#include "engine/application.h"
#include "engine/media/image.h"
#include "engine/time.h"

namespace platform {

namespace {

// PNG stores its numbers high byte first: 20000 goes out as 00 00 4E 20.
void PutBigEndian(std::string* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<char>((v >> shift) & 0xFF));
}

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

std::filesystem::path PicturePlugin::PictureFolder() {
  return engine::Application::TemporaryCachePath() / "ProfilePictures";
}

std::string PicturePlugin::MakePicture(int side, size_t bytes, uint8_t shade) {
  engine::Image image;
  image.width = side;
  image.height = side;
  image.rgba.resize(static_cast<size_t>(side) * static_cast<size_t>(side) * 4);
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    // Every row alike, so the picture packs small and the padding makes up its size.
    const size_t column = (i / 4) % static_cast<size_t>(side);
    image.rgba[i] = shade;
    image.rgba[i + 1] = static_cast<uint8_t>(column * 255 / static_cast<size_t>(side));
    image.rgba[i + 2] = 160;
    image.rgba[i + 3] = 255;
  }
  std::string png = engine::EncodePng(image);
  // The padding chunk goes before IEND (the last 12 bytes); its name is private and ancillary.
  constexpr size_t kChunkOverhead = 12;
  // The overhead is four bytes each for length, name and CRC. A 1000-byte image asked to be 3000
  // gets 1988 bytes of padding: 1000 + 12 + 1988 = 3000. With no room for an empty chunk, the
  // image is returned unpadded.
  if (png.size() < 12 || bytes < png.size() + kChunkOverhead) return png;
  const size_t length = bytes - png.size() - kChunkOverhead;
  std::string chunk;
  PutBigEndian(&chunk, static_cast<uint32_t>(length));
  // The name and data are joined because the chunk's CRC covers both, but not the length.
  std::string body = "prVt" + std::string(length, '\0');
  chunk += body;
  PutBigEndian(&chunk, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                   static_cast<uInt>(body.size()))));
  png.insert(png.size() - 12, chunk);
  return png;
}

void PicturePlugin::RegisterSuccessCallBack(const std::string&, Callback callback) {
  success_ = std::move(callback);
}

void PicturePlugin::RegisterErrorCallBack(const std::string&, Callback callback) {
  error_callback_ = std::move(callback);
}

void PicturePlugin::Initialize() {
  initialized_ = true;
}

void PicturePlugin::TakePicture() {
  Request("camera");
}

void PicturePlugin::PickFromGallery() {
  Request("gallery");
}

void PicturePlugin::SetPictures(std::string large, std::string thumbnail) {
  large_ = std::move(large);
  thumbnail_ = std::move(thumbnail);
}

void PicturePlugin::Request(const std::string& source) {
  // Recorded even while another request is pending, so there can be more requests than answers.
  requests_.push_back(source);
  // One picture at a time, as the camera and the gallery are one screen each.
  if (pendingFrame_ < 0) pendingFrame_ = engine::Time::Current().frame_count();
}

void PicturePlugin::Update() {
  if (pendingFrame_ < 0 || engine::Time::Current().frame_count() <= pendingFrame_) return;
  // Cleared before answering, so a callback can request the next picture at once.
  pendingFrame_ = -1;
  Answer();
}

void PicturePlugin::Answer() {
  // The error stays set and answers later requests too, until SetError clears it.
  if (error_) {
    if (error_callback_) error_callback_(*error_);
    return;
  }
  std::error_code ec;
  const std::filesystem::path folder = PictureFolder();
  // A failure here is not checked, as it shows up when the files cannot be written.
  std::filesystem::create_directories(folder, ec);
  ++taken_;
  const std::string stem = "picture_" + std::to_string(taken_);
  const std::filesystem::path thumbnail = folder / (stem + "_thumb.png");
  const std::filesystem::path large = folder / (stem + ".png");
  // Changes the shade from picture to picture and wraps at 256: the seventh gives 280, stored as
  // 24.
  const uint8_t shade = static_cast<uint8_t>(40 * taken_);
  const std::string largeBytes = large_ ? *large_ : MakePicture(512, DefaultLargeBytes, shade);
  const std::string thumbBytes = thumbnail_ ? *thumbnail_ : MakePicture(128, DefaultThumbnailBytes, shade);
  if (!WriteFile(thumbnail, thumbBytes) || !WriteFile(large, largeBytes)) {
    if (error_callback_) error_callback_("The pictures could not be written");
    return;
  }
  if (success_) success_(thumbnail.string() + "\n" + large.string());
}

}  // namespace platform
