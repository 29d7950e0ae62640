// Reading the 8-bit RGB and RGBA PNG files that SVG renderers write, for pixel checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PngImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // three bytes a pixel, rows top to bottom (alpha dropped)

  const std::uint8_t* at(int x, int y) const {
    return &rgb[(static_cast<size_t>(y) * width + x) * 3];
  }
};

// False, with the reason in error, for a file that is not such a PNG (palettes, other depths
// and interlacing are not read).
bool readPng(const std::string& path, PngImage& image, std::string& error);
