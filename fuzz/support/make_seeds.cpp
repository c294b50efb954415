// Writes the seed corpus of every fuzz target with the suite's own writers
// (and, for formats the suite only reads, with the tests' file builders):
//   fuzz_make_seeds <fuzz/corpus>
// Each seed is laid out as its target reads its input.
#include "api/camera_features.h"
#include "api/field_data.h"
#include "api/field_master.h"
#include "api/topology.h"
#include "api/image.h"
#include "api/marker_files.h"
#include "api/qor_ini_file.h"
#include "cadro/io_imp.h"
#include "daxo/named_data_set.h"
#include "halm/io_b16.h"
#include "kel/calibration_table.h"
#include "kel/flow_paint_files.h"
#include "kel/kel_globals.h"
#include "kel/project_file.h"
#include "kel/project_xml.h"
#include "nidor/io_spe.h"
#include "orvex/clipboard_block.h"
#include "ostra/avus_pix.h"
#include "plugins3d/Ostra/tests/avus_files.h"
#include "plugins2d/Ruvel/tests/photonics_fixture.h"
#include "plugins2d/Vintra/tests/crw_fixture.h"
#include "ruzure/calibration_data.h"
#include "samples/paint_scene.h"
#include "ui/clipboard.h"
#include "ublo/io_ublo.h"
#include "wenlo/io_wenlo.h"
#include "zindel/io_zindel.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

// Builds small objects in memory, has the writers put them into `work`, reads the files back as
// bytes and stores those under `corpus`, in a folder for each target. Where no writer serves, the
// bytes are composed by hand or come from a fixture. Both folders are shared by the builder
// functions, so main sets them before it calls the first one. The builders reuse file names in
// `work`, so a seed has to be taken before the next write to the same name.
fs::path corpus, work;

// Reads to the end in binary, so zero bytes and line ends survive. A file that cannot be opened
// gives an empty string.
std::string bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A seed of the same name is overwritten. The stream is a temporary, so the file is flushed and
// closed when the statement ends.
void seed(const std::string& target, const std::string& name, const std::string& bytes) {
    fs::create_directories(corpus / target);
    std::ofstream(corpus / target / name, std::ios::binary) << bytes;
}

// The leading byte that a target reads back with input::choice. Values up to 255 work although
// char may be signed, because the target converts the byte to unsigned: 242 comes back as 242.
std::string choice(int c) { return std::string(1, char(c)); }

// Every pixel gets its own value, from 1 at (0, 0) to 1 + 3 + 20 = 24 at (3, 2), so swapped rows
// or columns would show. One background pixel is set, which also gives the ROI seed a mask that
// isn't blank.
qor::image small_image() {
    qor::image im(4, 3);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i)
            im.data()(i, j) = float(1 + i + 10 * j);
    im.bkgr()(0, 0) = true;
    im.data().name = "Image";
    im.info.mach = 0.8;
    im.info.alpha = 2.5;
    return im;
}

