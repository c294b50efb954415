#pragma once

// What the pages of "Manual Viewing" share: the view whose camera they move
// live, their clickable spots over the page's picture and its cursors.
#include "api/field_viewing.h"
#include "ui/dc.h"
#include "ui/property_sheet.h"

#include <vector>

class OrvexView;

// A spot of a page's picture, in the page's client pixels.
struct view_hot_spot {
    ui::rect area;
    int action; // the page's own code
};

class viewing_page : public ui::property_page {
  public:
    viewing_page(const ui::dialog_template &t, OrvexView &view);
    // The page's picture control at its top left corner.
    static ui::control_template picture_at_corner(int id, int width, int height);

    OrvexView &view;

  protected:
    // The document's camera; null without a document.
    qor::field_viewing<double> *camera() const;
    // The whole view drawn anew; the display lists stay.
    void repaint();
    // The edits into the members. A failing check shows its message and the
    // action goes on with what was read.
    void take_controls() { update_data(true); }
    void refresh() { update_data(false); }
    // Every spot holding the point, in table order.
    std::vector<int> actions_at(ui::point pt) const;
    // The arrow cursor over a spot, the view's normal one elsewhere.
    void on_mouse_move(unsigned flags, ui::point pt) override;

    std::vector<view_hot_spot> spots;
};

// Pieces of the pages' artwork.
namespace view_art {
void line(ui::dc &dc, int x0, int y0, int x1, int y1, ui::colorref c, int width = 1);
// A filled arrow head with its tip at `tip`, pointing along (dx, dy).
void arrow_head(ui::dc &dc, ui::point tip, double dx, double dy, ui::colorref c, int size = 9);
// A head inside the spot's rectangle, pointing along (dx, dy).
void spot_arrow(ui::dc &dc, const ui::rect &r, double dx, double dy, ui::colorref c);
// A bent arrow across a rotation spot: an arc round the rectangle's centre
// ending in a head; turn +1 counterclockwise on the screen, -1 clockwise.
void curved_arrow(ui::dc &dc, const ui::rect &r, int turn, ui::colorref c);
void sphere(ui::dc &dc, ui::point centre, int radius);
// The model: a small aircraft seen from above and behind, its nose at angle
// `heading` (radians, screen), scaled by `span` pixels.
void aircraft(ui::dc &dc, ui::point centre, int span, double heading);
void hint(ui::dc &dc, int x, int y, const char *text);
} // namespace view_art
