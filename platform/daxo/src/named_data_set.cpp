#include "daxo/named_data_set.h"

#include <map>

namespace {

// The descriptors: one constant per type, identifiers fixed.
template <int Id> class descriptor final : public qor::QorTypeInterface {
public:
    explicit constexpr descriptor(const char* name) : name_(name) {}
    int type_id() const override { return Id; }
    const char* type_name() const override { return name_; }

private:
    const char* name_;
};

const descriptor<1> int_type("int");
const descriptor<2> double_type("double");
const descriptor<3> string_type("string");

// A cell of libDaxo's own holding a copy of the other's value, so that the data
// set never keeps an object whose code lives in another module.
template <class T> qor::_entryBase* own_copy(const qor::_entryBase& cell) {
    const auto& typed = static_cast<const qor::EntryInterface<T>&>(cell);
    return new qor::Entry<T>(qor::QorTypeTraits<T>::qor_type, *typed.value_ptr());
}

// The names of a path; empty parts (doubled or leading slashes) are skipped.
std::vector<std::string> split(const std::string& path) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (start <= path.size()) {
        auto slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        if (slash > start)
            parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

bool names_node(const std::string& path) {
    return !path.empty() && path.back() == '/';
}

} // namespace

namespace qor {

const QorTypeInterface* const QorTypeTraits<int>::qor_type = &int_type;
const QorTypeInterface* const QorTypeTraits<double>::qor_type = &double_type;
const QorTypeInterface* const QorTypeTraits<std::string>::qor_type = &string_type;

_entryBase::~_entryBase() = default;

void* _entryBase::access() {
    return nullptr;
}

// ---- elements ----

dataSetElement::dataSetElement() = default;
dataSetElement::~dataSetElement() = default;

bool dataSetElement::takes(const QorTypeInterface* type) const {
    return !cell_ || cell_->type->type_id() == type->type_id();
}

void dataSetElement::assign(const _entryBase& cell) {
    if (cell_) {
        cell_->assign(cell); // checks the type
        return;
    }
    switch (cell.type->type_id()) {
    case 1:
        cell_.reset(own_copy<int>(cell));
        break;
    case 2:
        cell_.reset(own_copy<double>(cell));
        break;
    case 3:
        cell_.reset(own_copy<std::string>(cell));
        break;
    default:
        cell_.reset(cell.clone());
        break;
    }
}

// ---- nodes ----

struct dataSetInterface::contents {
    std::map<std::string, std::unique_ptr<dataSetElement>> elements;
    std::map<std::string, std::unique_ptr<dataSetInterface>> nodes;
    std::vector<std::pair<bool, std::string>> order; // (is a node, name)

    dataSetInterface* child_node(const std::string& name, bool create) {
        auto it = nodes.find(name);
        if (it != nodes.end())
            return it->second.get();
        if (!create)
            return nullptr;
        order.emplace_back(true, name);
        return (nodes[name] = std::make_unique<dataSetInterface>()).get();
    }
    dataSetElement* child_element(const std::string& name, bool create) {
        auto it = elements.find(name);
        if (it != elements.end())
            return it->second.get();
        if (!create)
            return nullptr;
        order.emplace_back(false, name);
        return (elements[name] = std::make_unique<dataSetElement>()).get();
    }
};

dataSetInterface::dataSetInterface() : d(std::make_unique<contents>()) {}
dataSetInterface::~dataSetInterface() = default;

dataSetInterface* dataSetInterface::node(const std::string& path, bool create) {
    dataSetInterface* at = this;
    for (const std::string& name : split(path)) {
        at = at->d->child_node(name, create);
        if (!at)
            return nullptr;
    }
    return at;
}

dataSetElement* dataSetInterface::element(const std::string& path, bool create) {
    std::vector<std::string> parts = split(path);
    if (parts.empty() || names_node(path))
        raise<IndexError>("simpleNamedDataSet", 120);
    dataSetInterface* at = this;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        at = at->d->child_node(parts[i], create);
        if (!at)
            return nullptr;
    }
    return at->d->child_element(parts.back(), create);
}

bool dataSetInterface::exists(const std::string& path) const {
    std::vector<std::string> parts = split(path);
    if (parts.empty())
        return names_node(path);
    const dataSetInterface* at = this;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        at = at->d->child_node(parts[i], false);
        if (!at)
            return false;
    }
    const std::string& last = parts.back();
    if (at->d->nodes.count(last))
        return true;
    return !names_node(path) && at->d->elements.count(last);
}

bool dataSetInterface::erase(const std::string& path) {
    std::vector<std::string> parts = split(path);
    if (parts.empty())
        return false;
    const std::string last = parts.back();
    parts.pop_back();
    dataSetInterface* at = this;
    for (const std::string& name : parts) {
        at = at->d->child_node(name, false);
        if (!at)
            return false;
    }
    contents& c = *at->d;
    const bool is_node = names_node(path);
    bool removed = is_node ? c.nodes.erase(last) > 0 : c.elements.erase(last) > 0;
    if (removed)
        std::erase(c.order, std::make_pair(is_node, last));
    return removed;
}

std::vector<dataSetInterface::child> dataSetInterface::children() const {
    std::vector<child> out;
    out.reserve(d->order.size());
    for (const auto& [is_node, name] : d->order) {
        if (is_node)
            out.push_back({name, nullptr, d->nodes.at(name).get()});
        else
            out.push_back({name, d->elements.at(name).get(), nullptr});
    }
    return out;
}

void dataSetInterface::clear() {
    d = std::make_unique<contents>();
}

void dataSetInterface::swap(dataSetInterface& other) {
    d.swap(other.d);
}

simpleNamedDataSet& qor_db() {
    // Never destroyed: modules may still read it while they unload.
    static simpleNamedDataSet* const db = new simpleNamedDataSet;
    return *db;
}

} // namespace qor