void image_seeds() {
    qor::image im = small_image();
    write_imp_image(im, work / "f.imp");
    const std::string header = bytes_of(work / "f.imp");
    // The zeros are added as characters, since a string literal "\0" would append nothing.
    // fuzz_imp cuts at the first zero byte, so the header itself must hold none; the 1 after it is
    // odd and selects the ".gz" names.
    seed("imp", "gz", header + '\0' + '\1' + bytes_of(work / "f_files/Image.gz"));
    // The pixels as they lie in memory, four bytes to a float. The even byte in front of them
    // makes the target write the files without ".gz".
    std::string raw(reinterpret_cast<const char*>(im.data().data), im.data().count * 4);
    seed("imp", "raw", header + '\0' + '\0' + raw);

    write_roi_file(im.bkgr(), work / "r.imp");
    seed("imp_roi", "gz", bytes_of(work / "r.imp") + '\0' + '\1' + bytes_of(work / "r_files/ROI.gz"));

    write_spe(&im, work / "f.spe");
    // No choice byte here or for B16: both targets take the whole input as the image.
    seed("spe", "u16", bytes_of(work / "f.spe"));
    write_b16_image(&im, work / "f.b16");
    seed("b16", "image", bytes_of(work / "f.b16"));

    // Small seeds keep the fuzzers fast: a TIF of 8 rows (the rest read as
    // background), FLF and CRW files whose zeros the targets put back.
    photonics_fixture::tif_file tif;
    tif.pixel_byte = 0x21;
    tif.height = 8;
    // The offset comes to 8 + 8 * 975 = 7808 and the length, 42 bytes on, to 7850. Both go with
    // the height of 8, so change them together.
    tif.ifd = 8 + 8 * 975;
    tif.length = tif.ifd + 42;
    seed("tif", "image", tif.bytes());
    // Choice 1 gives 1 % 3 = 1, a length of 450001, and 1 / 3 = 0, the first window. The 35 bytes
    // given here are then followed by 449966 zeros. Choice 2 below pads to 1500001 in the same
    // way.
    seed("flf", "small", choice(1) + std::string(32, '\0') + "\x12\x34\x56");
    seed("flf", "large", choice(2) + std::string(32, '\0') + "\x65\x43\x21");
    using namespace crw_fixture;
    const std::string zeros = raw_area([](int, int) { return 0u; });
    std::string pro70_file = crw_file(false, {pro70()}, zeros);
    // The target puts 1024 * 1940 = 1986560 zeros back after byte 26, so the run cut out here must
    // start at that offset and have that length, or the offsets in the file no longer fit.
    pro70_file.erase(header_length, zeros.size());
    seed("crw", "pro70", choice(1) + pro70_file);
    // An even choice adds no hole, so this file is read just as it is built.
    seed("crw", "heaps_big_endian", choice(0) + crw_file(true, {heap(0x300a, {pro70()})}));
}

void marker_seeds() {
    qor::markersArray m;
    m.add_full(10.5, 20.25, 1.0, 0.5, true, 1);
    m.add_full(30, 40, 2.0, 0.25, false, 2);
    write_markers_xml(work / "m.mrk", m);
    // The low two bits choose the form and the rest is the image height: 0 + 4 * 50 = 200 gives
    // form 0, "mrk", and height 50. One byte leaves room for heights up to 63.
    seed("markers", "mrk", choice(0 + 4 * 50) + bytes_of(work / "m.mrk"));
    write_markers_mpt(work / "m.mpt", m);
    seed("markers", "mpt", choice(1) + bytes_of(work / "m.mpt"));
    // The ".inm" seed reuses the ".mpt" bytes. 2 + 4 * 60 = 242 gives form 2 and a height of 60
    // for turning the rows.
    seed("markers", "inm", choice(2 + 4 * 60) + bytes_of(work / "m.mpt"));
    seed("markers", "apm", choice(3) + "10.5 20.25 1\n30 40 2\n");
}

void camera_and_ini_seeds() {
    qor::cameraFeatures camera;
    camera.camera_ID = "cam 7";
    camera.camera_name = "left";
    write_camera_file(work / "c.cam", camera);
    seed("camera", "file", choice(0) + bytes_of(work / "c.cam"));
    // The same camera file serves the INI target, without a choice byte because that target reads
    // the whole input.
    seed("ini", "camera", bytes_of(work / "c.cam"));
    write_camera_ini(work / "c.ini", camera);
    seed("camera", "ini", choice(1) + bytes_of(work / "c.ini"));
    // Holds the version key that fuzz_ini reads and deletes and the focus key it sets, along with
    // a comment, a trailing blank, a CRLF line end and an empty section.
    seed("ini", "comments", "; note\n[head]\nversion = 2.51 \n\n[camera]\r\nfocus=0.1\n[empty]\n");
}

