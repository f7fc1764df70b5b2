// A list that holds its first items in memory and the rest in a temporary file.
#include "report/read/spill_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>
#include <vector>

namespace ombrilo::report {
namespace {

// Two fields of different sizes, so that an item read back at a wrong offset shows in one of them.
struct Item {
  std::int64_t a = 0;
  std::int32_t b = 0;
};

// Items [0, count) in a list that keeps 3 in memory, read back three ways.
void expectWholeAndInOrder(std::size_t count) {
  // With 3 in memory, counts of 2, 3 and 4 fall below, on and just past the limit.
  SpillList<Item> list(3);
  for (std::size_t i = 0; i < count; ++i)
    list.push_back({static_cast<std::int64_t>(i), static_cast<std::int32_t>(i * 2)});
  ASSERT_EQ(list.size(), count);
  std::size_t seen = 0;
  for (const Item& item : list) {
    EXPECT_EQ(item.a, static_cast<std::int64_t>(seen));
    EXPECT_EQ(item.b, static_cast<std::int32_t>(seen * 2));
    ++seen;
  }
  EXPECT_EQ(seen, count);
  // Jumps through the list by index after the full pass, so reading must not depend on going in
  // order.
  for (std::size_t i = 0; i < count; i += 97) EXPECT_EQ(list[i].a, static_cast<std::int64_t>(i));
  if (count > 0) {
    EXPECT_EQ(list.back().a, static_cast<std::int64_t>(count - 1));
  }
}

TEST(SpillList, ItemsBeyondThoseInMemoryComeBackWholeAndInOrder) {
  for (const std::size_t count : {0, 2, 3, 4, 1024, 1025, 5000}) expectWholeAndInOrder(count);
}

TEST(SpillList, SetChangesOneItemWhereverItIsAndAddingGoesOnAfterIt) {
  SpillList<Item> list(2);
  for (int i = 0; i < 3000; ++i) list.push_back({i, 0});
  // With 2 in memory, index 1 lies there, 2 is the first beyond, and 2999 is the last item.
  for (const std::size_t i : {1, 2, 1500, 2999}) list.set(i, {-1, static_cast<std::int32_t>(i)});
  // Must land at index 3000, after the end, and not behind the item changed last.
  list.push_back({3000, 0});
  std::vector<std::int64_t> values;
  for (const Item& item : list) values.push_back(item.a);
  ASSERT_EQ(values.size(), 3001u);
  EXPECT_EQ(values[1], -1);
  EXPECT_EQ(values[1500], -1);
  EXPECT_EQ(list[1500].b, 1500);
  EXPECT_EQ(values[2999], -1);
  EXPECT_EQ(values[3000], 3000);
  EXPECT_EQ(values[1501], 1501);
}

#ifndef _WIN32
TEST(SpillList, WithoutATemporaryFileTheItemsStayInMemoryWhole) {
  const char* saved = std::getenv("TMPDIR");
  // Copied, because setenv may invalidate the pointer that getenv returned.
  const std::string before = saved ? saved : "";
  setenv("TMPDIR", "/nonexistent/ombrilo", 1);
  // A failed ASSERT in the helper returns from the helper alone, so TMPDIR is still put back
  // below.
  expectWholeAndInOrder(5000);
  if (saved) {
    setenv("TMPDIR", before.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}
#endif

}  // namespace
}  // namespace ombrilo::report
