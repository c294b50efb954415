#pragma once

// The image program's view of the active image: the document's display bitmap
// stretched over the client area, image row 0 at the bottom.
#include "ui/view.h"

class ImageView : public ui::view {
public:
    void on_draw(ui::dc& dc) override;
};

// The class the document template names.
class PictraView : public ImageView {};
