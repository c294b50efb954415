// The Tools menu's statistics, corrections, marker alignment, division and
// pressure-port bodies.
#include "tarnis/operations/tools_operations.h"

#include "tarnis/dialogs/alignment_dialog.h"
#include "tarnis/dialogs/create_cards_dialog.h"
#include "tarnis/dialogs/pressure_port_dialogs.h"
#include "tarnis/dialogs/statistics_dialogs.h"
#include "tarnis/pipeline/pipeline_frame.h"
#include "tarnis/pipeline/pipeline_state.h"
#include "two_image_body.h"

#include "algorithms/camera/correct_optical_distortion.h"
#include "algorithms/core/image_arithmetic.h"
#include "algorithms/core/image_stats.h"
#include "algorithms/core/pressure_ports.h"
#include "algorithms/core/quiet_mode.h"
#include "algorithms/markers/align_by_triangles.h"
#include "algorithms/markers/flat_field_correction.h"
#include "algorithms/markers/image_alignment.h"
#include "api/camera_features.h"
#include "api/log.h"
#include "api/marker_files.h"
#include "daxo/messages.h"
#include "ui/common_dialogs.h"

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

namespace {

// B as the routines read it: B itself, or a copy when the user picked A, so
// that no routine reads a store it is writing.
qor::image &apart_from(const qor::image *a, qor::image *b, std::optional<qor::image> &copy) {
    if (a != b)
        return *b;
    copy.emplace(*b);
    return *copy;
}

// A := call(A, B) for the B the user picks; the routine itself refuses B of
// another size, after the snapshot.
template <class Call> void two_image_correction(qor::imagesList &list, Call call) {
    tarnis::two_image_body two(list);
    qor::image *picked = two.choose_second();
    if (!picked)
        return;
    qor::image &a = *two.first();
    std::optional<qor::image> copy;
    const qor::image &b = apart_from(&a, picked, copy);
    two.record_change();
    two.body().run([&] { call(a, b); });
}

// The open-file dialog of the camera and marker files.
std::optional<std::string> chosen_file(const char *pattern, const char *filter) {
    ui::file_dialog ask(true, pattern, pattern, ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT,
                        filter);
    if (ask.do_modal() != ui::IDOK)
        return std::nullopt;
    return ask.path_name();
}

// The centre coordinate truncated, when it lies from 1 to size - 2.
std::optional<double> centre_inside(double c, int size) {
    const double t = std::trunc(c);
    if (t >= 1 && t <= size - 2)
        return t;
    return std::nullopt;
}

// The names of the chosen result cards present in the list, in the report's
// order, each with one blank.
std::string present_card_names(const qor::imagesList &list) {
    // Positions in OutputCards: intensity ratio, pressure, temperature,
    // P/Pstat, Cp.
    static constexpr std::array<int, 5> order = {0, 1, 4, 2, 3};
    std::string text;
    for (int c : order)
        if (tarnis::Pipeline.OutputCards[std::size_t(c)] != 0 &&
            tarnis::project_image(list, tarnis::output_card_names[std::size_t(c)]))
            text += std::string(tarnis::output_card_names[std::size_t(c)]) + " ";
    return text;
}

} // namespace

void op_summary(qor::imagesList &list) {
    tarnis::operation_body body(list);
    if (!body.image())
        return;
    const qor::image &im = *body.image();
    CStatStart start;
    if (start.do_modal() != ui::IDOK)
        return;
    CStatStart::statics = start;
    image_stats stats;
    clear_image_stats(stats);
    body.run([&] {
        image_summary_statistics(im.data_const(), im.bkgr_const(), im.roi_mask(), stats,
                                 start.advanced);
    });
    Stat report;
    report.stats = stats;
    report.do_modal();
}

void op_dark_field_subtraction(qor::imagesList &list) {
    two_image_correction(list, [](qor::image &a, const qor::image &b) {
        subtract_image(a.data(), a.bkgr_const(), b.data_const(), b.bkgr_const());
    });
}

void op_flat_field_correction(qor::imagesList &list) {
    two_image_correction(list, [](qor::image &a, const qor::image &b) {
        flat_field_correction(a.data(), a.bkgr(), b.data_const(), b.bkgr_const());
    });
}

void op_divide_image(qor::imagesList &list) {
    two_image_correction(list, [](qor::image &a, const qor::image &b) {
        divide_image(a.data(), a.bkgr_const(), a.roi_mask(), b.data_const(), b.bkgr_const(),
                     b.roi_mask());
    });
}

