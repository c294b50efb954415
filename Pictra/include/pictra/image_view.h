#pragma once

// The image program's view of the active image.
#include "ui/view.h"

class ImageView : public ui::view {
public:
    void on_draw(ui::dc& dc) override;
};

// The class the document template names.
class PictraView : public ImageView {};
