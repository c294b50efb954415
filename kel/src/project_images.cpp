#include "kel/project_images.h"

#include "api/file_dialogs.h"
#include "api/image.h"
#include "api/marker_files.h"
#include "api/path_utils.h"
#include "api/string_utils.h"
#include "daxo/image_io.h"
#include "daxo/messages.h"
#include "kel/kel_globals.h"
#include "result_cards.h"

#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using kel_detail::result_card;
using kel_detail::result_cards;

// An image of the project: its file, ROI file, marker file and name.
struct read_job {
    std::string file, roi, marks, name;
};

// The suite's own format reads without a word to the user; other formats'
// readers may show a message, which only the calling thread may do.
bool reads_quietly(const read_job& job) {
    return ascii_lower(file_ext(job.file)) == "imp";
}

// The images are read side by side, each into a list of its own (a read is
// mostly inflating its file), then taken into the list in the jobs' order:
// those of the suite's own format on threads of their own, the others then
// on this thread in turn. An error passes on as when they are read one by
// one: the first failing job's, after the images before it were taken.
void read_side_by_side(qor::imagesList& list, const std::vector<read_job>& jobs) {
    struct outcome {
        qor::imagesList own{false};
        qor::image* im = nullptr;
        std::exception_ptr error;
    };
    std::vector<outcome> out(jobs.size());
    const auto read = [&](std::size_t k) {
        const read_job& j = jobs[k];
        try {
            out[k].im =
                read_image_ROI(out[k].own, j.file, j.roi, j.marks, j.name, qor::qorRect{}, true);
        } catch (...) {
            out[k].error = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> others;
        for (std::size_t k = 0; k < jobs.size(); ++k)
            if (reads_quietly(jobs[k]))
                others.emplace_back(read, k);
    }
    for (std::size_t k = 0; k < jobs.size(); ++k) {
        outcome& o = out[k];
        if (!reads_quietly(jobs[k]))
            read(k);
        if (o.error)
            std::rethrow_exception(o.error);
        if (o.im) {
            std::unique_ptr<qor::image> im = o.own.release(o.own.position_of(o.im));
            // The range as the reader's own list made it, before the ROI was read.
            const auto [low, high] = im->draw_options().range();
            list.add_with_range(im.release(), low, high, true);
        }
    }
}

struct camera {
    const char* tag;
    qor::cameraFeatures qor::kelData::*model;
    qor::cameraFiles qor::kelStr::*files;
};

const camera cameras[] = {
    {"refe", &qor::kelData::refe_cam, &qor::kelStr::refe_files},
    {"sens", &qor::kelData::sens_cam, &qor::kelStr::sens_files},
    {"T", &qor::kelData::T_cam, &qor::kelStr::T_files},
};

// Images are known by the name of their data store; their own name is empty.
std::string name_of(qor::image& im) {
    return im.data_store ? im.data_store->name : im.name;
}

std::string marker_file_of(const std::string& image_file) {
    return file_dir(image_file) + file_name(image_file) + ".mrk";
}

} // namespace

void read_kel_images(qor::imagesList& list, bool) {
    const qor::kelData k = get_kel_data();
    std::vector<read_job> jobs;
    const auto add = [&](const std::string& file, const std::string& roi, const std::string& mark,
                         const std::string& name) {
        if (!file.empty())
            jobs.push_back({file, roi, mark, name});
    };
    for (const camera& c : cameras) {
        const std::string tag = c.tag;
        const qor::cameraFiles& f = k.*c.files;
        add((k.*c.model).flat_file, "", "", "flat_" + tag);
        add(f.wind_off_dark_file, "", "", "wind_off_dark_" + tag);
        add(f.wind_on_dark_file, "", "", "wind_on_dark_" + tag);
        add(f.wind_off_file, f.wind_off_ROI_file, f.wind_off_mark_file, "wind_off_" + tag);
        add(f.wind_on_file, f.wind_on_ROI_file, f.wind_on_mark_file, "wind_on_" + tag);
    }
    for (const result_card& card : result_cards)
        add(k.*card.file, k.*card.roi, k.*card.mark, card.name);
    read_side_by_side(list, jobs);
    read_markers_xml(k.Corr_mark_file, list.markers);
    if (list.count() > 0)
        list.select_last();
    else
        qor::message("Images are absent in project", false);
}

void write_kel_markers(qor::image* im, std::string& image_file, std::string& marker_file, bool) {
    if (!im || image_file.empty())
        return;
    if (marker_file.empty())
        marker_file = marker_file_of(image_file);
    write_markers_file(marker_file, im->markers);
}

void write_all_kel_markers(qor::imagesList& list, bool) {
    qor::kelStr& k = get_kel();
    for (const camera& c : cameras) {
        qor::cameraFiles& f = k.*c.files;
        const std::string tag = c.tag;
        write_kel_markers(list.find_image("wind_off_" + tag), f.wind_off_file,
                          f.wind_off_mark_file);
        write_kel_markers(list.find_image("wind_on_" + tag), f.wind_on_file, f.wind_on_mark_file);
    }
}

void write_kel_image(qor::image* im, std::string& image_file, std::string& marker_file, bool ask) {
    if (!im)
        return;
    if (image_file.empty()) {
        const qor::kelStr& k = get_kel();
        // The suite's own result format: a name without extension no writer takes.
        image_file = k.dir + file_name(k.file) + "_" + name_of(*im) + ".imp";
        if (ask) {
            std::vector<std::string> chosen;
            if (!choose_image_files(0, chosen, image_file) || chosen.empty()) {
                image_file.clear();
                marker_file.clear();
                return;
            }
            image_file = chosen.front();
        }
    }
    im->info.name = image_file;
    if (marker_file.empty())
        marker_file = marker_file_of(image_file);
    write_image(*im, image_file, marker_file, ask);
}

void write_kel_images(qor::imagesList& list, bool ask) {
    write_all_kel_markers(list, ask);
    qor::kelStr& k = get_kel();
    for (const result_card& card : result_cards)
        write_kel_image(list.find_image(card.name), k.*card.file, k.*card.mark, ask);
}
