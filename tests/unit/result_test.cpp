#include "common/result.h"

#include <gtest/gtest.h>

namespace talvio {
namespace {

TEST(Result, CarriesEitherAValueOrTheErrorText) {
  Result<std::string> good(std::string("fine"));
  Result<std::string> bad = fail("no such tab");
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(good.value(), "fine");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "no such tab");

  Status done;
  Status refused = fail("window is not open");
  EXPECT_TRUE(done.ok());
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "window is not open");
}

}  // namespace
}  // namespace talvio