// The snapshot is taken when the file is chosen but becomes the undo step only
// when the image changes, so a refused camera file keeps the previous one.
void op_optical_distortion(qor::imagesList &list) {
    tarnis::operation_body body(list);
    if (!body.image())
        return;
    qor::cameraFeatures camera;
    camera.clear();
    const auto path = chosen_file("*.cam", "Camera parameters files (*.cam)|*.cam||");
    if (!path)
        return;
    tarnis::deferred_snapshot snapshot(list);
    read_camera_file(*path, camera);
    if (std::fabs(camera.a2) < 1e-30 && std::fabs(camera.a4) < 1e-30) {
        body.message("Optical Distortion Parameters a2, a4 are Absent!");
        return;
    }
    qor::image &im = *body.image();
    const auto cx = centre_inside(camera.cx, im.data_const().size[0]);
    const auto cy = centre_inside(camera.cy, im.data_const().size[1]);
    if (!cx || !cy) {
        body.message("Optical Center is Out of BitMap Plane!");
        return;
    }
    body.run([&] {
        body.record_change(snapshot);
        correct_optical_distortion(im.data(), im.bkgr(), im.roi(), im.markers, *cx, *cy, camera.a2,
                                   camera.a4);
    });
}

// A is aligned onto B by their markers; B keeps its values. The snapshot is
// taken at the start and becomes the undo step only once A changes.
void op_image_alignment(qor::imagesList &list) {
    tarnis::two_image_body two(list);
    if (!two.first())
        return;
    CAlignment dlg;
    dlg.put_in_switches();
    qor::image *picked = two.choose_second();
    if (!picked)
        return;
    qor::image &a = *two.first();
    if (a.markers.size() == 0) {
        qor::message("Markers on the First Image are Absent. Procedure is terminated", false);
        return;
    }
    if (picked->markers.size() == 0) {
        qor::message("Markers on the Second Image are Absent. Procedure is terminated", false);
        return;
    }
    if (dlg.do_modal() != ui::IDOK)
        return;
    two.record_change();
    CAlignment::statics = dlg;
    CAlignment::switches = {dlg.m_immediate, dlg.m_no_trans};
    if (dlg.m_Fenwa)
        get_log().set_level(3).write(
            "Image Alignment: no displacement file is made by this operation; none is asked for");
    // B's markers change with the triangle alignment: a B that is A is a copy.
    std::optional<qor::image> copy;
    qor::image &b = apart_from(&a, picked, copy);
    const algo::quiet_guard quiet(dlg.m_info ? quiet_mode : 1);
    two.body().run([&] {
        const std::string name = a.data_const().name;
        const std::string ref_name = b.data_const().name;
        int result = 0;
        if (dlg.m_micro)
            align_by_triangles(a.data(), a.bkgr(), a.roi(), a.markers, b.data_const(),
                               b.bkgr_const(), b.roi_mask(), b.markers, dlg.m_nsquare, &result,
                               name, ref_name, dlg.m_immediate);
        else
            align_images(a.data(), a.bkgr(), a.roi(), a.markers, b.data_const(), b.bkgr_const(),
                         b.roi_mask(), b.markers, dlg.m_fixed ? 4 : dlg.nfixnumber, dlg.rtype,
                         dlg.m_nsquare, dlg.pnumber, dlg.m_immediate, dlg.m_no_trans == 0, &result,
                         name, ref_name, dlg.m_macro != 0);
    });
}

// The current image corrected by the ports of a marker file. The snapshot is
// taken after the parameters but becomes the undo step only when the marker
// file is read and the correction starts.
void op_pressure_ports(qor::imagesList &list) {
    tarnis::operation_body body(list);
    if (!body.image())
        return;
    qor::image &im = *body.image();
    auto report = std::make_unique<PPortDataOut>();
    auto table = std::make_unique<pport_table>();
    init_pport_table(*table);
    CPPStart start;
    if (start.do_modal() != ui::IDOK)
        return;
    tarnis::deferred_snapshot snapshot(list);
    CPPStart::statics = start;
    const auto path = chosen_file("*.mrk", "Markers files (*.mrk)|*.mrk||");
    if (!path)
        return;
    qor::markersArray ports;
    body.run([&] {
        read_markers_xml(*path, ports);
        CCreateCards cards;
        cards.get_settings();
        tarnis::Pipeline.OutputCards = {cards.m_ii, cards.m_p, cards.m_pp, cards.m_cp, cards.m_t};
    });
    qor::message(present_card_names(list) + " / " + ports.function_name, false);
    int regime = start.m_regime;
    body.run([&] {
        body.record_change(snapshot);
        correct_by_pressure_ports(im.data(), im.bkgr_const(), im.roi_mask(), ports, *table, regime,
                                  start.m_order, start.m_diameter);
    });
    report->table = *table;
    if (regime != -1)
        report->do_modal();
}
