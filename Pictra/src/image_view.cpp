#include "pictra/image_view.h"
#include "pictra/image_doc.h"

#include "daxo/images.h"
#include "ui/dc.h"

void ImageView::on_draw(ui::dc& dc) {
    const ui::size s = dc.extent();
    dc.fill_solid_rect({0, 0, s.cx, s.cy}, ui::get_sys_color(ui::COLOR_WINDOW));
    auto* doc = dynamic_cast<ImageDoc*>(get_document());
    if (!doc || !doc->display_bitmap || !qor::get_images().current())
        return;
    const ui::bitmap_info info = doc->display_info();
    const int w = info.header.width, h = info.header.height;
    if (w <= 0 || h <= 0 || s.cx <= 0 || s.cy <= 0)
        return;
    dc.stretch_dib_bits(0, 0, s.cx, s.cy, 0, 0, w, h, doc->find_bitmap_bits(), info,
                        ui::DIB_RGB_COLORS, ui::SRCCOPY);
}
