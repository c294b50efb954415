/*
 * Checks the typed cells of a data set and the get and set functions that reach them by path. A
 * cell takes only a value of its own type; a mismatch throws and also writes a warning, and the
 * tests check both. They also cover which cells own their value and how an absent path gets its
 * default.
 */
#include "kel/data_set_access.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/log_capture.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

using varnok_test::throws;

// The one warning entry an error of the cells writes.
void expect_one_warning(varnok_test::log_capture& log, const std::string& text, int line) {
    // Compares the whole list, so a second warning fails as well. The log is then emptied so that
    // the next check sees only its own entry.
    EXPECT_EQ(log.texts(2),
              std::vector<std::string>{text + " in:qorDataTypes:" + std::to_string(line)});
    log.clear();
}

TEST(Kel_DataSetCells, assignment_checks_the_type_and_a_const_ref_takes_nothing) {
    varnok_test::log_capture log;
    qor::Entry<double> d(1.5);
    qor::Entry<int> i(3);
    // An int could convert to double, but the cell compares types and refuses it; the old 1.5
    // stays.
    EXPECT_TRUE(
        throws<qor::BadCast>([&] { d.assign(i); }, "qorDataTypes", 294, "Bad Any Cast!", 14));
    EXPECT_EQ(d.value, 1.5);
    expect_one_warning(log, "Bad Any Cast!", 294);

    qor::Entry<double> other(qor::QorTypeTraits<double>::qor_type, -2.25);
    // Returns the cell itself, so assignments can be chained.
    EXPECT_EQ(&d.assign(other), &d);
    EXPECT_EQ(d.value, -2.25);
    EXPECT_EQ(d.access(), &d.value);
    EXPECT_EQ(d.value_ptr(), &d.value);

    std::string owned = "kept";
    qor::EntryCRef<std::string> ref(owned);
    EXPECT_EQ(ref.type, qor::QorTypeTraits<std::string>::qor_type);
    // A const reference gives no writable address; its value is read through value_ptr().
    EXPECT_EQ(ref.access(), nullptr);
    const std::string replacement = "other";
    // The unary plus turns both lambdas into plain function pointers of one type, which the list
    // needs to be looped over. Both ways of storing must fail alike.
    for (auto assign :
         {+[](qor::EntryCRef<std::string>&r, const std::string&s) {
              r.assign(qor::Entry<std::string>(s));
          },
          +[](qor::EntryCRef<std::string>&r, const std::string&s) { r.set_value(&s); }}) {
        EXPECT_TRUE(throws<qor::StateError>([&] { assign(ref, replacement); }, "qorDataTypes", 578,
                                            "Attempted to assign value to a const ref", 8));
        EXPECT_EQ(owned, "kept");
        expect_one_warning(log, "Attempted to assign value to a const ref", 578);
    }
}

TEST(Kel_DataSetCells, a_clone_owns_its_value) {
    std::string text = "before";
    qor::EntryCRef<std::string> ref(text);
    // The clone of a reference is an owning cell: it keeps "before" when the referenced string
    // changes, while the reference follows.
    std::unique_ptr<qor::Entry<std::string>> copy(ref.clone());
    text = "after";
    EXPECT_EQ(*ref.value_ptr(), "after");
    EXPECT_EQ(copy->value, "before");
    EXPECT_EQ(copy->type, ref.type);
    std::unique_ptr<qor::Entry<std::string>> again(copy->clone());
    copy->value = "changed";
    EXPECT_EQ(again->value, "before");
}

TEST(Kel_DataSetCells, get_stores_the_default_of_an_absent_path) {
    qor::dataSetInterface node;
    EXPECT_EQ(qor::get<double>(node, "flow/mach", 0.7), 0.7);
    EXPECT_TRUE(node.exists("flow/mach"));
    // The first call stored 0.7, so a later default of 9.0 is not used.
    EXPECT_EQ(qor::get<double>(node, "flow/mach", 9.0), 0.7);
    // A reference into the data set, which follows later stores.
    const double& stored = qor::get<double>(node, "flow/mach", 9.0);
    qor::set<double>(node, "flow/mach", 0.9);
    EXPECT_EQ(stored, 0.9);
    // An element made but never set counts as absent.
    node.element("flow/alpha", true);
    EXPECT_EQ(qor::get<double>(node, "flow/alpha", 2.0), 2.0);
    EXPECT_EQ(qor::fetch<double>(*node.element("flow/alpha", false)), 2.0);
    // Flags travel as 0 or 1.
    qor::set<int>(node, "test/single", int(true));
    EXPECT_EQ(qor::get<int>(node, "test/single", 7), 1);
}

TEST(Kel_DataSetCells, a_value_of_another_type_is_refused) {
    qor::dataSetInterface node;
    qor::set<int>(node, "test/single", 0);
    varnok_test::log_capture log;
    EXPECT_TRUE(throws<qor::BadCast>([&] { qor::get<std::string>(node, "test/single", "1"); },
                                     "qorDataTypes", 795, "Bad Any Cast!", 14));
    expect_one_warning(log, "Bad Any Cast!", 795);
    EXPECT_TRUE(throws<qor::BadCast>([&] { qor::set<double>(node, "test/single", 1.0); },
                                     "qorDataTypes", 805, "Bad Any Cast!", 14));
    expect_one_warning(log, "Bad Any Cast!", 805);
    // Both refused calls left the int 0 in place.
    EXPECT_EQ(qor::get<int>(node, "test/single", 1), 0);
}

} // namespace
