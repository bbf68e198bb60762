// Errors as values: a Result holds its value or its error, moves its value out, and a Result<void>
// is success unless made from an Error.

#include "platform/base/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace echo {
namespace {

Result<int> Half(int n) {
    if (n % 2 != 0) return Error{"odd: " + std::to_string(n)};
    return n / 2;
}

TEST(Result, HoldsAValueOrAnError) {
    Result<int> half = Half(8);
    ASSERT_TRUE(half.ok());
    EXPECT_TRUE(static_cast<bool>(half));
    EXPECT_EQ(*half, 4);
    EXPECT_EQ(half.value(), 4);

    Result<int> odd = Half(3);
    ASSERT_FALSE(odd.ok());
    EXPECT_FALSE(static_cast<bool>(odd));
    EXPECT_EQ(odd.error().message, "odd: 3");
}

TEST(Result, MovesItsValueOut) {
    Result<std::unique_ptr<std::string>> made = std::make_unique<std::string>("ghost");
    ASSERT_TRUE(made.ok());
    EXPECT_EQ(**made, "ghost");
    EXPECT_EQ(made->get()->size(), 5u);
    std::unique_ptr<std::string> taken = std::move(made).value();
    EXPECT_EQ(*taken, "ghost");
}

TEST(Result, VoidIsSuccessUnlessMadeFromAnError) {
    Result<void> done = Ok();
    EXPECT_TRUE(done.ok());
    Result<void> failed = Error{"disk full"};
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message, "disk full");
}

}  // namespace
}  // namespace echo
