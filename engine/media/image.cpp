/*
 * Turns PNG or JPEG bytes into top-down RGBA pixels, and RGBA pixels back into PNG. The leading
 * bytes, not a file name or content type, pick the decoder. Both decoders read the header first,
 * check the size against the caller's limit, then allocate and decode, and they fill the output
 * image only on success. Textures are built on top of this, either from raw bytes or from the
 * buffer of a finished web request, and failures travel up as a false or null result with an
 * optional reason.
 */
#include "engine/media/image.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

#include "engine/web_request.h"

namespace engine {

namespace {

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

bool DecodePng(std::span<const uint8_t> bytes, Image* out, std::string* error, int max_side) {
  png_image img;
  // The simplified libpng API requires a zeroed struct with its version set before the first call.
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) {
    SetError(error, std::string("bad PNG: ") + img.message);
    return false;
  }
  // The begin call has read only the header, so the size is known while no pixels are allocated.
  // Leaving from here must free the read state that libpng still holds.
  if (img.width == 0 || img.height == 0 || img.width > static_cast<png_uint_32>(max_side) ||
      img.height > static_cast<png_uint_32>(max_side)) {
    png_image_free(&img);
    SetError(error, "PNG size " + std::to_string(img.width) + "x" + std::to_string(img.height) + " refused");
    return false;
  }
  img.format = PNG_FORMAT_RGBA;
  // Four bytes a pixel with no row padding: a 3x2 image takes 24 bytes. The row stride of 0 passed
  // below means the same tight layout, top row first.
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, pixels.data(), 0, nullptr)) {
    SetError(error, std::string("bad PNG: ") + img.message);
    png_image_free(&img);
    return false;
  }
  out->width = static_cast<int>(img.width);
  out->height = static_cast<int>(img.height);
  out->rgba = std::move(pixels);
  return true;
}

// The libjpeg callbacks receive only a pointer to mgr and cast it back to this struct, so mgr has
// to stay the first member.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  // The bytes ended before the image did: the library fills the rest in and only warns.
  bool cut_short = false;
};

// libjpeg requires that error_exit never returns to it. The message is formatted first, since the
// jump abandons the library's call, and DecodeJpeg reads it after landing.
void JpegFail(j_common_ptr info) {
  auto* e = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, e->message);
  std::longjmp(e->jump, 1);
}

// Negative levels are warnings and the rest are trace output. Nothing is printed, and only the
// early end of data is remembered, for DecodeJpeg to test once decoding is over.
void JpegQuiet(j_common_ptr info, int level) {
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
    reinterpret_cast<JpegError*>(info->err)->cut_short = true;
}

bool DecodeJpeg(std::span<const uint8_t> bytes, Image* out, std::string* error, int max_side) {
  jpeg_decompress_struct info;
  JpegError err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = &JpegFail;
  err.mgr.emit_message = &JpegQuiet;
  err.message[0] = 0;
  // Locals touched after a longjmp must not live in registers.
  std::vector<uint8_t>* volatile pixels = new std::vector<uint8_t>();
  // The jump target must be set before the first library call that can fail. An error in any call
  // below lands here, where the decoder and the pixel buffer are released.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    delete pixels;
    SetError(error, std::string("bad JPEG: ") + err.message);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  // TRUE makes a stream that holds only tables, with no image, an error instead of a return value
  // to check.
  jpeg_read_header(&info, TRUE);
  if (info.image_width == 0 || info.image_height == 0 ||
      info.image_width > static_cast<JDIMENSION>(max_side) ||
      info.image_height > static_cast<JDIMENSION>(max_side)) {
    SetError(error, "JPEG size " + std::to_string(info.image_width) + "x" +
                        std::to_string(info.image_height) + " refused");
    jpeg_destroy_decompress(&info);
    delete pixels;
    return false;
  }
  // An extension of libjpeg-turbo: the output has four bytes a pixel with opaque alpha, matching
  // the layout of Image.
  info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  const size_t row = static_cast<size_t>(info.output_width) * 4;
  pixels->resize(row * info.output_height);
  // jpeg_read_scanlines advances output_scanline itself, which both ends the loop and picks the
  // next row's place in the buffer.
  while (info.output_scanline < info.output_height) {
    JSAMPROW line = pixels->data() + row * info.output_scanline;
    jpeg_read_scanlines(&info, &line, 1);
  }
  jpeg_finish_decompress(&info);
  if (err.cut_short) {
    // A download cut short would show a picture half grey, and be kept as if whole.
    SetError(error, "bad JPEG: the image is cut short");
    jpeg_destroy_decompress(&info);
    delete pixels;
    return false;
  }
  out->width = static_cast<int>(info.output_width);
  out->height = static_cast<int>(info.output_height);
  out->rgba = std::move(*pixels);
  jpeg_destroy_decompress(&info);
  delete pixels;
  return true;
}

}  // namespace

