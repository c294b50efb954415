/*
 * Reads an INI project file into the shared deformation_project state. A table of keys pairs each
 * key with a slot member, so one template fills both calibration and calculation slots. Numbered
 * sections are read in order until one is incomplete, and the number before it becomes the camera
 * count. A single section can also be read into a chosen slot, which leaves the counts alone.
 */
#include "ruzure/project_file.h"

#include "api/qor_ini_file.h"
#include "ruzure/ruzure_api.h"

namespace ruzure {

namespace {

// The project file read once and asked key by key, as ini_get_string answers:
// an absent key or a file the INI class cannot read gives an empty text.
class project_reader {
  public:
    explicit project_reader(const std::string &path) : path_(path) {}
    std::string get(const std::string &section, const std::string &key) {
        return ini_get_string(path_, section, key, "");
    }

  private:
    // Lives as long as the reader, so that all its get calls fall within one scope; a local in get
    // would end after each key.
    ini_read_scope once_;
    std::string path_;
};

// Every key is stored even after an empty one is met, so an incomplete section still overwrites
// its slot.
template <class Slot, std::size_t N>
bool read_section(project_reader &in, const std::string &section, Slot &slot,
                  const section_key<Slot> (&keys)[N]) {
    bool complete = true;
    for (std::size_t k = 0; k < N; ++k) {
        std::string &field = slot.*keys[k].field;
        field = in.get(section, keys[k].key);
        // The first key, camera_name, may be empty without making the section incomplete; a bad
        // name is judged later through name_ok.
        if (k > 0 && field.empty())
            complete = false;
    }
    return complete;
}

bool slot_valid(int slot) {
    return slot >= 0 && slot < camera_slots;
}

// Sections "<stem>1" ... "<stem>9" into the slots; the count of complete ones
// before the first incomplete one.
template <class Slot, std::size_t N>
int read_sections(project_reader &in, const std::string &stem,
                  std::array<Slot, camera_slots> &slots, const section_key<Slot> (&keys)[N]) {
    // Sections count from 1 and slots from 0. If sections 1 and 2 are complete and 3 lacks a file
    // name, the result is 2, slot 2 holds the partial texts and later slots are not written.
    for (int n = 1; n <= camera_sections; ++n)
        if (!read_section(in, stem + std::to_string(n), slots[std::size_t(n - 1)], keys))
            return n - 1;
    return camera_sections;
}

} // namespace

bool read_calibration_camera_section(const std::string &path, const std::string &section,
                                     int slot) {
    // A slot out of range is refused before the file is read, and no state changes.
    if (!slot_valid(slot))
        return false;
    project_reader in(path);
    return read_section(in, section, deformation_project.calibration_cameras[std::size_t(slot)],
                        calibration_keys);
}

bool read_calculation_camera_section(const std::string &path, const std::string &section,
                                     int slot) {
    if (!slot_valid(slot))
        return false;
    project_reader in(path);
    return read_section(in, section, deformation_project.calculation_cameras[std::size_t(slot)],
                        calculation_keys);
}

bool read_deformation_project(const std::string &path) {
    deformation_project_state &p = deformation_project;
    project_reader in(path);
    p.test_id = in.get("test", "test_id");
    p.model_id = in.get("test", "model_id");
    p.mach = in.get("test_point", "mach");
    p.alpha = in.get("test_point", "alpha");
    p.beta = in.get("test_point", "beta");
    p.default_length_unit = in.get("test_point", "default_length_unit");
    p.calibration_camera_count =
        read_sections(in, "calibration_camera", p.calibration_cameras, calibration_keys);
    p.calculation_camera_count =
        read_sections(in, "calculation_camera", p.calculation_cameras, calculation_keys);
    p.deformation_data_file = in.get("deformation", "deformation_data_file");
    // One complete camera section of either kind is enough. An unreadable file gives empty texts,
    // so both counts are 0 and the answer is false, but the state has been overwritten by then.
    return p.calibration_camera_count != 0 || p.calculation_camera_count != 0;
}

} // namespace ruzure
