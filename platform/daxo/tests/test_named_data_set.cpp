#include "daxo/named_data_set.h"
#include "varnok_test/expect_error.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using varnok_test::throws;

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
    EXPECT_FALSE(db.exists("project/"));

    qor::dataSetElement* e = db.element("project/test/test_id", true);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->empty());
    EXPECT_EQ(e->cell(), nullptr);
    EXPECT_TRUE(db.exists("project/test/test_id"));
    EXPECT_TRUE(db.exists("project/test/"));
    EXPECT_TRUE(db.exists("project/test")); // a node by that name
    EXPECT_FALSE(db.exists("project/test/test_id/"));
    // The same element through the node, with doubled and leading slashes.
    qor::dataSetInterface* project = db.node("project/", false);
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->element("test/test_id", false), e);
    EXPECT_EQ(db.element("/project//test/test_id", false), e);
    EXPECT_EQ(db.node("", false), &db);

    e->assign(qor::Entry<std::string>("T-17"));
    EXPECT_FALSE(e->empty());
    EXPECT_EQ(value_at<std::string>(db, "project/test/test_id"), "T-17");
    EXPECT_TRUE(throws<qor::IndexError>([&] { db.element("project/test/", true); },
                                        "simpleNamedDataSet", 120, "Index error!"));
    db.node("project/", false)->clear();
    EXPECT_FALSE(db.exists("project/test/"));
}

TEST(Daxo_NamedDataSet, an_element_takes_one_type_once_set_and_keeps_its_own_copy) {
    qor::dataSetInterface node;
    qor::dataSetElement* e = node.element("x", true);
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
    EXPECT_TRUE(throws<qor::BadCast>([&] { e->assign(qor::Entry<int>(3)); }, "qorDataTypes", 294,
                                     "Bad Any Cast!", 14));
    EXPECT_EQ(value_at<double>(node, "x"), 2.5);
    e->assign(qor::Entry<double>(-1.0));
    EXPECT_EQ(value_at<double>(node, "x"), -1.0);
    e->clear();
    EXPECT_TRUE(e->takes(qor::QorTypeTraits<int>::qor_type));
}

TEST(Daxo_NamedDataSet, elements_and_nodes_have_names_of_their_own_kept_in_order) {
    qor::dataSetInterface node;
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

    EXPECT_FALSE(node.erase("a/c/"));
    EXPECT_TRUE(node.erase("a/c"));
    EXPECT_FALSE(node.exists("a/c"));
    EXPECT_TRUE(node.erase("b"));
    EXPECT_FALSE(node.erase("b"));
    EXPECT_EQ(node.children().size(), 2u);
    node.node("a/", false)->element("c", true)->assign(qor::Entry<int>(2));

    qor::dataSetInterface other;
    other.element("z", true);
    node.swap(other);
    EXPECT_TRUE(node.exists("z"));
    EXPECT_FALSE(node.exists("a"));
    EXPECT_EQ(value_at<int>(other, "a/c"), 2);
}

} // namespace
