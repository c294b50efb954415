/*
 * Pins down the rules of the tree of named data, in which slash-separated paths lead through nodes
 * to elements, and an element holds a typed copy of one value. The first tests state single rules
 * by hand: creation on demand, fixed types, order, erasing and swapping. The last one sends the
 * same random calls to the tree and to a simple model made of maps, compares each answer, and
 * compares the whole trees after each round.
 */
#include "daxo/named_data_set.h"
#include "varnok_test/expect_error.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using varnok_test::throws;

// The static_cast has no check of its own, so the descriptor is compared first. The returned
// reference points at the value in the element's cell and must be used before the element is set
// again or cleared.
template <class T> const T& value_at(qor::dataSetInterface& node, const std::string& path) {
    qor::dataSetElement* e = node.element(path, false);
    EXPECT_TRUE(e && !e->empty()) << path;
    EXPECT_EQ(e->cell()->type, qor::QorTypeTraits<T>::qor_type) << path;
    return *static_cast<const qor::EntryInterface<T>*>(e->cell())->value_ptr();
}

TEST(Daxo_NamedDataSet, descriptors_are_distinct_constants) {
    const qor::QorTypeInterface* types[] = {qor::QorTypeTraits<int>::qor_type,
                                            qor::QorTypeTraits<double>::qor_type,
                                            qor::QorTypeTraits<std::string>::qor_type};
    EXPECT_NE(types[0]->type_id(), types[1]->type_id());
    EXPECT_NE(types[0]->type_id(), types[2]->type_id());
    EXPECT_NE(types[1]->type_id(), types[2]->type_id());
    EXPECT_STREQ(types[2]->type_name(), "string");
}

TEST(Daxo_NamedDataSet, one_tree_whose_paths_are_made_on_demand) {
    EXPECT_EQ(&qor::qor_db(), &qor::qor_db());
    qor::dataSetInterface& db = qor::qor_db();
    EXPECT_EQ(db.element("project/test/test_id", false), nullptr);
    // The lookup above had create set to false, so it must not have left a "project" node behind.
    EXPECT_FALSE(db.exists("project/"));

    qor::dataSetElement* e = db.element("project/test/test_id", true);
    ASSERT_NE(e, nullptr);
    // An element that was made but not yet assigned exists without a cell.
    EXPECT_TRUE(e->empty());
    EXPECT_EQ(e->cell(), nullptr);
    EXPECT_TRUE(db.exists("project/test/test_id"));
    // With a trailing slash only a node matches; without one a node or an element will do. So
    // "project/test" is found as a node, while "test_id/" is not found, since test_id is an
    // element.
    EXPECT_TRUE(db.exists("project/test/"));
    EXPECT_TRUE(db.exists("project/test")); // a node by that name
    EXPECT_FALSE(db.exists("project/test/test_id/"));
    // The same element through the node, with doubled and leading slashes.
    qor::dataSetInterface* project = db.node("project/", false);
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->element("test/test_id", false), e);
    EXPECT_EQ(db.element("/project//test/test_id", false), e);
    // An empty path leads to the node it is asked of.
    EXPECT_EQ(db.node("", false), &db);

    e->assign(qor::Entry<std::string>("T-17"));
    EXPECT_FALSE(e->empty());
    EXPECT_EQ(value_at<std::string>(db, "project/test/test_id"), "T-17");
    // A path ending in a slash names no element. Even with create set this is an error, not a
    // request to make one.
    EXPECT_TRUE(throws<qor::IndexError>([&] { db.element("project/test/", true); },
                                        "simpleNamedDataSet", 120, "Index error!"));
    // The tree is shared by the whole process, so the test takes its branch out again. Clearing a
    // node drops the nodes below it too.
    db.node("project/", false)->clear();
    EXPECT_FALSE(db.exists("project/test/"));
}

TEST(Daxo_NamedDataSet, an_element_takes_one_type_once_set_and_keeps_its_own_copy) {
    qor::dataSetInterface node;
    qor::dataSetElement* e = node.element("x", true);
    // Before the first assignment no type is fixed, so different ones are accepted.
    EXPECT_TRUE(e->takes(qor::QorTypeTraits<int>::qor_type));
    EXPECT_TRUE(e->takes(qor::QorTypeTraits<std::string>::qor_type));
    {
        double v = 2.5;
        e->assign(qor::EntryCRef<double>(v));
        v = 7.0; // the element copied the value, it does not follow the caller's
    }
    EXPECT_EQ(value_at<double>(node, "x"), 2.5);
    EXPECT_TRUE(e->takes(qor::QorTypeTraits<double>::qor_type));
    EXPECT_FALSE(e->takes(qor::QorTypeTraits<int>::qor_type));
    // The refused int leaves both the value and the type as they were.
    EXPECT_TRUE(throws<qor::BadCast>([&] { e->assign(qor::Entry<int>(3)); }, "qorDataTypes", 294,
                                     "Bad Any Cast!", 14));
    EXPECT_EQ(value_at<double>(node, "x"), 2.5);
    e->assign(qor::Entry<double>(-1.0));
    EXPECT_EQ(value_at<double>(node, "x"), -1.0);
    // Clearing drops the type along with the value, so an int is welcome again.
    e->clear();
    EXPECT_TRUE(e->takes(qor::QorTypeTraits<int>::qor_type));
}