void project_seeds() {
    for (const char* version : {"2.0", "2.5", "2.51"}) {
        qor::kelStr k;
        k.version = version;
        k.test_id = "T1";
        k.model_id = "wing";
        k.paint_file = "paint.clb";
        k.refe_files.wind_off_file = "off.imp";
        const fs::path path = work / (std::string("p") + version + ".kel");
        qor::write_kel_strings(path, k);
        // The layout version is a global that the writer takes no argument for, so it has to be
        // set before each write; the paint writer below has its own.
        flow_file_version = version;
        qor::flowFeatures flow;
        // Goes to the same path as the strings above, so the bytes read next, for both the project
        // and the flow seed, come after both writes.
        write_flow_features(path, flow);
        seed("project", std::string("ini_") + version, choice(0) + bytes_of(path));
        seed("flow_paint", std::string("flow_") + version, choice(0) + bytes_of(path));
        paint_file_version = version;
        qor::paintFeatures paint;
        write_paint_file(work / "p.clb", paint);
        seed("flow_paint", std::string("paint_") + version, choice(1) + bytes_of(work / "p.clb"));
    }
    // write_kel_data is given just a path, so what it should save is put into the shared object
    // first.
    get_kel().version = "2.51";
    get_kel().test_id = "T2";
    write_kel_data(work / "p.xml");
    seed("project", "xml", choice(1) + bytes_of(work / "p.xml"));

    qor::dataSetInterface node;
    // The ampersand is a character that XML text has to escape. The paths below cover nested
    // elements and one without a parent in its path.
    node.element("head/file", true)->assign(qor::Entry<std::string>("a & b.kel"));
    node.element("refe_cam/focus", true)->assign(qor::Entry<double>(0.1));
    node.element("single", true)->assign(qor::Entry<int>(1));
    qor::save_xml(node, work / "d.xml");
    seed("named_data_set", "tree", bytes_of(work / "d.xml"));
}

void table_seeds() {
    qor::qor_calibration table;
    table.rows.emplace_back(1000.0, 293.0, "s1.imp", 1.0, "r1.imp", 1.0);
    table.rows.emplace_back(2000.0, 295.5, "s2.imp", 0.9, "r2.imp", 1.1);
    table.save_file(work / "t.cal");
    seed("calibration", "text", choice(0) + bytes_of(work / "t.cal"));
    table.save_csv_file(work / "t.csv");
    seed("calibration", "csv", choice(1) + bytes_of(work / "t.csv"));
    // The same two rows are saved again with the flag changed, which gives the text form a second
    // variant.
    table.single = false;
    table.save_file(work / "t2.cal");
    seed("calibration", "text_two_images", choice(0) + bytes_of(work / "t2.cal"));
    // The number after the name matches the three colour rows that follow.
    seed("lut", "three", "grey 3\n0 0 0\n0.5 0.5 0.5\n1 1 1\n");
}

} // namespace

void grid_seeds() {
    qor::FieldMaster<qor::xyzVec<double>> grid;
    qor::ambient_flow<double> flow;
    qor::mesh_features<double> features;
    // Four nodes for a 2 x 2 mesh: the node count must be at least the product, or
    // field_consistent would reject the block. The loop sets (0, 0), (1, 0), (0, 1) and (1, 1),
    // with z rising by 0.25.
    grid.set_nodes_number(0, 4);
    grid.set_topology(0, new qor::StructMesh(2, 2));
    for (int n = 0; n < 4; ++n)
        grid.nodes[0].data[n] = qor::xyzVec<double>(n % 2, n / 2, 0.25 * n);
    const plg3dFormatInfo dat = samples::grid_dat_format();
    dat.write(work / "g.dat", grid, flow, features, 6, false);
    seed("grid_dat", "block", bytes_of(work / "g.dat"));
    auto* p = grid.add_double_field();
    p->set_name("Pressure");
    // The field's block is given its size before the values, one for each node, are stored.
    p->set_block(0, 4);
    for (int n = 0; n < 4; ++n)
        p->blocks[0].data[n] = 1000.0 + n;
    // Overwrites g.dat, whose first version without a field is already stored as a seed.
    dat.write(work / "g.dat", grid, flow, features, 6, false);
    seed("grid_dat", "field", bytes_of(work / "g.dat"));
}