ImageFormat DetectImageFormat(std::span<const uint8_t> b) {
  static const uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // The length is tested first, so input shorter than a signature, even empty, is never read past
  // its end and comes out as kUnknown.
  if (b.size() >= sizeof kPng && std::memcmp(b.data(), kPng, sizeof kPng) == 0) return ImageFormat::kPng;
  if (b.size() >= 3 && b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff) return ImageFormat::kJpeg;
  return ImageFormat::kUnknown;
}

bool DecodeImage(std::span<const uint8_t> bytes, Image* out, std::string* error, int max_side) {
  switch (DetectImageFormat(bytes)) {
    case ImageFormat::kPng:
      return DecodePng(bytes, out, error, max_side);
    case ImageFormat::kJpeg:
      return DecodeJpeg(bytes, out, error, max_side);
    default:
      SetError(error, "not a PNG or JPEG image");
      return false;
  }
}

Color ImageTexture::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= image_.width || y >= image_.height) return Color(0, 0, 0, 0);
  // Rows are stored from the top while y counts from the bottom: in an image 4 high, y = 0 reads
  // stored row 3. With width 10 and x = 2 the offset is (3 * 10 + 2) * 4 = 128.
  const size_t row = static_cast<size_t>(image_.height - 1 - y);
  const uint8_t* p = image_.rgba.data() + (row * image_.width + x) * 4;
  return Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
}

std::shared_ptr<ImageTexture> LoadImageTexture(std::span<const uint8_t> bytes, std::string* error) {
  Image image;
  if (!DecodeImage(bytes, &image, error)) return nullptr;
  return std::make_shared<ImageTexture>(std::move(image));
}

std::shared_ptr<ImageTexture> TextureFromRequest(const WebRequest& request, std::string* error) {
  if (!request.IsDone()) {
    SetError(error, "request not done");
    return nullptr;
  }
  if (!request.succeeded()) {
    SetError(error, request.error());
    return nullptr;
  }
  // The bytes are taken from the request's own buffer, so a body delivered elsewhere cannot be
  // decoded here.
  if (request.download_target() != DownloadTarget::kBuffer) {
    SetError(error, "the body went to a sink or a file");
    return nullptr;
  }
  return LoadImageTexture(std::span<const uint8_t>(request.data().data(), request.data().size()), error);
}

std::string EncodePng(const Image& image) {
  // libpng is given no buffer length and trusts width and height, so a pixel vector of any other
  // size is rejected before it is read.
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4)
    return {};
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(image.width);
  img.height = static_cast<png_uint_32>(image.height);
  img.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With a null buffer this call only works out the encoded size. The second call writes into a
  // string of that size and sets size to the bytes written.
  if (!png_image_write_to_memory(&img, nullptr, &size, 0, image.rgba.data(), 0, nullptr)) return {};
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&img, out.data(), &size, 0, image.rgba.data(), 0, nullptr)) return {};
  out.resize(size);
  return out;
}

}  // namespace engine
