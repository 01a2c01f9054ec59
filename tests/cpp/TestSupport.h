#pragma once
// Helpers shared by the C++ tests.

#include <gtest/gtest.h>

#include <exception>
#include <string>

// Runs `call`, expects it to throw `Exception` with exactly `message`, and
// returns what it wrote to standard error.
template <typename Exception, typename Call>
std::string expect_throw_with(Call&& call, const std::string& message) {
    testing::internal::CaptureStderr();
    try {
        call();
        ADD_FAILURE() << "expected an exception with message: " << message;
    } catch (const Exception& error) {
        EXPECT_EQ(std::string(error.what()), message);
    } catch (const std::exception& error) {
        ADD_FAILURE() << "wrong exception type, message: " << error.what();
    }
    return testing::internal::GetCapturedStderr();
}