TEST(Daxo_NamedDataSet, elements_and_nodes_have_names_of_their_own_kept_in_order) {
    qor::dataSetInterface node;
    // Made in the order b, node a, element a. The children must come back in that order, and the
    // two entries called "a" must not get in each other's way.
    node.element("b", true)->assign(qor::Entry<int>(1));
    node.node("a/", true)->element("c", true)->assign(qor::Entry<int>(2));
    node.element("a", true)->assign(qor::Entry<int>(3));
    auto children = node.children();
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0].name, "b");
    EXPECT_EQ(children[1].name, "a");
    EXPECT_NE(children[1].node, nullptr);
    EXPECT_EQ(children[2].name, "a");
    EXPECT_NE(children[2].element, nullptr);
    EXPECT_EQ(value_at<int>(node, "a/c"), 2);
    EXPECT_EQ(value_at<int>(node, "a"), 3);

    // The trailing slash asks for a node called c, but c is an element, so nothing is erased.
    EXPECT_FALSE(node.erase("a/c/"));
    EXPECT_TRUE(node.erase("a/c"));
    EXPECT_FALSE(node.exists("a/c"));
    EXPECT_TRUE(node.erase("b"));
    EXPECT_FALSE(node.erase("b"));
    // Node a and element a remain: a node stays when its last element is erased.
    EXPECT_EQ(node.children().size(), 2u);
    // Put back so that the swap has something below a node to carry over.
    node.node("a/", false)->element("c", true)->assign(qor::Entry<int>(2));

    qor::dataSetInterface other;
    other.element("z", true);
    // Whole contents change places, nested nodes included: z comes here, and a/c goes to the other
    // one.
    node.swap(other);
    EXPECT_TRUE(node.exists("z"));
    EXPECT_FALSE(node.exists("a"));
    EXPECT_EQ(value_at<int>(other, "a/c"), 2);
}

} // namespace

// The plain form: each path split into copied names, walked through maps of
// strings. The data set must answer every call on random paths as it does.
struct model_node {
    std::map<std::string, int> elements; // name -> the element's number
    // Nodes and elements have separate maps, so one name can stand for both.
    std::map<std::string, std::unique_ptr<model_node>> nodes;
    // True marks a node. The maps sort by name, so the order of making has to be kept here.
    std::vector<std::pair<bool, std::string>> order;

    // Follows the first count names downwards and returns the node reached, or null if one is
    // missing and create is false. A count of 0 gives this node itself. Callers pass one less than
    // the number of names to reach the parent of the last one.
    model_node* walk(const std::vector<std::string>& names, std::size_t count, bool create) {
        model_node* at = this;
        for (std::size_t i = 0; i < count && at; ++i) {
            // Looking up a missing name puts a null entry into the map. It is filled just below or
            // taken out again, so that count() elsewhere sees real nodes only.
            auto& slot = at->nodes[names[i]];
            if (!slot && create) {
                slot = std::make_unique<model_node>();
                at->order.emplace_back(true, names[i]);
            }
            if (!slot)
                at->nodes.erase(names[i]);
            at = at->nodes.count(names[i]) ? at->nodes[names[i]].get() : nullptr;
        }
        return at;
    }
};

// Empty names are dropped, so "/a//b/" gives a and b. The slash added to the path flushes the last
// name. Whether the path itself ended in a slash is lost here, so callers look at that themselves.
std::vector<std::string> model_split(const std::string& path) {
    std::vector<std::string> names;
    std::string name;
    for (char c : path + '/') {
        if (c != '/') {
            name += c;
        } else if (!name.empty()) {
            names.push_back(name);
            name.clear();
        }
    }
    return names;
}