// Clipboard records as Copy makes them, for the settings folder that
// fuzz_clipboard_block assumes, raw and in the text form they travel in;
// and one that names a file outside the folder.
void clipboard_seeds() {
    // Copied into a string because setenv may invalidate the pointer getenv returned. main has set
    // the variable by now, so it isn't null.
    const std::string home = std::getenv("VARNOK_HOME");
    setenv("VARNOK_HOME", "/home/user/.config/Varnok", 1);
    // A fixed clock makes the stamps, and so the seeds, the same on every run.
    orvex::stamp_clock() = [] { return std::time_t(1734427681); };
    // Must come after the change of VARNOK_HOME. The last path lies beside the transfer folder
    // instead of in it.
    const std::pair<const char*, std::string> records[] = {
        {"copy", orvex::transfer_file("Orvex")},
        {"other_program", orvex::transfer_file("Orvex_2")},
        {"outside", "/home/user/.config/Varnok/Orvex.xyz"},
    };
    for (const auto& [name, path] : records) {
        std::vector<std::uint8_t> block;
        orvex::make_block(orvex::copy_stamp(), path, block);
        seed("clipboard_block", name, std::string(block.begin(), block.end()));
        seed("clipboard_block", std::string(name) + "_text",
             ui::encode_clipboard_record("QOR_GEO_FORMAT", block));
    }
    // Puts the scratch settings home back for whatever runs next.
    setenv("VARNOK_HOME", home.c_str(), 1);
}

// A deformation project of one calibration and one calculation camera naming
// "c.cam" and "c.dat", laid out as fuzz_imd reads it, and its calibration data.
void deformation_seeds() {
    const fs::path imd = work / "p.imd";
    ini_set_string(imd, "test", "test_id", "T7");
    // The comma is deliberate input: a decimal written the way some locales do.
    ini_set_string(imd, "test_point", "mach", "0,8");
    const char* const calibration_keys[] = {"mesh_mark_file", "image_mark_file",
                                            "calibration_map", "calibration_mark_file"};
    const char* const calculation_keys[] = {"mesh_mark_file", "image_mark_file", "wind_off_map",
                                            "wind_off_mark_file", "wind_on_map",
                                            "wind_on_mark_file"};
    // Each key names a file after itself, such as "mesh_mark_file.mrk". fuzz_imd doesn't write
    // these, so they are missing when it runs.
    for (const char* key : calibration_keys)
        ini_set_string(imd, "calibration_camera1", key, std::string(key) + ".mrk");
    for (const char* key : calculation_keys)
        ini_set_string(imd, "calculation_camera1", key, std::string(key) + ".mrk");
    // Both cameras share the two file names that fuzz_imd gives to the second and third part of
    // its input.
    for (const char* section : {"calibration_camera1", "calculation_camera1"}) {
        ini_set_string(imd, section, "camera_name", "left");
        ini_set_string(imd, section, "camera_file", "c.cam");
        ini_set_string(imd, section, "calibration_data_file", "c.dat");
    }
    ini_set_string(imd, "deformation", "deformation_data_file", "p_deformation.dat");
    qor::cameraFeatures camera;
    camera.camera_name = "left";
    write_camera_file(work / "c.cam", camera);
    ruzure::calibration_data data;
    for (int k = 0; k < 8; ++k) {
        data.ax[std::size_t(k)] = 0.5 + k;
        data.ay[std::size_t(k)] = -0.25 * k;
    }
    data.d0 = 1.5e-3;
    data.distort_yesno = 1;
    ruzure::write_calibration_data_file(work / "c.dat", data);
    const std::string dat = bytes_of(work / "c.dat");
    // The target splits at zero bytes, so the order must stay project, camera, data, and none of
    // the three texts may contain a zero byte.
    seed("imd", "project", bytes_of(imd) + '\0' + bytes_of(work / "c.cam") + '\0' + dat);
    seed("calibration_data", "written", dat);
    // Cuts the text before the errors section; if that heading were absent, find would give npos
    // and the whole text would stay.
    std::string comma = dat.substr(0, dat.find("\n[errors]"));
    // Starts at the first point after the section heading, so earlier text keeps its points. Each
    // search resumes where a comma has just been put and so moves on: 1.5 becomes 1,5.
    for (std::size_t at = comma.find('.', comma.find("[calibration]")); at != std::string::npos;
         at = comma.find('.', at))
        comma[at] = ',';
    seed("calibration_data", "comma_without_errors", comma);
}

