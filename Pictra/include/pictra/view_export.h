#pragma once

// "&Export...": the view drawn as on screen into a file.
#include "ui/dib.h"

#include <string>

class ImageView;

// The view drawn as on screen at its client size, on the window's background
// colour: the pixels of the bitmap export and of a script's picture.
ui::dib view_picture(ImageView& view);

// An SVG file when the extension is exactly "svg", otherwise a 24-bit BMP of the
// view's client size on the window's background colour. Written through a
// temporary file, so a failure leaves an older file as it was; it shows a message
// with the path and the reason and returns false.
bool export_view(ImageView& view, const std::string& path);
