/*
 * Writes a field as one XML document: field names, then nodes, values and topology block by block,
 * then the ambient flow and geometry features. write_field_xml checks the target and opens a
 * replacement file, write_document lays out the whole and calls write_block for each block. Fields
 * are chosen by the same test in the name list and in the blocks. The text goes through one
 * xml_out, which carries the caller's precision and flags, and the result counts only once finish
 * and commit have both succeeded.
 */
#include "api/field_xml.h"
#include "api/number_writer.h"
#include "api/replacement_file.h"
#include "api/xml_escape.h"

#include "api/string_utils.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace qor {

namespace {

using master_t = FieldMaster<xyzVec<double>>;

// XML output: the number writer with the XML specials escaped in names.
class xml_out : public number_writer {
public:
    using number_writer::number_writer;
    // Names and units: the XML specials escaped, anything else byte for byte.
    void escaped(const std::string& s) { text(xml_escaped(s, true)); }
};

// Fields a reader can take back as scalars; internal ones stay in memory.
bool written(const FieldBase<xyzVec<double>>& f) {
    return f.element() == field_element::scalar && !is_internal_name(f.name());
}

void write_block(xml_out& out, const master_t& master, int b) {
    const auto& nodes = master.nodes[b];
    const int n = nodes.size;
    out.text("    <BlockXYZ>\n        <NodesNumber>");
    out.integer(n);
    out.text("</NodesNumber>\n        <Nodes>\n");
    for (int j = 0; j < n; ++j) {
        const xyzVec<double>& p = nodes.data[j];
        out.blanks(12);
        out.real(p.x);
        out.blanks(3);
        out.real(p.y);
        out.blanks(3);
        out.real(p.z);
        out.text("\n");
    }
    out.text("        </Nodes>\n");

    for (const FieldBase<xyzVec<double>>* f : master.fields) {
        // A field without data on this block gets no Function element here, though its name may
        // stand in the list.
        if (!written(*f) || !f->has_data(b))
            continue;
        // The cast relies on the test above: written lets through scalar fields only, and those
        // hold doubles.
        const auto& values = static_cast<const Field<double, xyzVec<double>>*>(f)->blocks[b];
        // With 10 nodes and 8 values, 8 are written; nothing is padded.
        const int count = std::min(n, values.size);
        out.text("        <Function id=\"");
        out.escaped(f->name());
        out.text("\">\n");
        for (int m = 0; m < count; ++m) {
            // Six values a line: 8 values make lines of 6 and 2. The break comes before a value,
            // not after the sixth, so a full last line is not followed by a blank one.
            if (m % 6 == 0) {
                if (m > 0)
                    out.text("\n");
                out.blanks(12);
            }
            out.real(values.data[m]);
            out.blanks(4);
        }
        out.text("\n        </Function>\n");
    }

    TopologyBase* topology = master.topology(b);
    out.text("        <Topology>\n");
    // A structured grid needs just its two sizes, as its cells follow from the node order. A
    // topology of neither kind leaves the Topology element empty.
    if (StructMesh* s = topology->as_struct()) {
        out.text("            <StructMesh>\n                <ISize>");
        out.integer(s->ni);
        out.text("</ISize>\n                <JSize>");
        out.integer(s->nj);
        out.text("</JSize>\n            </StructMesh>\n");
    } else if (UnstructMeshBase* u = topology->as_unstruct()) {
        // size() gives the element count first, but the file puts the corner count first: two
        // triangles are written as FacesSize 3, FacesNumber 2 and two lines of three indexes.
        const auto [m, c] = u->size();
        out.text("            <UnStructMesh>\n                <FacesSize>");
        out.integer(c);
        out.text("</FacesSize>\n                <FacesNumber>");
        out.integer(m);
        out.text("</FacesNumber>\n                <FacesIndexes>\n");
        for (int e = 0; e < m; ++e) {
            out.blanks(20);
            for (int j = 0; j < c; ++j) {
                // Indexes are written as stored, with no offset added.
                out.integer(u->index(e, j));
                out.blanks(2);
            }
            out.text("\n");
        }
        out.text("                </FacesIndexes>\n            </UnStructMesh>\n");
    }
    out.text("        </Topology>\n    </BlockXYZ>\n");
}

void write_document(xml_out& out, const master_t& master, const ambient_flow<double>& ambient,
                    const mesh_features<double>& features) {
    out.text("<?xml version=\"1.0\"?>\n<!--");
    out.text(date_string());
    out.text("-->\n<ObjectXYZ>\n");
    // The count includes internal and non-scalar fields, so the list can appear with no names in
    // it. With one field or none it is left out.
    if (master.fields.size() > 1) {
        out.text("    <FunctionsNamesList>\n        ");
        for (const FieldBase<xyzVec<double>>* f : master.fields)
            if (written(*f)) {
                out.escaped(f->name());
                out.blanks(2);
            }
        out.text("\n    </FunctionsNamesList>\n");
    }
    for (int b = 0; b < master.blocks_number(); ++b)
        write_block(out, master, b);

    out.text("    <AmbientFlow>\n        <PressureUnit>");
    // Units are free text and need escaping; the numbers around them do not.
    out.escaped(ambient.PressureUnit);
    out.text("</PressureUnit>\n        <Pressure>");
    out.real(ambient.Pressure);
    out.text("</Pressure>\n        <Mach>");
    out.real(ambient.Mach);
    out.text("</Mach>\n        <Alpha>");
    out.real(ambient.Alpha);
    out.text("</Alpha>\n        <Beta>");
    out.real(ambient.Beta);
    out.text("</Beta>\n    </AmbientFlow>\n    <GeometryFeatures>\n        <LengthUnit>");
    out.escaped(features.LengthUnit);
    out.text("</LengthUnit>\n        <SpecificLength>");
    out.real(features.SpecificLength);
    out.text("</SpecificLength>\n        <SpecificSquare>");
    out.real(features.SpecificSquare);
    out.text("</SpecificSquare>\n        <AverageChord>");
    out.real(features.AverageChord);
    out.text("</AverageChord>\n        <Focus>");
    out.real(features.Focus.x);
    out.blanks(3);
    out.real(features.Focus.y);
    out.blanks(3);
    out.real(features.Focus.z);
    out.text("</Focus>\n    </GeometryFeatures>\n</ObjectXYZ>");
}

} // namespace

// Raises FileError before any output when the target cannot be written, and again at the end when
// finishing or committing fails.
void write_field_xml(const std::string& path, const master_t& master,
                     const ambient_flow<double>& ambient, const mesh_features<double>& features,
                     int precision, std::ios_base::fmtflags flags) {
    struct stat st = {};
    // A path that does not exist passes, since stat fails for it. An existing one must be writable
    // and no directory; access judges by the real user id, not the effective one.
    if (::stat(path.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || ::access(path.c_str(), W_OK) != 0))
        raise<FileError>("field_io", 271);
    replacement_file file(path);
    if (!file.ok())
        raise<FileError>("field_io", 271);
    xml_out out(file, precision, flags);
    write_document(out, master, ambient, features); // an error discards the new file
    // finish comes first, and its failure skips commit, so an incomplete text is not put in place.
    if (!out.finish() || !file.commit())
        raise<FileError>("field_io", 382);
}

} // namespace qor
