#include "daxo/named_data_set.h"

#include <functional>
#include <string_view>
#include <unordered_map>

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

// The names of a path, as views of it; empty parts (doubled or leading
// slashes) are skipped. Calls `f` for each until it answers false.
template <class F> void each_name(std::string_view path, F&& f) {
    std::string_view::size_type start = 0;
    while (start <= path.size()) {
        auto slash = path.find('/', start);
        if (slash == std::string_view::npos)
            slash = path.size();
        if (slash > start && !f(path.substr(start, slash - start)))
            return;
        start = slash + 1;
    }
}

// The path without its last name (and the slashes after it), and that name.
std::pair<std::string_view, std::string_view> parent_and_last(std::string_view path) {
    auto end = path.find_last_not_of('/');
    if (end == std::string_view::npos)
        return {};
    auto slash = path.find_last_of('/', end);
    auto begin = slash == std::string_view::npos ? 0 : slash + 1;
    return {path.substr(0, begin), path.substr(begin, end + 1 - begin)};
}

bool names_node(std::string_view path) {
    return !path.empty() && path.back() == '/';
}

// Transparent: names are looked up as views of the path, copied only when a
// child is made. Hashed, so a lookup compares one name instead of several.
struct name_hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const {
        return std::hash<std::string_view>{}(name);
    }
};
template <class T>
using children_by_name =
    std::unordered_map<std::string, std::unique_ptr<T>, name_hash, std::equal_to<>>;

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
    children_by_name<dataSetElement> elements;
    children_by_name<dataSetInterface> nodes;
    std::vector<std::pair<bool, std::string>> order; // (is a node, name)

    dataSetInterface* child_node(std::string_view name, bool create) {
        auto it = nodes.find(name);
        if (it != nodes.end())
            return it->second.get();
        if (!create)
            return nullptr;
        order.emplace_back(true, name);
        return nodes.emplace(name, std::make_unique<dataSetInterface>()).first->second.get();
    }
    dataSetElement* child_element(std::string_view name, bool create) {
        auto it = elements.find(name);
        if (it != elements.end())
            return it->second.get();
        if (!create)
            return nullptr;
        order.emplace_back(false, name);
        return elements.emplace(name, std::make_unique<dataSetElement>()).first->second.get();
    }
};

dataSetInterface::dataSetInterface() : d(std::make_unique<contents>()) {}
dataSetInterface::~dataSetInterface() = default;

dataSetInterface* dataSetInterface::node(std::string_view path, bool create) {
    dataSetInterface* at = this;
    each_name(path, [&](std::string_view name) {
        at = at->d->child_node(name, create);
        return at != nullptr;
    });
    return at;
}

// The node that holds the path's last name, walking (and with create, making)
// the nodes before it; null when one is absent.
dataSetInterface* dataSetInterface::parent_of(std::string_view path, bool create) {
    dataSetInterface* at = this;
    each_name(parent_and_last(path).first, [&](std::string_view name) {
        at = at->d->child_node(name, create);
        return at != nullptr;
    });
    return at;
}

dataSetElement* dataSetInterface::element(std::string_view path, bool create) {
    const std::string_view last = parent_and_last(path).second;
    if (last.empty() || names_node(path))
        raise<IndexError>("simpleNamedDataSet", 120);
    dataSetInterface* at = parent_of(path, create);
    return at ? at->d->child_element(last, create) : nullptr;
}

bool dataSetInterface::exists(std::string_view path) const {
    const std::string_view last = parent_and_last(path).second;
    if (last.empty())
        return names_node(path);
    const dataSetInterface* at = const_cast<dataSetInterface*>(this)->parent_of(path, false);
    if (!at)
        return false;
    if (at->d->nodes.find(last) != at->d->nodes.end())
        return true;
    return !names_node(path) && at->d->elements.find(last) != at->d->elements.end();
}

bool dataSetInterface::erase(std::string_view path) {
    const std::string_view last = parent_and_last(path).second;
    if (last.empty())
        return false;
    dataSetInterface* at = parent_of(path, false);
    if (!at)
        return false;
    contents& c = *at->d;
    const bool is_node = names_node(path);
    bool removed = false;
    if (is_node) {
        auto it = c.nodes.find(last);
        if ((removed = it != c.nodes.end()))
            c.nodes.erase(it);
    } else {
        auto it = c.elements.find(last);
        if ((removed = it != c.elements.end()))
            c.elements.erase(it);
    }
    if (removed)
        std::erase_if(c.order,
                      [&](const auto& o) { return o.first == is_node && o.second == last; });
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
