// The operations of the plug-in's menu. A window runs nested in its operation
// with the main window disabled; only "Ok" lets the operation go on.
#include "fenwa/actions.h"

#include "fenwa/drivers.h"
#include "fenwa/marker_reviser.h"
#include "fenwa/parameter_windows.h"

#include "api/generic_error.h"
#include "daxo/messages.h"
#include "ui/cursor.h"
#include "ui/plugin_window.h"

#include <string>

namespace fenwa {

namespace {

fenwa_params defaults() {
    fenwa_params p;
    init_fenwa_params(p);
    return p;
}

// Set to the defaults on the operation's first run, then kept: the values
// accepted last are offered at the next opening.
fenwa_params &record_of_fenwa() {
    static fenwa_params p = defaults();
    return p;
}

fenwa_params &record_of_fenwa_massive() {
    static fenwa_params p = defaults();
    return p;
}

void prepare(fenwa_params &p, qor::imagesList &list) {
    p.images = &list;
    p.distorted = p.reference = p.background = p.flat = nullptr;
}

// The window built, filled, run and destroyed; true when left with "Ok".
template <class Record, class Make> bool ask(fenwa_params &p, Make make) {
    Record w;
    w.params = &p;
    std::unique_ptr<Fl_Double_Window> win = make(w);
    w.fill();
    ui::run_fltk_window(*win);
    return w.ok;
}

// The driver under the wait cursor; an error of the family is shown as
// "Fenwa:<text> error!" and ends the operation.
void run_driver(const alignment_driver &driver, fenwa_params &p, qor::imagesList &list) {
    fenwa_result result;
    ui::wait_cursor busy;
    try {
        driver(p, result, list);
    } catch (const qor::GenericError &e) {
        qor::message_error(std::string("Fenwa:") + (e.what ? e.what : "") + " error!");
    }
    busy.end();
    result.release();
}

void revise_markers(qor::imagesList &list, int n, void (marker_reviser::*make_template)(int),
                    int template_size) {
    ui::wait_cursor busy;
    qor::image *im = list.current();
    if (!im)
        return;
    marker_reviser reviser(n);
    (reviser.*make_template)(template_size);
    reviser.revise_image(*im);
}

} // namespace

bool has_two_images(const qor::imagesList &list) {
    return list.count() >= 2;
}

bool has_image(const qor::imagesList &list) {
    return list.count() >= 1;
}

void run_fenwa_action(qor::imagesList &list, const alignment_driver &driver) {
    fenwa_params &p = record_of_fenwa();
    prepare(p, list);
    if (!ask<fenwa_window>(p, make_fenwa_window))
        return;
    list.add_checkpoint("Fenwa");
    run_driver(driver, p, list);
}

void run_fenwa_massive_action(qor::imagesList &list, const alignment_driver &driver) {
    fenwa_params &p = record_of_fenwa_massive();
    prepare(p, list);
    if (!ask<fenwa_massive_window>(p, make_fenwa_massive_window))
        return;
    run_driver(driver, p, list);
}

void fenwa_action(qor::imagesList &list) {
    run_fenwa_action(list, fenwa_align);
}

void fenwa_massive_action(qor::imagesList &list) {
    run_fenwa_massive_action(list, fenwa_massive_align);
}

// Window 4 n x 4 n pixels square, and the template's kind and size.
void revise_cross_markers_action(qor::imagesList &list) {
    revise_markers(list, 16, &marker_reviser::make_cross_template, 3);
}

void revise_pit_markers_action(qor::imagesList &list) {
    revise_markers(list, 32, &marker_reviser::make_pit_template, 8);
}

void revise_bump_markers_action(qor::imagesList &list) {
    revise_markers(list, 16, &marker_reviser::make_bump_template, 3);
}

} // namespace fenwa