// Compares order, names and kinds level by level. Elements are matched by the number they got when
// made, looked up by address, so a different element under the right name is noticed as well.
void expect_same_tree(const qor::dataSetInterface& tree, const model_node& model,
                      const std::map<const qor::dataSetElement*, int>& numbers) {
    auto children = tree.children();
    ASSERT_EQ(children.size(), model.order.size());
    for (std::size_t i = 0; i < children.size(); ++i) {
        const auto& [is_node, name] = model.order[i];
        EXPECT_EQ(children[i].name, name);
        ASSERT_EQ(children[i].node != nullptr, is_node) << name;
        if (is_node)
            expect_same_tree(*children[i].node, *model.nodes.at(name), numbers);
        else
            EXPECT_EQ(numbers.at(children[i].element), model.elements.at(name)) << name;
    }
}

TEST(Daxo_NamedDataSet, random_paths_are_answered_as_the_plain_split_answers_them) {
    // The fixed seed gives the same paths on each run, so a failure can be repeated.
    std::mt19937 random(77);
    // So few names make the paths meet often. "ab" begins with "a", which would show up a
    // comparison that stops too early.
    const char* names[] = {"a", "b", "ab", "refe_cam"};
    for (int round = 0; round < 40; ++round) {
        qor::dataSetInterface tree;
        model_node model;
        std::map<const qor::dataSetElement*, int> numbers;
        int next_number = 0;
        for (int step = 0; step < 300; ++step) {
            std::string path;
            for (int n = int(random() % 5); n > 0; --n) {
                // Two slashes come first in a third of the cases, none in a sixth, and one in the
                // rest. With none, neighbouring names run together: "a" and then "b" gives the
                // single name "ab".
                path += std::string(random() % 3 == 0 ? 2 : random() % 4 == 0 ? 0 : 1, '/');
                path += names[random() % 4];
            }
            if (random() % 4 == 0)
                path += '/';
            if (random() % 6 == 0)
                path = '/' + path;
            const std::vector<std::string> parts = model_split(path);
            const bool ends_node = !path.empty() && path.back() == '/';
            const bool create = random() % 2;
            SCOPED_TRACE(path);
            switch (random() % 4) {
            // A path without names, or one ending in a slash, must throw whatever create says, and
            // the model stays unchanged.
            case 0: { // element
                if (parts.empty() || ends_node) {
                    EXPECT_THROW(tree.element(path, create), qor::IndexError);
                    break;
                }
                // With create set, missing parents are made on the way, in the model as in the
                // tree.
                model_node* at = model.walk(parts, parts.size() - 1, create);
                // Numbers start at 0, so -1 means that no element is expected.
                int expected = -1;
                bool made = false;
                if (at && at->elements.count(parts.back())) {
                    expected = at->elements[parts.back()];
                } else if (at && create) {
                    expected = at->elements[parts.back()] = next_number++;
                    at->order.emplace_back(false, parts.back());
                    made = true;
                }
                qor::dataSetElement* e = tree.element(path, create);
                ASSERT_EQ(e != nullptr, expected >= 0);
                // A new element may take the address of one erased before.
                if (made) {
                    numbers[e] = expected;
                } else if (e) {
                    EXPECT_EQ(numbers[e], expected);
                }
                break;
            }
            case 1: // node
                EXPECT_EQ(tree.node(path, create) != nullptr,
                          model.walk(parts, parts.size(), create) != nullptr);
                break;
            case 2: { // exists
                // Without names the answer is decided here: "/" exists and "" does not. With
                // names, the value is replaced below.
                bool expected = ends_node || parts.empty() ? ends_node : false;
                if (!parts.empty()) {
                    model_node* at = model.walk(parts, parts.size() - 1, false);
                    expected = at && (at->nodes.count(parts.back()) ||
                                      (!ends_node && at->elements.count(parts.back())));
                }
                EXPECT_EQ(tree.exists(path), expected);
                break;
            }
            default: { // erase
                bool expected = false;
                model_node* at =
                    parts.empty() ? nullptr : model.walk(parts, parts.size() - 1, false);
                if (at) {
                    // The slash decides which map is searched. Unlike exists, erase does not turn
                    // to the other kind when the name is missing there.
                    expected = ends_node ? at->nodes.erase(parts.back()) > 0
                                         : at->elements.erase(parts.back()) > 0;
                    // A name occurs at most once per kind in the order, so this removes one entry.
                    // An erased node takes its own order list with it.
                    if (expected)
                        std::erase(at->order, std::make_pair(ends_node, parts.back()));
                }
                EXPECT_EQ(tree.erase(path), expected);
                break;
            }
            }
        }
        // The answers alone would not show a wrong order or a stray node, so the full trees are
        // compared after the 300 steps.
        expect_same_tree(tree, model, numbers);
    }
}
