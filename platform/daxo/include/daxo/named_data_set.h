#pragma once

// The named data set: a tree of nodes whose leaves (elements) hold one typed
// cell each (daxo/qor_data_types.h). Paths are names separated by '/'; the
// nodes on the way are made on demand. A node's elements and its sub-nodes have
// names of their own, so "a" may name both an element and a node. Used from
// the UI thread only.
#include "daxo/export.h"
#include "daxo/qor_data_types.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qor {

class DAXO_API dataSetElement {
public:
    dataSetElement();
    ~dataSetElement();
    dataSetElement(const dataSetElement&) = delete;
    dataSetElement& operator=(const dataSetElement&) = delete;

    // True while empty (any type goes in) or when the held value has the type.
    bool takes(const QorTypeInterface* type) const;
    // Keeps a copy of the cell's value in a cell of its own. A held value of
    // another type throws qor::BadCast and stays.
    void assign(const _entryBase& cell);
    // The held cell; null while empty.
    _entryBase* cell() const { return cell_.get(); }
    bool empty() const { return !cell_; }
    // Empty again, ready for a value of any type.
    void clear() { cell_.reset(); }

private:
    std::unique_ptr<_entryBase> cell_;
};

class DAXO_API dataSetInterface {
public:
    dataSetInterface();
    virtual ~dataSetInterface();
    dataSetInterface(const dataSetInterface&) = delete;
    dataSetInterface& operator=(const dataSetInterface&) = delete;

    // The element at the path ("head/file"); with create the nodes on the way
    // and the element itself are made when absent, else null for an absent one.
    // A path that ends in '/' names no element: qor::IndexError.
    dataSetElement* element(std::string_view path, bool create);
    // The node at the path ("refe_cam/", "a/b"; "" is this node), likewise.
    dataSetInterface* node(std::string_view path, bool create);
    // A path ending in '/' asks for a node; any other for an element or a node.
    bool exists(std::string_view path) const;
    // Removes the element at the path, or the node for a path ending in '/';
    // true when there was one.
    bool erase(std::string_view path);

    // The direct children in the order they were made.
    struct child {
        std::string name;
        dataSetElement* element; // one of the two is set
        dataSetInterface* node;
    };
    std::vector<child> children() const;

    void clear();
    void swap(dataSetInterface& other);

private:
    struct contents;
    std::unique_ptr<contents> d;

    dataSetInterface* parent_of(std::string_view path, bool create);
};

// The root of the process's data set.
class DAXO_API simpleNamedDataSet : public dataSetInterface {};

// One tree per process, the same object for every module; kept until exit.
DAXO_API simpleNamedDataSet& qor_db();

// The node's contents are replaced by those of the XML file (layout in
// named_data_set_xml.cpp); the file is read in full first, so a file that
// fails leaves the node as it was. Throws qor::FileError.
DAXO_API void load_xml(dataSetInterface& node, const std::string& path);
// Writes the node to a temporary file beside the target, then renames it over
// the target: a failure throws qor::FileError and leaves the old file.
DAXO_API void save_xml(const dataSetInterface& node, const std::string& path);

} // namespace qor
