// The markers of the current image in the view and the marking tool: "Mark...",
// "&Hide Markers", the clicks of the four regimes and the enabling of the marker
// commands.
#include "pictra/dlg_markers.h"
#include "pictra/find_extremum.h"
#include "pictra/image_doc.h"
#include "pictra/image_utils.h"
#include "pictra/image_view.h"
#include "pictra/marker_view.h"
#include "pictra/resources.h"

#include "orvex/rect_clamp.h"

#include "daxo/images.h"
#include "daxo/messages.h"
#include "ui/command.h"
#include "ui/cursor.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

namespace {

// Largest distance, in image pixels and on each axis separately, at which two markers count as one
// place. The comparison is strict.
constexpr double same_place = 1e-5;

// The user is asked whether the square's centre pixel will do.
bool mark_centre_instead() {
    return qor::message("Local Min or Max not found.\n\nWould You like to mark central point?",
                        true);
}

// The pick square around a pixel, on the image.
ui::rect pick_square(const qor::image& im, ui::point pixel, int half) {
    return clip_rect(image_rect(im), square_around(pixel, half));
}

int markers_of_current() {
    const qor::image* im = qor::get_images().current();
    return im ? im->markers.size() : 0;
}

} // namespace

// Counts for each marker how many lie at its place, itself included: a lone marker gets 1, three
// on one spot get 3 each. Sorting indices by x lets each scan stop at the first neighbour too far
// away, so not every pair is compared. Markers with a non-finite coordinate keep 0.
void coincidence_counts(const std::vector<marker>& markers, std::vector<int>& counts) {
    const int n = int(markers.size());
    counts.assign(std::size_t(n), 0);
    std::vector<int> order;
    order.reserve(std::size_t(n));
    // A NaN would break the ordering that std::sort requires, and infinity minus itself is NaN, so
    // such markers are left out of the order.
    for (int i = 0; i < n; ++i)
        if (std::isfinite(markers[std::size_t(i)].x) && std::isfinite(markers[std::size_t(i)].y))
            order.push_back(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return markers[std::size_t(a)].x < markers[std::size_t(b)].x;
    });
    const int m = int(order.size());
    for (int p = 0; p < m; ++p) {
        const marker& a = markers[std::size_t(order[std::size_t(p)])];
        int count = 0;
        // Starts at p itself, which is how the marker is included in its own count; the forward
        // scan therefore begins at p + 1.
        for (int q = p; q >= 0; --q) {
            const marker& b = markers[std::size_t(order[std::size_t(q)])];
            // The order is by x, so everything beyond this neighbour is at least as far away. The
            // y distance gives no such bound and is tested one by one.
            if (!(std::abs(a.x - b.x) < same_place))
                break;
            count += std::abs(a.y - b.y) < same_place;
        }
        for (int q = p + 1; q < m; ++q) {
            const marker& b = markers[std::size_t(order[std::size_t(q)])];
            if (!(std::abs(a.x - b.x) < same_place))
                break;
            count += std::abs(a.y - b.y) < same_place;
        }
        counts[std::size_t(order[std::size_t(p)])] = count;
    }
}

double pick_half_size(int cap_half, int source_width, int destination_width) {
    // From window pixels to image pixels: a half size of 16 with 100 source columns shown over 800
    // window pixels gives 2.
    double s = double(cap_half) * source_width / destination_width;
    // MarkUp truncates the result, so a value between 0.5 and 1 would fall to 0. For example 5 *
    // 100 / 800 = 0.625 becomes 1.01 and then 1, a 3 by 3 square. At 0.5 or less it stays and
    // picks a single pixel.
    if (s > 0.5 && s < 1.01)
        s = 1.01;
    return s;
}