// A grid, a quadrilateral and a triangle block through the surface writers; a
// small binary STL file, which the reader refuses, and a Medusa model written
// here, since the suite only reads the format.
void surface_seeds() {
    qor::FieldMaster<qor::xyzVec<double>> m;
    qor::ambient_flow<double> flow;
    qor::mesh_features<double> features;
    m.set_nodes_number(0, 6);
    m.set_topology(0, new qor::StructMesh(3, 2));
    for (int n = 0; n < 6; ++n)
        m.nodes[0].data[n] = qor::xyzVec<double>(n % 3, n / 3, 0.125 * n);
    m.set_nodes_number(1, 4);
    auto* quads = new qor::UnstructMeshElement<4>(1, -1);
    quads->elements[0] = {0, 1, 2, 3};
    m.set_topology(1, quads);
    // The corners run (0, 0), (1, 0), (1, 1), (0, 1), round the square, so the quadrilateral
    // doesn't cross itself.
    for (int n = 0; n < 4; ++n)
        m.nodes[1].data[n] = qor::xyzVec<double>(n == 1 || n == 2, n >= 2, 1.5);
    m.set_nodes_number(2, 3);
    auto* triangle = new qor::UnstructMeshElement<3>(1, -1);
    triangle->elements[0] = {0, 2, 1};
    m.set_topology(2, triangle);
    // The points (0, 0), (1, 1) and (2, 4) aren't on one line, so the triangle has an area and a
    // normal.
    for (int n = 0; n < 3; ++n)
        m.nodes[2].data[n] = qor::xyzVec<double>(n, n * n, -2.0);
    // Runs once the nodes and elements of the three blocks are in place, since normals are derived
    // from them.
    m.compute_normals();
    write_vrml(work / "s.wrl", m, flow, features, 6, false);
    seed("vrml", "blocks.wrl", bytes_of(work / "s.wrl"));
    write_stl(work / "s.stl", m, flow, features, 6, true);
    seed("stl", "blocks.stl", bytes_of(work / "s.stl"));
    write_slp(work / "s.slp", m, flow, features, 4, false);
    seed("slp", "blocks.slp", bytes_of(work / "s.slp"));
    // Binary STL has an 80-byte header, a 4-byte count and 50 bytes for each triangle: 12 letters
    // and 172 zeros make 184 bytes. The header begins with "solid", as a text file would.
    std::string binary = "solid binary" + std::string(84 - 12 + 2 * 50, '\0');
    // The low byte of the little-endian count, which says two triangles.
    binary[80] = 2;
    seed("stl", "binary.stl", binary);
    std::string model = "MODEL m\nOBJECT a\n";
    // Three tiles that differ in the height of their first corner; the second object, added below,
    // has one tile and a number with an exponent.
    for (int t = 0; t < 3; ++t)
        model += "TILE 3\n P 0 0 " + std::to_string(t) + " N\n P 1 0 0 N\n P 0 1 0.5 N\nENDPOL 0\n";
    seed("asc", "model.asc", model + "ENDOBJ\nOBJECT b\nTILE 3\n P 1 1 1 N\n P 2 1 1 N\n"
                             " P 1 2 1e-3 N\nENDPOL 0\nENDOBJ\nENDMOD\n");
}

