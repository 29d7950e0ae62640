// A small PNG reader: the chunks, the inflated image data and its row filters.
#include "png_reader.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Turns a PNG file into rows of RGB bytes. readPng walks the chunks, takes size and layout from
// the header, joins the image data, inflates it in one go and then undoes each row's filter using
// the row above. Rows must therefore be decoded top to bottom. On failure it returns false with a
// reason in error, and the image may already hold a width and height.
std::uint32_t be32(const unsigned char* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
         p[3];
}

// Picks whichever of left, above and upper left lies nearest to a + b - c. Ties go to a, then b,
// and this order must stay or the decoded bytes differ. For a = 10, b = 20, c = 15 the estimate is
// 15, so c is returned.
int paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

}  // namespace

bool readPng(const std::string& path, PngImage& image, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const unsigned char* d = reinterpret_cast<const unsigned char*>(file.data());
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  if (file.size() < 8 || std::memcmp(d, kSignature, 8) != 0) {
    error = "not a PNG file: " + path;
    return false;
  }
  int colorType = -1, channels = 0;
  std::string compressed;
  // The 12 bytes around each body are length, type and checksum, four each.
  for (size_t at = 8; at + 12 <= file.size();) {
    const std::uint32_t len = be32(d + at);
    // A chunk that runs past the end of the file stops the walk; the checks below then judge what
    // was collected.
    if (at + 12 + len > file.size()) break;
    const std::string type(file, at + 4, 4);
    const unsigned char* body = d + at + 8;
    if (type == "IHDR") {
      image.width = static_cast<int>(be32(body));
      image.height = static_cast<int>(be32(body + 4));
      colorType = body[9];
      if (body[8] != 8 || (colorType != 2 && colorType != 6) || body[12] != 0) {
        error = "unsupported PNG layout in " + path;
        return false;
      }
      channels = colorType == 6 ? 4 : 3;
    } else if (type == "IDAT") {
      // The image data may be split over several chunks that form one zlib stream, so they are
      // joined before inflating.
      compressed.append(reinterpret_cast<const char*>(body), len);
    } else if (type == "IEND") {
      break;
    }
    at += 12 + len;
  }
  if (channels == 0 || image.width <= 0 || image.height <= 0) {
    error = "no image header in " + path;
    return false;
  }
  const size_t stride = static_cast<size_t>(image.width) * channels;
  // Each row carries one filter byte before its pixels: 2 RGB pixels by 3 rows need (6 + 1) * 3 =
  // 21 bytes.
  std::vector<unsigned char> raw((stride + 1) * image.height);
  uLongf rawSize = static_cast<uLongf>(raw.size());
  if (uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(compressed.data()),
                 static_cast<uLong>(compressed.size())) != Z_OK ||
      rawSize != raw.size()) {
    error = "damaged image data in " + path;
    return false;
  }
  // The row above the first one counts as zeros.
  std::vector<unsigned char> prev(stride, 0), cur(stride);
  image.rgb.assign(static_cast<size_t>(image.width) * image.height * 3, 0);
  for (int y = 0; y < image.height; ++y) {
    const unsigned char* row = &raw[y * (stride + 1)];
    const int filter = row[0];
    for (size_t i = 0; i < stride; ++i) {
      const int a = i >= static_cast<size_t>(channels) ? cur[i - channels] : 0;
      const int b = prev[i];
      const int c = i >= static_cast<size_t>(channels) ? prev[i - channels] : 0;
      int v = row[1 + i];
      switch (filter) {
        case 1:
          v += a;
          break;
        case 2:
          v += b;
          break;
        case 3:
          v += (a + b) / 2;
          break;
        case 4:
          v += paeth(a, b, c);
          break;
        default:
          break;
      }
      // Sums wrap modulo 256, as the filters require: 200 + 100 is stored as 44.
      cur[i] = static_cast<unsigned char>(v);
    }
    for (int x = 0; x < image.width; ++x)
      for (int k = 0; k < 3; ++k)
        image.rgb[(static_cast<size_t>(y) * image.width + x) * 3 + k] = cur[x * channels + k];
    prev.swap(cur);
  }
  return true;
}
