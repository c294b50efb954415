#include "pictra/image_view.h"

#include "ui/dc.h"

void ImageView::on_draw(ui::dc& dc) {
    const ui::size s = dc.extent();
    dc.fill_solid_rect({0, 0, s.cx, s.cy}, ui::get_sys_color(ui::COLOR_WINDOW));
}
