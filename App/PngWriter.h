#pragma once

#include "PixelImage.h"

#include <string>

// Writes 8-bit RGBA pixels (top row first) as a PNG file. Returns false with
// a message in outError when the file cannot be written.
bool WritePng(const std::string& path, const platform::gl::PixelImage& image, std::string& outError);

// Reads a PNG file written by WritePng (any 8-bit PNG libpng can expand to
// RGBA). Returns false with a message when it cannot be read.
bool ReadPng(const std::string& path, platform::gl::PixelImage& outImage, std::string& outError);