// Image list files are plain words; no writer makes them.
void list_seeds() {
    // Mixes the separators: a blank, CRLF, a tab and a plain line end, with an absolute path last.
    seed("lst", "words", "ref.imp run1.imp\r\n\trun2.imp\n/abs/run3.spe\n");
    // One word of 304 characters, then a line of blanks alone.
    seed("lst", "long", std::string(300, 'x') + ".imp\n" + std::string(4, ' '));
    seed("lst", "empty", " \r\n");
}

// AVUS grids of each kind from the tests' builder (the suite only reads
// them), a boundary-condition file, and solutions from the suite's writer
// and in text, each after its two-byte value count.
void avus_seeds() {
    const ostra_test::grid g = ostra_test::two_cubes();
    // One grid in three encodings; the 4 and 8 below are the bytes of a single and a double
    // precision number.
    seed("avus_grid", "formatted.grd", ostra_test::formatted_grid(g, true));
    seed("avus_grid", "single.grd", ostra_test::unformatted_grid(g, 4));
    seed("avus_grid", "double.grd", ostra_test::unformatted_grid(g, 8));
    seed("avus_bc", "walls.bc", "title\nh2\nh3\nh4\n-1 -3\nwing\nsolid wall\ninflow\n1\n2\n3\n4\n"
                               "2\nfar\nfarfield\na\nb\nc\nd\n4\nsink part\nsink\nb\n2\n3\nn\n5\n");
    // The header is shared state that avus_solution_bytes isn't passed, so it is reset and filled
    // before that call.
    avus_solution_header& h = solution_header();
    h = avus_solution_header();
    h.values[1] = 1.4f;
    h.values[4] = 0.5f;
    h.values[5] = 20;
    h.sixth_name = "Temperature";
    h.additional_names = {"Cp"};
    h.value_count = 3;
    solution_variables s;
    float v = 0;
    // Braces evaluate from left to right, so Density gets 0, 1, 2 and Cp, the seventh, 18, 19, 20.
    // Three values each agree with value_count.
    for (const char* name : {"Density", "U", "V", "W", "Pressure", "Temperature", "Cp"})
        s[name] = {v++, v++, v++};
    // The length is given because the literal begins with a zero byte and would otherwise end
    // there. The bytes 0 and 3 are the count 3, high byte first.
    const std::string count = std::string("\0\3", 2);
    seed("avus_pix", "written.pix", count + avus_solution_bytes(s));
    // The 18 numbers are three values for each of six variables; one additional variable, Cp,
    // follows with its own three.
    seed("avus_pix", "formatted.pix", count + "1 1.4 3\n4 0.5 20\nTemperature              \n"
                                              "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18\n1\n"
                                              "Cp                       \n-1 -2 -3\n");
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds <corpus folder>\n");
        return 2;
    }
    corpus = argv[1];
    // The process id keeps runs at the same time out of each other's folder.
    work = fs::temp_directory_path() / ("varnok-seeds-" + std::to_string(getpid()));
    fs::create_directories(work);
    // Set before the first builder, so settings go to the work folder and not to the user's own;
    // clipboard_seeds also relies on it being set.
    setenv("VARNOK_HOME", (work / "home").c_str(), 1);
    setenv("VARNOK_HEADLESS", "1", 1);
    image_seeds();
    marker_seeds();
    camera_and_ini_seeds();
    project_seeds();
    table_seeds();
    grid_seeds();
    deformation_seeds();
    surface_seeds();
    list_seeds();
    avus_seeds();
    clipboard_seeds();
    fs::remove_all(work);
    return 0;
}
