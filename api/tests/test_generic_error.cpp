/*
 * Checks the errors thrown by qor::raise: the code, text, file and line they carry, the warnings
 * they log and the handlers that catch them. Each test that reads the log opens its log_capture
 * before raising. A table covers the defaults of the classes, and the other tests take up system
 * error numbers, the class hierarchy and long texts.
 */
#include "api/generic_error.h"
#include "varnok_test/log_capture.h"

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

struct error_case {
    const char* name;
    std::function<void()> thrower;
    int code;
    const char* text;
};

// Hides the class E behind one function type, so that different classes fit in one table and the
// throw happens only when the test calls it.
template <class E>
std::function<void()> thrower() {
    return [] { qor::raise<E>("arrayWorks", 582); };
}

// Codes do not identify a class: 0 and 6 both occur twice. The texts are defaults, as thrower()
// passes none.
const error_case cases[] = {
    {"GenericError", thrower<qor::GenericError>(), 0, "Wrong resect type"},
    {"IndexError", thrower<qor::IndexError>(), 1, "Index error!"},
    {"DimError", thrower<qor::DimError>(), 2, "Array and bkgr have different dimensions!"},
    {"FileError", thrower<qor::FileError>(), 4, "File error!"},
    {"ParseError", thrower<qor::ParseError>(), 5, "Parse error"},
    {"IOError", thrower<qor::IOError>(), 6, "Input-Output Error"},
    {"InfinityError", thrower<qor::InfinityError>(), 6, "Infinity Error"},
    {"EOFError", thrower<qor::EOFError>(), 7, "End of file"},
    {"StateError", thrower<qor::StateError>(), 8, "State error!"},
    {"AlgoError", thrower<qor::AlgoError>(), 9, "Algorithm error!"},
    {"ValueError", thrower<qor::ValueError>(), 10, "Value error"},
    {"NotImplementedError", thrower<qor::NotImplementedError>(), 11, "Feature not Implemented yet!"},
    {"BadCast", thrower<qor::BadCast>(), 14, "Bad Any Cast!"},
    {"SystemError", thrower<qor::SystemError>(), 0, "System Error!"},
};

TEST(Api_GenericError, every_class_keeps_its_fields_logs_once_and_is_caught_as_generic) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        varnok_test::log_capture log;
        bool caught = false;
        try {
            c.thrower();
        } catch (const qor::GenericError& e) {
            // Without this flag a raise that did not throw would skip the checks in the handler
            // unnoticed.
            caught = true;
            EXPECT_EQ(e.code, c.code);
            EXPECT_STREQ(e.what, c.text);
            EXPECT_STREQ(e.file, "arrayWorks");
            EXPECT_EQ(e.line, 582);
        }
        EXPECT_TRUE(caught);
        auto warnings = log.texts(2);
        // ASSERT, because the next line reads the first element.
        ASSERT_FALSE(warnings.empty());
        EXPECT_EQ(warnings[0], std::string(c.text) + " in:arrayWorks:582");
        // SystemError logs a second warning with its error number.
        EXPECT_EQ(warnings.size(), std::string(c.name) == "SystemError" ? 2u : 1u);
    }
}

TEST(Api_GenericError, index_error_writes_one_warning_entry) {
    varnok_test::log_capture log;
    try {
        qor::raise<qor::IndexError>("arrayWorks", 582);
    } catch (const qor::IndexError&) {
    }
    // Counts entries of any level, so a further message at another level would fail too.
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, 2);
    EXPECT_EQ(log.entries()[0].text, "Index error! in:arrayWorks:582");
}

TEST(Api_GenericError, system_error_after_failing_open_adds_the_error_number) {
    varnok_test::log_capture log;
    int fd = ::open("/nonexistent-folder/nothing-here", O_RDONLY);
    ASSERT_LT(fd, 0);
    // errno is saved at once, since later calls may change it.
    int err = errno;
    try {
        qor::raise<qor::SystemError>("qor_file_io", 40, "Error in open", err);
    } catch (const qor::SystemError& e) {
        // The open fails with ENOENT, which is 2 on Linux, and this number takes the place of the
        // default code 0.
        EXPECT_EQ(e.code, 2);
    }
    auto warnings = log.texts(2);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], "Error in open in:qor_file_io:40");
    EXPECT_EQ(warnings[1], "System error # 2");

    log.clear();
    try {
        // Without an error number the code stays 0, and the second warning is still written.
        qor::raise<qor::SystemError>("x", 1);
    } catch (const qor::SystemError& e) {
        EXPECT_EQ(e.code, 0);
    }
    EXPECT_EQ(log.texts(2).back(), "System error # 0");
}

TEST(Api_GenericError, a_file_error_handler_does_not_catch_io_error) {
    bool by_file = false, by_generic = false;
    try {
        // The inner handler must let the IOError pass to the outer one, which shows that IOError
        // is a GenericError but not a FileError.
        try {
            qor::raise<qor::IOError>("zVRMLReader", 12);
        } catch (const qor::FileError&) {
            by_file = true;
        }
    } catch (const qor::GenericError& e) {
        by_generic = true;
        EXPECT_EQ(e.code, 6);
    }
    EXPECT_FALSE(by_file);
    EXPECT_TRUE(by_generic);

    // Same code, told apart only by the class.
    EXPECT_EQ(qor::InfinityError::default_code, qor::IOError::default_code);
    bool infinity_as_io = false;
    try {
        try {
            qor::raise<qor::InfinityError>("zTriangulator", 3);
        } catch (const qor::IOError&) {
            infinity_as_io = true;
        }
    } catch (const qor::InfinityError&) {
    }
    EXPECT_FALSE(infinity_as_io);
}

TEST(Api_GenericError, long_text_is_cut_in_the_log_and_whole_in_what) {
    varnok_test::log_capture log;
    std::string text(600, 'x');
    // The text is passed on as a plain pointer, so it has to stay readable until the handler has
    // compared it.
    const char* kept = qor::keep_text(text);
    try {
        qor::raise<qor::FileError>("reader", 9, kept);
    } catch (const qor::FileError& e) {
        EXPECT_EQ(std::string(e.what), text);
    }
    auto warnings = log.texts(2);
    ASSERT_EQ(warnings.size(), 1u);
    // The log keeps the first 500 of 600 characters, so the " in:reader:9" that would follow the
    // text is cut off as well.
    EXPECT_EQ(warnings[0], std::string(500, 'x'));
}

} // namespace
