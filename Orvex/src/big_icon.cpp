/*
 * Paints a button as an enlarged icon in a black frame with a dark shadow at the right and bottom,
 * composing the icon at system size in memory before stretching it onto the button.
 */
#include "orvex/big_icon.h"

#include "ui/dc.h"

void big_icon::draw_item(ui::dc& dc, const ui::rect& client) const {
    const ui::icon picture = ui::load_icon(icon_id);
    if (!picture.valid())
        return;
    const int w = client.width(), h = client.height();
    const int sx = ui::get_system_metrics(ui::SM_CXICON), sy = ui::get_system_metrics(ui::SM_CYICON);

    // The icon over what the button shows behind it, at the icon's own size.
    ui::bitmap canvas;
    if (!canvas.create_compatible_bitmap(&dc, sx, sy))
        return;
    ui::memory_dc memory(&dc);
    memory.select_bitmap(&canvas);
    // The button's inner area is shrunk into the canvas first, so that after the stretch back it
    // shows behind the icon's transparent parts.
    memory.stretch_blt(0, 0, sx, sy, &dc, 2, 2, w - 8, h - 8, ui::SRCCOPY);
    memory.draw_icon(0, 0, picture);

    const ui::gdi_object pen = dc.select_stock_object(ui::BLACK_PEN);
    dc.rectangle(0, 0, w - 4, h - 4);
    dc.select_object(pen);
    const ui::brush shadow = ui::brush::stock(ui::DKGRAY_BRUSH);
    dc.fill_rect({w - 4, 4, w, h}, shadow);
    dc.fill_rect({4, h - 4, w, h}, shadow);

    dc.stretch_blt(2, 2, w - 8, h - 8, &memory, 0, 0, sx, sy, ui::SRCCOPY);
}
