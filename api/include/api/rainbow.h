#pragma once

// The built-in rainbow shared by the image and field palettes: 128 colours from
// violet (254, 31, 255) through blue, cyan, green and yellow to red (255, 31, 31),
// as red, green and blue bytes.
namespace qor {

constexpr int rainbow_size = 128;
extern const unsigned char rainbow_colors[rainbow_size][3];

} // namespace qor
