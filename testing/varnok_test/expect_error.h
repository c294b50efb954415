/*
 * Runs a callable and turns the outcome into a gtest result, which succeeds only when an E with
 * the expected file, line, text and code arrives.
 */
#pragma once

// Checks that a call throws one error of the qor family with the given
// fields (tests only).
#include "api/generic_error.h"

#include <gtest/gtest.h>
#include <string>

namespace varnok_test {

template <class E, class F>
::testing::AssertionResult throws(F&& call, const std::string& file, int line,
                                  const std::string& text, int code = E::default_code) {
    // The handler for E comes first, since the base class handler would otherwise take a derived E
    // too. Exceptions outside the qor family pass on to the caller.
    try {
        call();
    } catch (const E& e) {
        if (file == e.file && line == e.line && text == e.what && code == e.code)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "threw \"" << e.what << "\" code " << e.code << " at " << e.file << ":" << e.line
               << "; expected \"" << text << "\" code " << code << " at " << file << ":" << line;
    } catch (const qor::GenericError& e) {
        return ::testing::AssertionFailure()
               << "threw another error class: \"" << e.what << "\" at " << e.file << ":" << e.line;
    }
    return ::testing::AssertionFailure() << "nothing thrown";
}

} // namespace varnok_test