bool marker_in(const marker& m, const ui::rect& r) {
    if (!std::isfinite(m.x) || !std::isfinite(m.y))
        return false;
    // The fraction is dropped to find the marker's pixel: x = 10.9 belongs to column 10. The
    // comparison stays in doubles, since a large coordinate may not fit an int.
    const double x = std::trunc(m.x), y = std::trunc(m.y);
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

void ImageView::AddMarkerCommands() {
    on_command(pictra::ID_MARK, [this] { OnMark(); });
    on_command(pictra::ID_MARKERS_HIDE, [this] { OnHideMarkers(); });
    auto has_image = [] { return qor::get_images().count() > 0; };
    cmd_target::on_update(pictra::ID_MARK, [this, has_image](ui::cmd_ui& ui) {
        ui.enable(has_image());
        ui.set_check(tools.state == tool_mark ? 1 : 0);
    });
    // Opening needs an image but no markers, unlike the commands below, which act on markers
    // already there. All of them are disabled while the marking tool runs.
    cmd_target::on_update(pictra::ID_MARKERS_OPEN, [this, has_image](ui::cmd_ui& ui) {
        ui.enable(has_image() && tools.state != tool_mark);
    });
    for (int id : {pictra::ID_MARKERS_CLOSE, pictra::ID_MARKERS_SAVE_AS, pictra::ID_MARKERS_HIDE})
        cmd_target::on_update(id, [this, id, has_image](ui::cmd_ui& ui) {
            ui.enable(tools.state != tool_mark && has_image() && markers_of_current() > 0);
            if (id == pictra::ID_MARKERS_HIDE)
                ui.set_check(tools.markers_hidden ? 1 : 0);
        });
}

void ImageView::DrawMarkers(ui::dc& dc, bool with_numbers) {
    const qor::image* im = qor::get_images().current();
    if (!im)
        return;
    const ui::font old = dc.select_object(display_font());
    const std::vector<marker>& markers = im->markers.markers;
    std::vector<int> counts;
    coincidence_counts(markers, counts);
    const view_geometry& g = geometry;
    const ui::rect& d = g.destination;
    for (std::size_t i = 0; i < markers.size(); ++i) {
        const marker& m = markers[i];
        // Inactive markers are drawn in the inverse of the pen colour.
        dc.set_rop2(m.active ? ui::R2_COPYPEN : ui::R2_NOTCOPYPEN);
        // In doubles first: a coordinate from a file may be huge or not a number.
        const double u = std::trunc((m.x + 0.5) * g.kx + g.x0);
        const double v = std::trunc((m.y + 0.5) * g.ky + g.y0);
        // Written as a negated test so that NaN, for which every comparison is false, is skipped
        // as well. Only values inside the destination reach the int casts below.
        if (!(u >= d.left && u < d.right && v >= d.top && v < d.bottom))
            continue;
        // The box grows with the number of markers at the place, so a stack can be told from a
        // single one: half is 2 for one marker and 6 for three.
        const int x = int(u), y = int(v), half = 2 * counts[i];
        dc.rectangle(x - half, y - half, x + half, y + half);
        if (with_numbers)
            DrawLabel(dc, {x + 2, y - 2}, ui::TA_LEFT | ui::TA_BOTTOM, std::to_string(m.id));
    }
    dc.select_object(old);
}

void ImageView::OnMark() {
    // If marking is already on, it stays on while the dialog is open. A right click in this mode
    // comes here too, so the options can be changed between clicks.
    if (tools.state != tool_mark)
        EndTool(true);
    mark_options& options = marking_options();
    dlgMarkers dlg(options, ui::main_window());
    if (dlg.do_modal() == ui::IDOK) {
        if (ImageDoc* doc = GetDocument())
            doc->set_modified_flag(true);
        tools.state = tool_mark;
        // The clamp keeps the index within the six cursors the constructor loaded.
        current_cursor = mark_cursors[std::clamp(options.cap, 0, 5)];
        saved_cursor = ui::set_cursor(current_cursor);
    } else {
        EndTool(true);
    }
    invalidate(false);
}

void ImageView::OnHideMarkers() {
    tools.markers_hidden = !tools.markers_hidden;
    invalidate(false);
}

// Carries out one marking click when the button is released. The square q lies around the point
// where the button went down; the move regime also uses a second square around the release point.
void ImageView::MarkUp() {
    qor::image* im = qor::get_images().current();
    if (!im)
        return;
    const view_geometry& g = geometry;
    const mark_options& options = marking_options();
    // The scale is taken from the widths alone, and the same half size then serves both axes.
    const double s = pick_half_size(cap_half_size(options.cap), g.source.width(),
                                    g.destination.width());
    // Held far below the int range, so that the square's corners stay ints.
    const int half = std::clamp(trunc_int(s), 0, 1 << 24);
    const ui::rect q = pick_square(*im, g.pixel_of(tools.down), half);
    if (q.empty())
        return;
    const int size = marker_size_pixels(options.size);
    qor::markersArray& markers = im->markers;
    double x = 0.0, y = 0.0;
    switch (options.regime) {
    case regime_add:
        // The question is asked only when the search fails, because || stops at the first success.
        // Answering No adds no marker.
        if (find_extremum(*im, q, size, x, y) || mark_centre_instead())
            markers.add_xy(x, y, true, 0);
        break;
    case regime_move: {
        const ui::rect p = pick_square(*im, g.pixel_of(tools.current), half);
        if (p.empty())
            return;
        // Looks for a marker in the square of the press and gives it the place found in the square
        // of the release. The loop stops after the first one moved.
        for (marker& m : markers.markers) {
            if (!marker_in(m, q))
                continue;
            if (find_extremum(*im, p, size, x, y) || mark_centre_instead()) {
                m.x = x;
                m.y = y;
                break;
            }
        }
        break;
    }
    case regime_activate:
        // The first marker in list order that lies in the square is switched, so one click never
        // changes two.
        for (marker& m : markers.markers)
            if (marker_in(m, q)) {
                m.active = !m.active;
                break;
            }
        break;
    case regime_delete:
        for (int i = 0; i < markers.size(); ++i)
            if (marker_in(markers.markers[std::size_t(i)], q)) {
                // The loop must stop right after the erase: the markers behind it have shifted,
                // and one click removes one marker.
                markers.erase(i);
                break;
            }
        break;
    default:
        break;
    }
    invalidate(false);
}
